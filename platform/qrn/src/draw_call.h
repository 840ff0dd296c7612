// One draw as a back end receives it: everything resolved to native objects and bytes.
#pragma once

#include <qrn/states.h>
#include <qrn/virtual_device.h>

#include <d3dcommon.h>
#include <dxgiformat.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "program_layout.h"

namespace QRN::Devices {

struct NativeTarget;
class NativeBuffer;

/// A vertex and a pixel program with what reflection found in them. Each back end derives its own.
class NativeProgram {
public:
    virtual ~NativeProgram() = default;
};

struct ProgramCode {
    std::vector<std::byte> vertex;
    std::vector<std::byte> geometry;  ///< Empty without a geometry stage.
    std::vector<std::byte> pixel;
    ProgramLayout layout;
};

struct InputElement {
    std::string semantic;
    uint32_t semanticIndex = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    uint32_t stream = 0;
    uint32_t byteOffset = 0;
    bool perInstance = false;

    auto operator<=>(const InputElement&) const = default;
};

struct StreamBinding {
    NativeBuffer* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t byteOffset = 0;
    uint32_t byteSize = 0;  ///< From the offset to the buffer's end.
};

/// The bytes of one constant buffer, at its register in each stage that reads it.
struct ConstantData {
    StageSlots slots = {-1, -1, -1};
    std::vector<std::byte> bytes;
};

/// A texture or target that the programs sample or load, at its register in each stage that reads it.
struct TextureBinding {
    StageSlots slots = {-1, -1, -1};
    NativeTarget* texture = nullptr;  ///< Null leaves the register empty: loads and samples read zeros.
};

struct SamplerBinding {
    StageSlots slots = {-1, -1, -1};
    SamplerDesc desc;
};

/// The targets, states and viewport that the virtual device has bound.
struct OutputState {
    std::vector<NativeTarget*> colorTargets;
    std::vector<DXGI_FORMAT> colorFormats;
    NativeTarget* depthTarget = nullptr;
    DXGI_FORMAT depthFormat = DXGI_FORMAT_UNKNOWN;
    uint32_t sampleCount = 1;
    std::optional<Box> viewport;
    std::optional<Box> scissor;
    BlendDesc blend;
    bool unblended = false;  ///< Cleared with `kDrawUnblended`: transparent instances are not blended either.
    RasterizerDesc rasterizer;
    DepthStencilDesc depthStencil;
    uint8_t stencilReference = 0;
};

struct DrawCall {
    const NativeProgram* program = nullptr;
    uint64_t programId = 0;  ///< Unique for the program's life: keys the layouts and pipelines made for it.
    std::vector<InputElement> inputLayout;
    std::vector<StreamBinding> streams;
    NativeBuffer* indices = nullptr;
    bool indices32 = false;
    D3D_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    uint32_t count = 0;  ///< Vertices, or indices when indexed.
    uint32_t start = 0;  ///< First vertex, or first index.
    uint32_t instanceCount = 1;
    bool instanced = false;
    std::vector<ConstantData> constants;
    std::vector<TextureBinding> textures;
    std::vector<SamplerBinding> samplers;
    const OutputState* output = nullptr;
};

}  // namespace QRN::Devices
