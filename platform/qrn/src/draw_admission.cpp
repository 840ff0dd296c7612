/*
 * Decides whether a draw may be recorded, and notes for the hazard check which bytes of its
 * buffers it reads. The limits are tested first, on the number of primitives and then on the
 * highest vertex reached, so a refused draw leaves no note behind. For an indexed draw the vertex
 * range comes from a scan of the index data where that can be read, and the same range gives the
 * bytes noted for stream 0. The count must not be zero and stream 0 must be set, as SubmitGeometry
 * ensures before it calls.
 */
#include "draw_admission.h"

#include <qrn/device_caps.h>
#include <qrn/meshes.h>

#include <algorithm>
#include <cstring>
#include <format>
#include <optional>

#include "buffers.h"
#include "fault_injection.h"

namespace QRN::Devices {
namespace {

using Diagnostics::Faults;

// Both ends are inclusive, so a span of one vertex has lowest equal to highest.
struct IndexSpan {
    uint32_t lowest = 0;
    uint32_t highest = 0;
};

/// The lowest and the highest index of the draw's range; none when the indices cannot be read here.
std::optional<IndexSpan> SpanOfIndices(const BufferStorage& storage, const GeometryDraw& draw) {
    const std::span<const std::byte> bytes = storage.Contents();
    const uint32_t size = draw.indices->BytesPerIndex();
    const std::size_t first = std::size_t{draw.start} * size;
    const std::size_t length = std::size_t{draw.count} * size;
    if (bytes.empty() || draw.count == 0 || first + length > bytes.size())
        return std::nullopt;
    // Starting with the ends reversed lets the first index set both: indices 7, 3 and 5 give 3 and
    // 7.
    IndexSpan span{UINT32_MAX, 0};
    for (std::size_t at = first; at < first + length; at += size) {
        uint32_t index = 0;
        if (size == 4) {
            std::memcpy(&index, &bytes[at], 4);
        } else {
            uint16_t narrow = 0;
            std::memcpy(&narrow, &bytes[at], 2);
            index = narrow;
        }
        span.lowest = std::min(span.lowest, index);
        span.highest = std::max(span.highest, index);
    }
    return span;
}

bool Refuse(const std::string& what) {
    Diagnostics::Report({.kind = Diagnostics::EventKind::LimitExceeded, .detail = what});
    return false;
}

}  // namespace

bool AdmitDraw(Backend& backend, const GeometryDraw& draw, const DrawCall& call, const BufferStorage* indexStorage) {
    const uint32_t vertexLimit = Diagnostics::LimitOf(&Faults::maxVertexIndex);
    const uint32_t primitiveLimit = Diagnostics::LimitOf(&Faults::maxPrimitiveCount);
    // What nobody listens to need not be checked.
    const bool checkHazards = Diagnostics::IsListening() && !backend.KeepsBufferCopies();
    // A limit of zero means no limit. Leaving here spares the scan of the indices.
    if (vertexLimit == 0 && primitiveLimit == 0 && !checkHazards)
        return true;

    const uint32_t perPrimitive = std::max(IndicesPerPrimitive(draw.primitiveKind), 1u);
    const uint32_t primitives = draw.count / perPrimitive;
    if (primitiveLimit != 0 && primitives > primitiveLimit)
        return Refuse(std::format("draw of {} primitives", primitives));

    // The vertices of stream 0 that the draw reaches: all that the buffer holds when its indices cannot be read.
    std::optional<IndexSpan> vertices;
    if (!draw.indices)
        vertices = IndexSpan{draw.start, draw.start + draw.count - 1};
    else if (indexStorage)
        vertices = SpanOfIndices(*indexStorage, draw);
    const uint32_t highest = vertices ? vertices->highest : draw.streams[0]->Capacity() - 1;
    if (vertexLimit != 0 && highest > vertexLimit)
        return Refuse(std::format("draw that reaches vertex {}", highest));

    if (checkHazards) {
        const uint64_t fence = backend.CurrentFence();
        const auto isComplete = [&backend](uint64_t used) { return backend.IsCompleteAsSeen(used); };
        const StreamBinding& shape = call.streams[0];
        const IndexSpan reached = vertices.value_or(IndexSpan{0, highest});
        // The noted range is half open, hence the 1 added to the highest vertex: vertices 2 to 5
        // at a stride of 32 give bytes 64 to 192. Widening to 64 bits first keeps the products
        // from wrapping.
        shape.buffer->reads.Note(
            fence, {uint64_t{reached.lowest} * shape.stride, (uint64_t{reached.highest} + 1) * shape.stride},
            isComplete);
        if (draw.instanced && call.streams.size() > 1) {
            const StreamBinding& instances = call.streams[1];
            // The binding's offset already accounts for the first instance, so only the instance
            // count is added.
            instances.buffer->reads.Note(
                fence, {instances.byteOffset, instances.byteOffset + uint64_t{draw.instances} * instances.stride},
                isComplete);
        }
        if (call.indices) {
            const uint64_t size = draw.indices->BytesPerIndex();
            call.indices->reads.Note(fence, {draw.start * size, (uint64_t{draw.start} + draw.count) * size},
                                     isComplete);
        }
    }
    return true;
}

}  // namespace QRN::Devices
