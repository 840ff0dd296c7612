// Work of the engine path that a steady frame should not repeat, counted for the benchmarks. Process-wide, never reset:
// a reader takes the difference over what it measures.
#pragma once

#include <atomic>
#include <cstdint>

namespace Brivant::Graphics {

struct EngineWorkCounts {
    std::atomic<uint64_t> keyComputations{0};  ///< Specialization keys made anew rather than reused.
    std::atomic<uint64_t> prepareWaits{0};     ///< Preparations of a material that waited for the draw thread.
    std::atomic<uint64_t> parameterTasks{0};   ///< Parameter writes posted, or made at once with the thread off.
    std::atomic<uint64_t> uploadedBytes{0};    ///< Bytes copied into the engine's vertex and index buffers.
    std::atomic<uint64_t> vertexUploads{0};    ///< Copies into vertex buffers, instance streams among them.
    std::atomic<uint64_t> indexUploads{0};     ///< Copies into index buffers.
    std::atomic<uint64_t> indexBytes{0};       ///< The part of `uploadedBytes` that went into index buffers.
    std::atomic<uint64_t> textureUploads{0};   ///< Record textures written: the points of smooth and wide lines.
    std::atomic<uint64_t> textureBytes{0};     ///< The records' bytes written into those textures.
};

EngineWorkCounts& EngineWork();

/// The counts as the export `VX_EngineWorkCounts` hands them out, in the order above.
inline constexpr int kEngineWorkCountCount = 9;

}  // namespace Brivant::Graphics
