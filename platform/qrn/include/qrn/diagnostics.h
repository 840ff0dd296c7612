// Lets a test provoke the failures that a real GPU has only now and then, and watch what a device is asked to do.
#pragma once

#include <qrn/export.h>
#include <qrn/resources.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QRN::Diagnostics {

/// Failures to come, for every device of the process. A count is the number of requests to refuse.
struct Faults {
    uint32_t refusedTargets = 0;
    uint32_t refusedPresentableTargets = 0;
    uint32_t refusedTextures = 0;
    uint32_t refusedBuffers = 0;
    bool failDx11Creation = false;
    bool failDx12Creation = false;
    /// Devices report no native device, and presents `DeviceLost`.
    bool deviceLost = false;
    /// The next present turns `deviceLost` on.
    bool loseDeviceAtPresent = false;
    /// The next present reports the device lost, and from then on this stands for every device's graphics device, as
    /// `nativeDevice` does: a device that its driver removed while it presented, which still answers why.
    void* nativeDeviceRemovedAtPresent = nullptr;
    /// Replaces `AdapterInformation::driver` unless empty.
    Objects::KString adapterDriver = {};
    /// Vertex and index buffer maps to refuse, of either kind.
    uint32_t refusedBufferMaps = 0;
    /// Index buffer maps alone to refuse, so that a caller may see the vertices written and the indices not.
    uint32_t refusedIndexMaps = 0;
    /// Fences count as incomplete until they are waited for, however far the GPU has got: what callers reuse then
    /// depends on their waits alone.
    bool holdFenceCompletion = false;
    /// Limits that the device caps report instead of their own; 0 keeps a cap's own value. A draw or a texture beyond
    /// them is refused and reported as `LimitExceeded`, so that a caller that ignores them shows.
    uint32_t maxVertexIndex = 0;     ///< The highest vertex index that one draw may reach.
    uint32_t maxPrimitiveCount = 0;  ///< Primitives of one draw.
    uint32_t maxTextureSize = 0;     ///< Texels across a texture or a target, in both directions.
    /// The next maps of vertex buffers, and of index buffers, to refuse.
    uint32_t failedVertexMaps = 0;
    uint32_t failedIndexMaps = 0;
    /// The next maps of vertex or index buffers to answer memory that faults at every access, as the memory of a
    /// device lost during the copy does. Their unmaps upload nothing.
    uint32_t noAccessMaps = 0;
    /// The next region copies between targets to refuse (`AVirtualDevice::CopyRasterRegion`, either form).
    uint32_t refusedRasterCopies = 0;
    /// What every device's `NativeDevice` answers in place of its own graphics device, unless null: a device in a
    /// state that the runtime here cannot be brought to, such as removed by its driver.
    void* nativeDevice = nullptr;
};

QRN_API void SetFaults(const Faults& faults);
/// With the counts that are left.
QRN_API Faults PendingFaults();

enum class EventKind {
    BeginFrame,
    EndFrame,
    /// The frame scope opened again: targets, viewport and scissor bound anew.
    AfterFrameOpen,
    /// The frame scope closed: what was recorded is submitted.
    BeforeFrameClose,
    Flush,
    InsertFence,
    WaitForFence,
    Present,
    ReleaseHeap,
    /// A program that the program store does not hold, compiled at run time (`detail` names it), or refused.
    ProgramMiss,
    /// On Direct3D 12, which renames nothing: a map of bytes that a draw not known to be complete reads. `value` is
    /// that draw's fence; `detail` names the buffer, the bytes written and the bytes read. Checked while a listener
    /// is set.
    Hazard,
    /// A draw or a texture beyond the limits set in `Faults`, refused (`detail` says which).
    LimitExceeded,
};

struct Event {
    EventKind kind;
    uint64_t value = 0;                  ///< The flush mode, the fence, or the percentage to release.
    Devices::ATarget* target = nullptr;  ///< What is about to be presented.
    std::string detail = {};
};

/// The sampled textures that the texture caches of the process have made so far.
QRN_API uint64_t TexturesMade();
/// The texels that the process has sent to its sampled textures so far, by unlocks and writes.
QRN_API uint64_t TexelsSent();

/// Called on the thread that makes the call, before the call takes effect. An empty listener removes the last one.
QRN_API void SetListener(std::function<void(const Event&)> listener);

// The draw log: what the engine drew and wrote, in order, while it is on.

enum class LogKind { Draw, Map, Write };

struct LogRecord {
    LogKind kind = LogKind::Draw;
    uint64_t buffer = 0;         ///< A buffer's serial (from 1, in the order of making), for maps and writes.
    uint32_t primitiveKind = 0;  ///< Of a draw.
    uint32_t start = 0;          ///< First vertex or index of a draw; offset of a map or write, in words or indices.
    uint32_t count = 0;          ///< Vertices or indices of a draw, words or indices of a map or write (0: to the end).
    uint32_t instances = 0;      ///< Of an instanced draw; 0 otherwise.
    uint32_t mapType = 0;        ///< An `EMapType` value.
    bool indexed = false;

    bool operator==(const LogRecord&) const = default;
};

/// Starts an empty log, or stops and empties it.
QRN_API void LogDraws(bool enabled);
/// The records so far; the log goes on.
QRN_API std::vector<LogRecord> DrawLog();
/// One line, such as "draw triangles indexed start 0 count 6" or "map buffer 3 type 5 offset 16 count 8".
QRN_API std::string Describe(const LogRecord& record);

}  // namespace QRN::Diagnostics
