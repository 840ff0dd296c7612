// The effects that the engine compiles: one pass of programs, with parameters taken from reflection.
#pragma once

#include <qrn/effect_block.h>
#include <qrn/effects.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw_call.h"
#include "program_store.h"
#include "system_values.h"

namespace QRN::Devices {

class Backend;

/// Where one constant-buffer variable of a pass takes its value from.
struct VariableFeed {
    const ConstantVariable* variable = nullptr;
    SystemValue system = SystemValue::None;
    int32_t parameter = -1;  ///< In the effect's parameters, when not a system value.
};

struct BufferFeed {
    const ConstantBufferLayout* buffer = nullptr;
    std::vector<VariableFeed> variables;
};

/// The states that an effect file's pass sets itself; each is bound for the pass's draws and put back after them. An
/// empty reference stands for the API's default state.
struct PassStates {
    std::optional<Ref<ABlendState>> blend;
    std::optional<Ref<ARasterizerState>> rasterizer;
    std::optional<Ref<ADepthStencilState>> depthStencil;
    uint8_t stencilReference = 0;
    uint32_t blendArgument = 0;

    bool Any() const { return blend || rasterizer || depthStencil; }
};

/// The programs of one pass, as the geometry's `Draw` binds them.
class ShaderPass {
public:
    std::unique_ptr<NativeProgram> native;
    uint64_t id = 0;
    ProgramLayout layout;
    std::vector<BufferFeed> buffers;
    /// The effect's parameter of each of the layout's textures and samplers, in their order.
    std::vector<int32_t> textureParameters;
    std::vector<int32_t> samplerParameters;
    const ParameterSet* parameters = nullptr;  ///< Of the effect that owns the pass.
    std::shared_ptr<Backend> backend;          ///< The one the programs were made on.
    PassStates states;
};

/// The sources of an effect and the macros of one variant.
struct EffectRecipe {
    std::vector<ShaderSource> sources;
    MacroList macros;
    const EffectBlock* block = nullptr;  ///< When set, the programs are taken from it instead of compiled.
};

/// The text as the compiler sees it after the macros; empty when it does not preprocess.
std::string PreprocessedEffectText(std::string_view text, const MacroList& macros);

/// The programs of the first pass of every technique of an effect file, compiled under the macros through the
/// program store; none when the text is not an effect file or a program does not compile.
std::optional<std::vector<CompiledProgram>> CompileEffectFilePrograms(std::string_view text, const MacroList& macros);

class ShaderEffect final : public ARenderEffect {
public:
    /// Null when no stage compiles, or the vertex or pixel stage is missing.
    static Ref<ShaderEffect> Compile(AVirtualDevice& device, const EffectRecipe& recipe);

    Ref<VertexFormat> RequiredVertexFormat(const EffectInstance* instance, const void* stages) override;
    uint32_t GetPassCount(ADrawContext& context) override;
    void ActivatePass(ADrawContext& context, uint32_t pass) override;
    void PassesFinished(ADrawContext& context) override;

    const ShaderPass& Pass() const { return *m_pass; }

private:
    explicit ShaderEffect(AVirtualDevice& device) : ARenderEffect(device) {}
    bool Build(const EffectRecipe& recipe);

    /// Binds the pass's own states, keeping the device's to put back.
    void BindPassStates();
    void RestoreDeviceStates();

    std::unique_ptr<ShaderPass> m_pass;
    Ref<VertexFormat> m_format;
    std::optional<PassStates> m_deviceStates;  ///< While the pass's own are bound.
};

}  // namespace QRN::Devices
