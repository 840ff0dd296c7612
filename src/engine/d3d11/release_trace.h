// A trace of the order in which the Direct3D 11 back end lets go of its native objects, for faults that come at a
// device's end. Off unless BRIVVX_RELEASE_TRACE names a file; when off, each call costs one test of a flag.
#pragma once

namespace Brivant::Graphics::Engine {

/// Appends "process thread what object references" to the trace file. `object` is the native object, or the back-end
/// object when it holds several; `referencesLeft` is what the native object's last release answered, or -1 where the
/// back-end object lets its members go without looking.
void TraceRelease(const char* what, const void* object, long referencesLeft = -1);

}  // namespace Brivant::Graphics::Engine
