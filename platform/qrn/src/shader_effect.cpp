#include "shader_effect.h"

#include <qrn/draw_context.h>

#include <d3dcompiler.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <exception>

#include <fx/effect_source.h>

#include "device_access.h"

namespace QRN::Devices {
namespace {

std::atomic<uint64_t> g_nextProgramId{1};

Objects::UString InternNarrow(std::string_view text) {
    return Objects::Intern(std::wstring(text.begin(), text.end()));
}

EParameterType ParameterType(const ConstantVariable& variable) {
    const bool integer = variable.type == D3D_SVT_INT || variable.type == D3D_SVT_UINT;
    if (variable.variableClass == D3D_SVC_MATRIX_COLUMNS || variable.variableClass == D3D_SVC_MATRIX_ROWS)
        return EParameterType::Matrix;
    if (variable.type == D3D_SVT_BOOL)
        return EParameterType::Bool;
    switch (variable.columns) {
        case 1: return integer ? EParameterType::Int : EParameterType::Float;
        case 2: return integer ? EParameterType::Int2 : EParameterType::Float2;
        case 3: return EParameterType::Float3;
        default: return EParameterType::Float4;
    }
}

/// The format that the inputs of a vertex program read, by the one mapping of semantics to format bits.
Ref<VertexFormat> FormatOf(const std::vector<InputParameter>& inputs) {
    uint32_t flags = 0;
    for (const InputParameter& input : inputs) {
        if (input.systemValue)
            continue;
        if (Fx::EqualsIgnoringCase(input.semantic, "POSITION"))
            flags |= FormatBit::kPosition;
        else if (Fx::EqualsIgnoringCase(input.semantic, "NORMAL"))
            flags |= FormatBit::kNormal;
        else if (Fx::EqualsIgnoringCase(input.semantic, "TANGENT"))
            flags |= FormatBit::kTangent;
        else if (Fx::EqualsIgnoringCase(input.semantic, "BINORMAL"))
            flags |= FormatBit::kBitangent;
        else if (Fx::EqualsIgnoringCase(input.semantic, "COLOR"))
            flags |= FormatBit::kColor;
        else if (Fx::EqualsIgnoringCase(input.semantic, "TEXCOORD") && input.semanticIndex < FormatBit::kTexCoordSets)
            flags |= FormatBit::kTexCoord0 << input.semanticIndex;
    }
    return AcquireFormat(flags);
}

const char* ProfileOf(uint32_t stage) {
    switch (stage) {
        case ShaderStage::kVertex: return "vs_5_0";
        case ShaderStage::kGeometry: return "gs_5_0";
        case ShaderStage::kPixel: return "ps_5_0";
        default: return nullptr;
    }
}

std::string Preprocessed(std::string_view source, const MacroList& macros) {
    std::vector<D3D_SHADER_MACRO> defines;
    for (const auto& [name, definition] : macros)
        defines.push_back({name.c_str(), definition.c_str()});
    defines.push_back({nullptr, nullptr});
    Microsoft::WRL::ComPtr<ID3DBlob> text;
    if (FAILED(D3DPreprocess(source.data(), source.size(), nullptr, defines.data(), nullptr, &text, nullptr)))
        return {};
    return {static_cast<const char*>(text->GetBufferPointer()), text->GetBufferSize()};
}

Fx::ByName<std::string> Semantics(std::string_view source, const MacroList& macros) {
    std::string text = Preprocessed(source, macros);
    try {
        return Fx::ParseEffectSource(text.empty() ? std::string(source) : text).semantics;
    } catch (const std::exception&) {
        return {};
    }
}

/// One stage to compile: the text as the compiler gets it, with the macros still to apply.
struct StageProgram {
    uint32_t stage = 0;
    std::string text;
    const MacroList* macros = nullptr;
    std::string entryPoint;
    std::string profile;
};

/// The stages of an effect file: the first pass of the technique of that name, else of "Main", else of the first.
/// The file's own state assignments are not applied: draws take the device's states.
bool EffectFileStages(const ShaderSource& source, const MacroList& macros, std::vector<StageProgram>& stages,
                      Fx::ByName<std::string>& semantics) {
    const std::string text = Preprocessed({source.text, source.length}, macros);
    if (text.empty())
        return false;
    Fx::EffectSource effect;
    try {
        effect = Fx::ParseEffectSource(text);
    } catch (const std::exception&) {
        return false;
    }
    auto technique = source.technique ? effect.techniques.find(*source.technique) : effect.techniques.end();
    if (technique == effect.techniques.end())
        technique = effect.techniques.find("Main");
    if (technique == effect.techniques.end())
        technique = effect.techniques.begin();
    if (technique == effect.techniques.end() || technique->second.empty())
        return false;
    static const MacroList kExpanded;
    for (const Fx::Expression& call : technique->second.front()) {
        const uint32_t stage = Fx::EqualsIgnoringCase(call.text, "SetVertexShader")     ? ShaderStage::kVertex
                               : Fx::EqualsIgnoringCase(call.text, "SetGeometryShader") ? ShaderStage::kGeometry
                               : Fx::EqualsIgnoringCase(call.text, "SetPixelShader")    ? ShaderStage::kPixel
                                                                                        : 0;
        if (!stage || call.arguments.size() != 1)
            continue;
        const auto variable = effect.shaderVariables.find(call.arguments[0].text);
        const Fx::Expression& compile = variable != effect.shaderVariables.end() ? variable->second : call.arguments[0];
        if (!Fx::EqualsIgnoringCase(compile.text, "CompileShader") || compile.arguments.size() != 2)
            continue;  // NULL, or a stage this engine does not make.
        if (!compile.arguments[1].arguments.empty())
            return false;  // Entry points with uniform arguments are not compiled here.
        stages.push_back({stage, effect.hlsl, &kExpanded, compile.arguments[1].text, compile.arguments[0].text});
    }
    semantics.merge(effect.semantics);
    return true;
}

}  // namespace

Ref<ShaderEffect> ShaderEffect::Compile(AVirtualDevice& device, const EffectRecipe& recipe) {
    Ref<ShaderEffect> effect(new ShaderEffect(device));
    return effect->Build(recipe) ? effect : nullptr;
}

bool ShaderEffect::Build(const EffectRecipe& recipe) {
    auto pass = std::make_unique<ShaderPass>();
    pass->backend = DeviceAccess::BackendOf(*Device());
    ProgramCode code;
    Fx::ByName<std::string> semantics;
    std::vector<StageProgram> stages;
    for (const ShaderSource& source : recipe.sources) {
        if (!source.text)
            continue;
        if (source.kind == ShaderSourceKind::kEffectFile) {
            if (!EffectFileStages(source, recipe.macros, stages, semantics))
                return false;
            continue;
        }
        const char* profile = ProfileOf(source.stage);
        if (!profile || source.entryPoints.empty() || !source.entryPoints[0] || source.entryPoints[0]->empty())
            continue;
        const std::string_view text(source.text, source.length);
        stages.push_back({source.stage, std::string(text), &recipe.macros, *source.entryPoints[0], profile});
        semantics.merge(Semantics(text, recipe.macros));
    }
    // Every stage is asked for before any failure counts, so that one run reports all the programs the store lacks.
    std::vector<std::vector<std::byte>> programs;
    for (const StageProgram& stage : stages)
        programs.push_back(ObtainProgram({stage.text, *stage.macros, stage.entryPoint, stage.profile}));
    if (std::ranges::any_of(programs, &std::vector<std::byte>::empty))
        return false;
    for (std::size_t index = 0; index < stages.size(); ++index) {
        const StageProgram& stage = stages[index];
        std::vector<std::byte>& bytecode = programs[index];
        const uint32_t stageBit = stage.stage == ShaderStage::kVertex     ? StageBit::kVertex
                                  : stage.stage == ShaderStage::kGeometry ? StageBit::kGeometry
                                                                          : StageBit::kPixel;
        if (!ReflectStage(bytecode, stageBit, code.layout))
            return false;
        (stage.stage == ShaderStage::kVertex     ? code.vertex
         : stage.stage == ShaderStage::kGeometry ? code.geometry
                                                 : code.pixel) = std::move(bytecode);
    }
    if (code.vertex.empty() || code.pixel.empty())
        return false;
    {
        const auto lock = pass->backend->Lock();
        pass->native = pass->backend->CreateProgram(code);
    }
    if (!pass->native)
        return false;
    pass->id = g_nextProgramId++;
    pass->layout = std::move(code.layout);

    // Every variable is a parameter, the engine's own too, so that callers find them all by name and semantic.
    ParameterSet& parameters = Parameters();
    pass->parameters = &parameters;
    const auto semanticOf = [&](const std::string& name) {
        const auto found = semantics.find(name);
        return found == semantics.end() ? std::string_view() : std::string_view(found->second);
    };
    const auto addParameter = [&](const std::string& name, EParameterType type, uint32_t elements) {
        const Objects::UString interned = InternNarrow(name);
        int32_t index = parameters.IndexOf(interned);
        if (index < 0) {
            auto parameter = Objects::MakeRef<AParameter>(interned, type, elements);
            if (const std::string_view semantic = semanticOf(name); !semantic.empty())
                parameter->Semantic(InternNarrow(semantic));
            index = parameters.Add(parameter);
        }
        return index;
    };
    for (const ConstantBufferLayout& buffer : pass->layout.constantBuffers) {
        BufferFeed feed{&buffer, {}};
        for (const ConstantVariable& variable : buffer.variables) {
            const SystemValue system = SystemValueOf(semanticOf(variable.name), variable.name, buffer.name);
            const int32_t parameter = addParameter(variable.name, ParameterType(variable), variable.elements);
            feed.variables.push_back({&variable, system, parameter});
        }
        pass->buffers.push_back(std::move(feed));
    }
    for (const ResourceBinding& texture : pass->layout.textures)
        pass->textureParameters.push_back(addParameter(texture.name, EParameterType::Texture, 1));
    for (const ResourceBinding& sampler : pass->layout.samplers)
        pass->samplerParameters.push_back(addParameter(sampler.name, EParameterType::Sampler, 1));

    m_format = FormatOf(pass->layout.inputs);
    m_pass = std::move(pass);
    return true;
}

Ref<VertexFormat> ShaderEffect::RequiredVertexFormat(const EffectInstance* /*instance*/, const void* /*stages*/) {
    return m_format;
}

uint32_t ShaderEffect::GetPassCount(ADrawContext& /*context*/) {
    return 1;
}

void ShaderEffect::ActivatePass(ADrawContext& context, uint32_t pass) {
    if (pass != 0)
        return;
    const EffectInstance* instance = CurrentInstance() ? CurrentInstance() : &DefaultInstance();
    context.BindPass(m_pass.get(), &instance->Values());
}

void ShaderEffect::PassesFinished(ADrawContext& context) {
    context.BindPass(nullptr, nullptr);
    ARenderEffect::PassesFinished(context);
}

}  // namespace QRN::Devices
