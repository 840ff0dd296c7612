// What reflection finds in compiled programs: constant buffers, bound resources and vertex inputs, merged over stages.
#pragma once

#include <d3d11shader.h>
#include <d3dcommon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace QRN::Devices {

namespace StageBit {
inline constexpr uint32_t kVertex = 1;
inline constexpr uint32_t kGeometry = 2;
inline constexpr uint32_t kPixel = 4;
}  // namespace StageBit

/// The stages, in the order of the per-stage registers below.
inline constexpr uint32_t kProgramStages = 3;
constexpr uint32_t StageIndex(uint32_t stageBit) {
    return stageBit == StageBit::kVertex ? 0 : stageBit == StageBit::kGeometry ? 1 : 2;
}

/// A register in each stage; -1 where the stage does not read the resource. Each stage numbers its own.
using StageSlots = std::array<int32_t, kProgramStages>;

struct ConstantVariable {
    std::string name;
    uint32_t offset = 0;  ///< Bytes from the start of the buffer.
    uint32_t size = 0;
    D3D_SHADER_VARIABLE_CLASS variableClass = D3D_SVC_SCALAR;
    D3D_SHADER_VARIABLE_TYPE type = D3D_SVT_FLOAT;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 0;  ///< 0 unless an array.
};

struct ConstantBufferLayout {
    std::string name;
    StageSlots slots = {-1, -1, -1};
    uint32_t size = 0;
    std::vector<ConstantVariable> variables;
};

struct ResourceBinding {
    std::string name;
    D3D_SHADER_INPUT_TYPE type = D3D_SIT_TEXTURE;
    StageSlots slots = {-1, -1, -1};
};

struct InputParameter {
    std::string semantic;
    uint32_t semanticIndex = 0;
    D3D_REGISTER_COMPONENT_TYPE componentType = D3D_REGISTER_COMPONENT_FLOAT32;
    uint32_t components = 4;   ///< How many the program declares.
    bool systemValue = false;  ///< Such as SV_VertexID, which no stream feeds.
};

/// Every colour target, as a bit set of target indices.
inline constexpr uint32_t kEveryColorTarget = 0xFF;

struct ProgramLayout {
    std::vector<ConstantBufferLayout> constantBuffers;
    std::vector<ResourceBinding> textures;
    std::vector<ResourceBinding> samplers;
    std::vector<InputParameter> inputs;
    /// The colour targets that the pixel stage writes, bit i for target i; every target until that stage is reflected.
    /// A bound target that a program does not write gets no defined value from it on either API, so the drawer leaves
    /// such a target as it is.
    uint32_t colorTargets = kEveryColorTarget;
};

/// Adds one stage's findings; false when the bytecode cannot be reflected.
bool ReflectStage(std::span<const std::byte> bytecode, uint32_t stage, ProgramLayout& layout);

}  // namespace QRN::Devices
