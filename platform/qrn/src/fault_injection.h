// The engine's side of <qrn/diagnostics.h>.
#pragma once

#include <qrn/diagnostics.h>

namespace QRN::Diagnostics {

/// Whether this request is to be refused; uses one refusal up.
bool TakeRefusal(uint32_t Faults::* count);
bool IsSet(bool Faults::* fault);
/// A limit of `Faults`, 0 when unset.
uint32_t LimitOf(uint32_t Faults::* limit);
/// `Faults::nativeDevice`.
void* SubstituteNativeDevice();
/// Whether the present just reported was the one that `Faults::nativeDeviceRemovedAtPresent` loses; asks only once.
bool TakeRemovalAtPresent();
void Report(const Event& event);
/// Whether a listener is set, so that reports are seen.
bool IsListening();
void CountTextureMade();
void CountTexelsSent(uint64_t texels);
/// Adds to the draw log when it is on.
void Log(const LogRecord& record);

}  // namespace QRN::Diagnostics
