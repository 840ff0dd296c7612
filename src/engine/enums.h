// The codes of the device layer. Their numbers cross interfaces; one outside an enumeration is read as each says.
#pragma once

#include <cstdint>

#include "base/flags.h"

namespace Brivant::Graphics::Engine {

/// The device a driver asks for.
enum class DeviceApiKind : uint32_t { D3D11 = 4, D3D12 = 5, SoftwareD3D11 = 6, SoftwareD3D12 = 7 };

enum class BGDeviceStatus : uint32_t { Ok, Hung, Removed, Reset, DriverInternalError, InvalidCall };

enum class BGResourceType : uint32_t {
    Effect = 0,
    VertexFormat = 1,
    VertexBuffer = 2,
    IndexBuffer = 3,
    BlendState = 4,
    RasterState = 5,
    DepthState = 6,
    SamplerState = 7,
    Target = 8,
    ZBuffer = 9,
    RWBuffer = 10,
    PrimInfo = 11,
    ComputeShaderInfo = 12,
    VaringStates = 13,
    ConstantBuffer = 14,
    Texture = 15,
    TexBuffer = 16,
    VertexShader = 17,
    PixelShader = 18,
    ComputeShader = 19,
    PipelineState = 20,
};

/// Any other code is `Default`.
enum class BGUsage : uint32_t {
    Default = 0,    ///< Read and written by the GPU.
    Dynamic = 1,    ///< Rewritten by the CPU every frame.
    Staging = 2,    ///< A copy that the CPU fills, on its way to the GPU.
    Immutable = 3,  ///< Initial data only.
    Readback = 4,   ///< A copy that the GPU fills for the CPU. Direct3D 11 treats it as `Staging`.
};

/// Numbered like the map kinds that they allow. `ReadWrite` grants reading only; any other code grants nothing.
enum class BGCpuAccess : uint32_t { None, Read, Write, ReadWrite, WriteDiscard, WriteNoOverwrite };

/// Any other code is `WriteDiscard`.
enum class BGMapKind : int32_t { Read = 1, Write, ReadWrite, WriteDiscard, WriteNoOverwrite };

enum class BGResourceFlag : uint32_t {
    GenerateMips = 1,
    TextureCube = 2,
    RawViews = 4,
    Structured = 8,
    IndirectArguments = 16,
};
using BGResourceFlags = Flags<BGResourceFlag>;

enum class BGTextureKind : uint32_t { Texture1D = 1, Texture1DArray, Texture2D, Texture2DArray, Cube, Texture3D };

/// Any other code is `Discard`.
enum class BGSwapEffect : uint32_t { Discard = 1, Sequential = 2 };

/// The codes between `PatchList1` and `PatchList32` are the patch lists in between; any other is undefined.
enum class BGTopology : uint32_t {
    None = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    LineListAdjacency = 8,
    LineStripAdjacency = 9,
    TriangleListAdjacency = 10,
    TriangleStripAdjacency = 11,
    PatchList1 = 12,
    PatchList32 = 43,
};

enum class BGClearFlag : uint32_t {
    Depth = 1,
    Stencil = 2,
    IntegerValues = 4,  ///< Read-write buffers: the four values are unsigned integers, not floats.
};
using BGClearFlags = Flags<BGClearFlag>;

enum class BGDrawResult : uint32_t { Drawn = 0, NoEffect = 1, NothingToDraw = 2, Disabled = 4 };

enum class BGCommandQueueKind : uint32_t { Direct, Compute, Copy };

/// What a pipeline state is made from.
enum class BGSubresourceType : uint32_t { VertexFormat, PrimInfo, Effect, BlendState, RasterState, DepthState };

}  // namespace Brivant::Graphics::Engine

namespace Brivant::Graphics {

template <>
inline constexpr bool kIsFlagEnum<Engine::BGResourceFlag> = true;
template <>
inline constexpr bool kIsFlagEnum<Engine::BGClearFlag> = true;

}  // namespace Brivant::Graphics
