#pragma once

namespace Brivant::Graphics {

/// Marks a step of a driver's work with a printf-style message. Nothing listens: it is a place for a breakpoint or a
/// temporary log.
template <class... Values>
void TraceHook(const void* /*driver*/, const char* /*format*/, const Values&...) {}

}  // namespace Brivant::Graphics
