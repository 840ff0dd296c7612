/*
 * Builds effects from HLSL sources or whole effect files and binds them for drawing. Compile runs
 * Build, which turns the sources into stage programs, obtains and reflects their bytecode, has the
 * backend create the native program, and derives parameters, feeds and vertex format from the
 * merged layout. For effect files, EffectFileStages picks a technique's first pass and takes over
 * its shaders and states. When drawing, ActivatePass saves the device's states and sets those of
 * the pass, and PassesFinished must follow to put them back. CompileEffectFilePrograms uses the
 * same stage extraction to compile the programs of every technique ahead of use.
 */
#include "shader_effect.h"

#include <qrn/draw_context.h>

#include <d3dcompiler.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include <fx/effect_source.h>
#include <fx/state_blocks.h>

#include "device_access.h"

namespace QRN::Devices {
namespace {

// Starts at 1, so 0 is not handed out at first. Being atomic, it gives effects built at the same
// time different ids.
std::atomic<uint64_t> g_nextProgramId{1};

Objects::UString InternNarrow(std::string_view text) {
    return Objects::Intern(std::wstring(text.begin(), text.end()));
}

EParameterType ParameterType(const ConstantVariable& variable) {
    const bool integer = variable.type == D3D_SVT_INT || variable.type == D3D_SVT_UINT;
    // Matrices are tested first, because a float4x4 also has 4 columns and would otherwise pass
    // for a Float4.
    if (variable.variableClass == D3D_SVC_MATRIX_COLUMNS || variable.variableClass == D3D_SVC_MATRIX_ROWS)
        return EParameterType::Matrix;
    if (variable.type == D3D_SVT_BOOL)
        return EParameterType::Bool;
    // Unsigned integers count as integers, so a uint2 is an Int2. There are no integer types here
    // for three or four columns: an int3 becomes Float3 and an int4 Float4.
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
        // Only TEXCOORD takes its index into account: TEXCOORD2 sets kTexCoord0 << 2, while COLOR0
        // and COLOR1 set the same bit. A semantic that is not listed adds nothing to the format.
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

// Null for a value that is not one of the three stages, such as kWholeEffect; Build passes over
// such a source.
const char* ProfileOf(uint32_t stage) {
    switch (stage) {
        case ShaderStage::kVertex: return "vs_5_0";
        case ShaderStage::kGeometry: return "gs_5_0";
        case ShaderStage::kPixel: return "ps_5_0";
        default: return nullptr;
    }
}

// Applies the macros and returns the expanded text, or an empty string on failure. Callers that go
// on with the result must not apply the macros a second time.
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
        // When preprocessing fails the raw text is parsed instead. Semantics only add to the
        // parameters, so a text that cannot be parsed yields none here and does not fail the
        // effect.
        return Fx::ParseEffectSource(text.empty() ? std::string(source) : text).semantics;
    } catch (const std::exception&) {
        return {};
    }
}

/// One stage to compile: the text as the compiler gets it, with the macros still to apply.
struct StageProgram {
    // A ShaderStage value, which Build translates into a StageBit before reflection.
    uint32_t stage = 0;
    std::string text;
    // Not owned. It points to the recipe's macros or to a static empty list, and must outlive the
    // stage.
    const MacroList* macros = nullptr;
    std::string entryPoint;
    std::string profile;
};

/// An expression as the effect file spelled it.
std::string Spelled(const Fx::Expression& expression) {
    // Works recursively, so nested calls are written out too: a name f with arguments a and 1
    // gives "f(a, 1)", and a name without arguments stays as it is.
    if (expression.arguments.empty())
        return expression.text;
    std::string text = expression.text + "(";
    for (std::size_t index = 0; index < expression.arguments.size(); ++index)
        text += (index ? ", " : "") + Spelled(expression.arguments[index]);
    return text + ")";
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // A text of nothing but blanks has to end here, since substr would throw for a start of npos.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// The name that a parameter declaration such as `in float4 position : SV_Position` declares.
std::string ParameterName(std::string_view declaration) {
    // The semantic is cut off first, then the array bounds, and the last word left is the name.
    // From `in float4 weights[2] : TEXCOORD1` come `in float4 weights[2]`, `in float4 weights` and
    // finally `weights`.
    declaration = Trimmed(declaration.substr(0, declaration.find(':')));
    declaration = Trimmed(declaration.substr(0, declaration.find('[')));
    const auto start = declaration.find_last_of(" \t\r\n");
    return std::string(start == std::string_view::npos ? declaration : declaration.substr(start + 1));
}

/// A pass may call its entry point with values for the function's uniform parameters, as in `PS(true)`: the compiler
/// takes only plain entry points, so this writes one, `wrapper`, that takes the other parameters and calls the
/// function with the values in place. Empty when the function's declaration is not found or the values do not match
/// its uniform parameters.
std::string UniformEntryPoint(std::string_view hlsl, const Fx::Expression& call, const std::string& wrapper) {
    // Group 1 is the return type, group 2 the parameter list and group 3 the optional return
    // semantic. The brace at the end restricts the match to a definition, not a prototype or a
    // call. The parameter list ends at the first closing parenthesis, so the parameters themselves
    // cannot contain one.
    const std::regex declaration("\\b(\\w+)\\s+" + call.text + "\\s*\\(([^)]*)\\)\\s*(:\\s*\\w+)?\\s*\\{");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(hlsl.begin(), hlsl.end(), match, declaration))
        return {};
    const std::string returnType = match[1].str();
    const std::string parameters = match[2].str();
    std::string kept;
    std::string passed;
    std::size_t uniform = 0;
    std::size_t start = 0;
    // Walks the parameters from comma to comma. At the last one `end` is the full length, so start
    // becomes length + 1 and the loop stops. An empty list gives one empty piece, which is
    // skipped.
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find(',', start), parameters.size());
        const std::string_view parameter = Trimmed(std::string_view(parameters).substr(start, end - start));
        start = end + 1;
        if (parameter.empty())
            continue;
        std::string argument;
        if (parameter.starts_with("uniform ")) {
            // The function has more uniform parameters than the call has values.
            if (uniform == call.arguments.size())
                return {};
            argument = Spelled(call.arguments[uniform++]);
        } else {
            // A parameter that is not uniform keeps its whole declaration, semantic included, in
            // the wrapper's signature, and is passed on by its bare name.
            kept += (kept.empty() ? "" : ", ") + std::string(parameter);
            argument = ParameterName(parameter);
        }
        passed += (passed.empty() ? "" : ", ") + argument;
    }
    // Values left over mean that the call does not fit the function either.
    if (uniform != call.arguments.size())
        return {};
    // For `float4 PS(float2 uv : TEXCOORD0, uniform bool lit) : SV_Target` called as PS(true) with
    // wrapper W, the result is `float4 W(float2 uv : TEXCOORD0): SV_Target { return PS(uv, true);
    // }`. A void function is called without `return`.
    const std::string body = call.text + "(" + passed + ")";
    return "\n" + returnType + " " + wrapper + "(" + kept + ")" + match[3].str() + " { " +
           (returnType == "void" ? body + "; }" : "return " + body + "; }") + "\n";
}

/// The engine's form of a state that a pass sets; none for what the engine cannot draw with.
std::optional<BlendDesc> BlendOf(const D3D11_BLEND_DESC& native) {
    // Only the first render target's colour blending is read. Disabled blending gives the default
    // description, whatever the factors say.
    const D3D11_RENDER_TARGET_BLEND_DESC& target = native.RenderTarget[0];
    if (!target.BlendEnable)
        return BlendDesc{};
    // The casts below need factors that the engine numbers as D3D11 does, and those are accepted
    // up to D3D11_BLEND_INV_SRC_ALPHA, which is 6. D3D11_BLEND_DEST_ALPHA, 7, is refused, and so
    // is every operation but addition.
    if (target.SrcBlend > D3D11_BLEND_INV_SRC_ALPHA || target.DestBlend > D3D11_BLEND_INV_SRC_ALPHA ||
        target.BlendOp != D3D11_BLEND_OP_ADD)
        return std::nullopt;
    return BlendDesc{true, static_cast<EBlend>(target.SrcBlend), static_cast<EBlend>(target.DestBlend)};
}

RasterizerDesc RasterizerOf(const D3D11_RASTERIZER_DESC& native) {
    // The native description has no counterpart for the third field, so it gets a fixed true.
    return {static_cast<EFillMode>(native.FillMode),
            static_cast<ECullMode>(native.CullMode),
            true,
            native.FrontCounterClockwise != FALSE,
            native.DepthBias,
            native.SlopeScaledDepthBias,
            native.ScissorEnable != FALSE,
            native.MultisampleEnable != FALSE,
            native.DepthClipEnable != FALSE};
}

std::optional<StencilFace> StencilFaceOf(const D3D11_DEPTH_STENCILOP_DESC& native) {
    constexpr auto kLast = D3D11_STENCIL_OP_REPLACE;
    // Keep, zero and replace are accepted; the operations numbered after them, such as increment
    // and invert, have no engine form here.
    if (native.StencilFailOp > kLast || native.StencilDepthFailOp > kLast || native.StencilPassOp > kLast)
        return std::nullopt;
    return StencilFace{static_cast<EStencilOperation>(native.StencilFailOp),
                       static_cast<EStencilOperation>(native.StencilDepthFailOp),
                       static_cast<EStencilOperation>(native.StencilPassOp), static_cast<ECompare>(native.StencilFunc)};
}

std::optional<DepthStencilDesc> DepthStencilOf(const D3D11_DEPTH_STENCIL_DESC& native) {
    const std::optional<StencilFace> front = StencilFaceOf(native.FrontFace);
    const std::optional<StencilFace> back = StencilFaceOf(native.BackFace);
    // An operation that the engine lacks matters only while the stencil test is on. With the test
    // off, such a face is replaced by a default one below.
    if (native.StencilEnable && (!front || !back))
        return std::nullopt;
    return DepthStencilDesc{native.DepthEnable != FALSE,
                            native.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL,
                            static_cast<ECompare>(native.DepthFunc),
                            native.StencilEnable != FALSE,
                            front.value_or(StencilFace{}),
                            back.value_or(StencilFace{})};
}

/// The block that a state call names; null for NULL, which stands for the default state.
const Fx::StateBlock* NamedBlock(const Fx::EffectSource& effect, const Fx::Expression& name) {
    if (Fx::EqualsIgnoringCase(name.text, "NULL") || name.text == "0")
        return nullptr;
    const auto block = effect.stateBlocks.find(name.text);
    // An undefined name throws instead of returning null, because null already means the default
    // state.
    if (block == effect.stateBlocks.end())
        throw Fx::EffectError("unknown state " + name.text);
    return &block->second;
}

/// Takes a pass's state call into `states`; false for a call that is not one, or a state the engine cannot draw with.
bool TakeStateCall(const Fx::EffectSource& effect, const Fx::Expression& call, PassStates& states) {
    // The name and the number of arguments must both fit. A known call with the wrong count falls
    // through to the final false, and EffectFileStages then gives up the effect.
    const auto is = [&](std::string_view name, std::size_t count) {
        return Fx::EqualsIgnoringCase(call.text, name) && call.arguments.size() == count;
    };
    if (is("SetBlendState", 3)) {
        // The blend factor and sample mask have no counterpart in the engine's states.
        const Fx::StateBlock* block = NamedBlock(effect, call.arguments[0]);
        // For NULL a default description is used just to pass the check below; false is meant for
        // a block that BlendOf refuses.
        const std::optional<BlendDesc> desc = block ? BlendOf(Fx::ToBlendDesc(*block)) : BlendDesc{};
        if (!desc)
            return false;
        // The optional now has a value even if that is a null reference. A null inside means that
        // the pass asks for the default state, while an empty optional means that the pass leaves
        // the state alone.
        states.blend = block ? Objects::MakeRef<ABlendState>(*desc) : nullptr;
        return true;
    }
    if (is("SetDepthStencilState", 2)) {
        const Fx::StateBlock* block = NamedBlock(effect, call.arguments[0]);
        const std::optional<DepthStencilDesc> desc =
            block ? DepthStencilOf(Fx::ToDepthStencilDesc(*block)) : DepthStencilDesc{};
        if (!desc)
            return false;
        states.depthStencil = block ? Objects::MakeRef<ADepthStencilState>(*desc) : nullptr;
        // The reference is kept to its low 8 bits, so 255 stays 255 and 256 would become 0.
        states.stencilReference = static_cast<uint8_t>(Fx::ToUnsigned(call.arguments[1]));
        return true;
    }
    if (is("SetRasterizerState", 1)) {
        const Fx::StateBlock* block = NamedBlock(effect, call.arguments[0]);
        // RasterizerOf accepts every description, so this branch has nothing to refuse.
        states.rasterizer =
            block ? Objects::MakeRef<ARasterizerState>(RasterizerOf(Fx::ToRasterizerDesc(*block))) : nullptr;
        return true;
    }
    return false;
}

/// The stages of an effect file: the first pass of the technique of that name, else of "Main", else of the first,
/// with the states that the pass sets.
bool EffectFileStages(const ShaderSource& source, const MacroList& macros, std::vector<StageProgram>& stages,
                      Fx::ByName<std::string>& semantics, PassStates& states) {
    const std::string text = Preprocessed({source.text, source.length}, macros);
    if (text.empty())
        return false;
    try {
        const Fx::EffectSource effect = Fx::ParseEffectSource(text);
        auto technique = source.technique ? effect.techniques.find(*source.technique) : effect.techniques.end();
        if (technique == effect.techniques.end())
            technique = effect.techniques.find("Main");
        if (technique == effect.techniques.end())
            technique = effect.techniques.begin();
        if (technique == effect.techniques.end() || technique->second.empty())
            return false;
        // Static because the stages keep a pointer to it after this function returns. It is empty
        // because the text already has its macros expanded.
        static const MacroList kExpanded;
        std::string entryPoints;
        // The list may already hold stages of earlier sources, whose text the loop at the end must
        // not overwrite.
        const std::size_t first = stages.size();
        for (const Fx::Expression& call : technique->second.front()) {
            const uint32_t stage = Fx::EqualsIgnoringCase(call.text, "SetVertexShader")     ? ShaderStage::kVertex
                                   : Fx::EqualsIgnoringCase(call.text, "SetGeometryShader") ? ShaderStage::kGeometry
                                   : Fx::EqualsIgnoringCase(call.text, "SetPixelShader")    ? ShaderStage::kPixel
                                                                                            : 0;
            if (!stage) {
                // A call that sets no shader has to be a state call the engine can follow;
                // otherwise the whole effect is refused instead of drawing with wrong states.
                if (!TakeStateCall(effect, call, states))
                    return false;
                continue;
            }
            if (call.arguments.size() != 1)
                continue;
            // The argument is either the CompileShader call itself or the name of a shader
            // variable that holds one.
            const auto variable = effect.shaderVariables.find(call.arguments[0].text);
            const Fx::Expression& compile =
                variable != effect.shaderVariables.end() ? variable->second : call.arguments[0];
            if (!Fx::EqualsIgnoringCase(compile.text, "CompileShader") || compile.arguments.size() != 2)
                continue;  // NULL, or a stage this engine does not make.
            const Fx::Expression& entry = compile.arguments[1];
            std::string entryPoint = entry.text;
            // An entry point with arguments needs a wrapper. Its name is the function's plus a
            // hash of the spelled call, so PS(true) has the same name wherever it appears.
            // BlockProgram and CompileEffectFilePrograms match programs by that name, so it has to
            // come out the same in every run.
            if (!entry.arguments.empty()) {
                // Named by the values, so that the wrappers of all techniques of a file can live in one block.
                uint32_t digest = 2166136261u;
                for (const char c : Spelled(entry))
                    digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
                entryPoint = entry.text + "_Uniform" + std::to_string(digest);
                const std::string wrapper = UniformEntryPoint(effect.hlsl, entry, entryPoint);
                if (wrapper.empty())
                    return false;
                entryPoints += wrapper;
            }
            // The text stays empty for now, because later calls of the pass may still add
            // wrappers. The first argument of CompileShader is the profile.
            stages.push_back({stage, {}, &kExpanded, std::move(entryPoint), compile.arguments[0].text});
        }
        // Each stage gets the full HLSL with the wrappers of the whole pass behind it, so the
        // stages of one pass share one text.
        for (std::size_t index = first; index < stages.size(); ++index)
            stages[index].text = effect.hlsl + entryPoints;
        // try_emplace keeps a semantic that an earlier source has already given to the name.
        for (const auto& [name, semantic] : effect.semantics)
            semantics.try_emplace(name, semantic);
    } catch (const std::exception&) {
        return false;  // Faulty effect syntax, or a state that the file's blocks describe wrongly.
    }
    return true;
}

// Looks a stage up in precompiled programs by entry point and profile. The result is empty when
// the block lacks it, which Build treats as a failure.
std::vector<std::byte> BlockProgram(const EffectBlock& block, const StageProgram& stage) {
    for (const CompiledProgram& program : block.programs)
        if (program.entryPoint == stage.entryPoint && program.profile == stage.profile)
            return program.code;
    return {};
}

}  // namespace

std::string PreprocessedEffectText(std::string_view text, const MacroList& macros) {
    return Preprocessed(text, macros);
}

// Expands the macros once, then runs each technique through EffectFileStages and collects its
// programs. The result is all or nothing: one technique that cannot be used, or one program that
// cannot be obtained, gives nullopt.
std::optional<std::vector<CompiledProgram>> CompileEffectFilePrograms(std::string_view text, const MacroList& macros) {
    const std::string expanded = Preprocessed(text, macros);
    std::vector<std::string> techniques;
    try {
        // The range binds to a member of the parsed temporary, which therefore lives until the
        // loop ends. The names are copied because they are needed after that.
        for (const auto& [name, passes] : Fx::ParseEffectSource(expanded).techniques)
            techniques.push_back(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (techniques.empty())
        return std::nullopt;
    std::vector<CompiledProgram> programs;
    for (const std::string& technique : techniques) {
        // Points into `expanded`, which has to stay unchanged while the source is in use.
        const ShaderSource source{expanded.data(),
                                  static_cast<uint32_t>(expanded.size()),
                                  {},
                                  Objects::InternA(technique),
                                  ShaderSourceKind::kEffectFile,
                                  ShaderStage::kWholeEffect};
        std::vector<StageProgram> stages;
        Fx::ByName<std::string> semantics;
        PassStates states;
        // The macros are already in the expanded text, so none are passed here.
        if (!EffectFileStages(source, {}, stages, semantics, states))
            return std::nullopt;
        for (const StageProgram& stage : stages) {
            // Techniques often share a shader. The entry point and profile identify it, so the
            // second technique to name it adds nothing.
            const bool known = std::ranges::any_of(programs, [&](const CompiledProgram& program) {
                return program.entryPoint == stage.entryPoint && program.profile == stage.profile;
            });
            if (known)
                continue;
            std::vector<std::byte> code = ObtainProgram({stage.text, *stage.macros, stage.entryPoint, stage.profile});
            if (code.empty())
                return std::nullopt;
            programs.push_back({stage.stage, stage.entryPoint, stage.profile, std::move(code)});
        }
    }
    return programs;
}

// The way to make an effect: one that Build could not finish is released here, and the caller gets
// null, never a half-built effect.
Ref<ShaderEffect> ShaderEffect::Compile(AVirtualDevice& device, const EffectRecipe& recipe) {
    Ref<ShaderEffect> effect(new ShaderEffect(device));
    return effect->Build(recipe) ? effect : nullptr;
}

// Works on a local pass and program code and sets m_pass only at the end. A failure after that
// point is not possible, and one before it leaves the effect without a pass, for Compile to drop.
bool ShaderEffect::Build(const EffectRecipe& recipe) {
    auto pass = std::make_unique<ShaderPass>();
    pass->backend = DeviceAccess::BackendOf(*Device());
    ProgramCode code;
    Fx::ByName<std::string> semantics;
    std::vector<StageProgram> stages;
    for (const ShaderSource& source : recipe.sources) {
        // A source without text, as an effect whose maker found none has, gives no stage: there is nothing to
        // compile or to ask the program store for.
        constexpr std::string_view kBlank(" \t\r\n\0", 5);
        if (!source.text ||
            std::string_view(source.text, source.length).find_first_not_of(kBlank) == std::string_view::npos)
            continue;
        if (source.kind == ShaderSourceKind::kEffectFile) {
            if (!EffectFileStages(source, recipe.macros, stages, semantics, pass->states))
                return false;
            continue;
        }
        const char* profile = ProfileOf(source.stage);
        // A source without a usable stage or entry point is skipped, not refused. If that leaves
        // the vertex or pixel stage out, the test after reflection catches it.
        if (!profile || source.entryPoints.empty() || !source.entryPoints[0] || source.entryPoints[0]->empty())
            continue;
        const std::string_view text(source.text, source.length);
        stages.push_back({source.stage, std::string(text), &recipe.macros, *source.entryPoints[0], profile});
        // merge keeps the entries already present, so the first source to give a name a semantic
        // wins.
        semantics.merge(Semantics(text, recipe.macros));
    }
    // Every stage is asked for before any failure counts, so that one run reports all the programs the store lacks.
    std::vector<std::vector<std::byte>> programs;
    for (const StageProgram& stage : stages)
        programs.push_back(recipe.block ? BlockProgram(*recipe.block, stage)
                                        : ObtainProgram({stage.text, *stage.macros, stage.entryPoint, stage.profile}));
    if (std::ranges::any_of(programs, &std::vector<std::byte>::empty))
        return false;
    for (std::size_t index = 0; index < stages.size(); ++index) {
        const StageProgram& stage = stages[index];
        std::vector<std::byte>& bytecode = programs[index];
        // The stage constants of the sources are translated into those of the layout one by one,
        // so their values need not agree.
        const uint32_t stageBit = stage.stage == ShaderStage::kVertex     ? StageBit::kVertex
                                  : stage.stage == ShaderStage::kGeometry ? StageBit::kGeometry
                                                                          : StageBit::kPixel;
        // Reflection reads the bytecode, so it has to come before the move below, which empties
        // it.
        if (!ReflectStage(bytecode, stageBit, code.layout))
            return false;
        (stage.stage == ShaderStage::kVertex     ? code.vertex
         : stage.stage == ShaderStage::kGeometry ? code.geometry
                                                 : code.pixel) = std::move(bytecode);
    }
    // A vertex and a pixel program are required; the geometry program is optional.
    if (code.vertex.empty() || code.pixel.empty())
        return false;
    {
        // The scope holds the backend's lock only while the native program is created.
        const auto lock = pass->backend->Lock();
        pass->native = pass->backend->CreateProgram(code);
    }
    if (!pass->native)
        return false;
    pass->id = g_nextProgramId++;
    // Must come before the feeds are built, because they keep pointers to the buffers and
    // variables inside this layout.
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
        // A name used in several places gets one parameter. The first use fixes its type, element
        // count and semantic, and later uses just receive its index.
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
        // The feed points into pass->layout, whose vectors must not change from here on. Moving
        // the pass into m_pass leaves those addresses alone, as only the unique_ptr moves.
        BufferFeed feed{&buffer, {}};
        for (const ConstantVariable& variable : buffer.variables) {
            const SystemValue system = SystemValueOf(semanticOf(variable.name), variable.name, buffer.name);
            const int32_t parameter = addParameter(variable.name, ParameterType(variable), variable.elements);
            feed.variables.push_back({&variable, system, parameter});
        }
        pass->buffers.push_back(std::move(feed));
    }
    // Entry i belongs to layout.textures[i], so the parameter indices must be added in the
    // layout's order. The samplers below follow the same rule.
    for (const ResourceBinding& texture : pass->layout.textures)
        pass->textureParameters.push_back(addParameter(texture.name, EParameterType::Texture, 1));
    for (const ResourceBinding& sampler : pass->layout.samplers)
        pass->samplerParameters.push_back(addParameter(sampler.name, EParameterType::Sampler, 1));

    // The pass's states are the device's canonical ones, as every state bound is.
    RenderStateCache& states = Device()->Caches().RenderStates();
    // The first test asks whether the pass sets this state, the second whether it is a real state
    // and not the default one, which is null and has nothing to acquire.
    if (pass->states.blend && *pass->states.blend)
        pass->states.blend = states.Acquire(**pass->states.blend);
    if (pass->states.depthStencil && *pass->states.depthStencil)
        pass->states.depthStencil = states.Acquire(**pass->states.depthStencil);

    m_format = FormatOf(pass->layout.inputs);
    m_pass = std::move(pass);
    return true;
}

void ShaderEffect::BindPassStates() {
    AVirtualDevice* device = Device();
    const PassStates& own = m_pass->states;
    // States already saved mean that the pass's own states are bound. Saving again would take
    // those for the device's and lose the originals.
    if (!device || !own.Any() || m_deviceStates)
        return;
    m_deviceStates = PassStates{device->BlendState(), device->RasterizerState(), device->DepthStencilState(),
                                device->StencilReference(), device->BlendArgument()};
    if (own.blend) {
        // What the alpha channel keeps is the device's choice too, made for the targets it draws into.
        Ref<ABlendState> state = *own.blend;
        const Ref<ABlendState> bound = device->BlendState();
        // A device without a blend state counts as having coverageAlpha off.
        const bool coverage = bound && bound->coverageAlpha;
        // A state that already agrees is used as it is. Otherwise a copy with the device's flag is
        // acquired, because the canonical state is shared and must not be altered.
        if (state && state->coverageAlpha != coverage) {
            BlendDesc desc = *state;
            desc.coverageAlpha = coverage;
            state = device->Caches().RenderStates().Acquire(ABlendState(desc));
        }
        device->SetBlendState(state);
    }
    if (own.depthStencil)
        device->SetDepthStencilState(*own.depthStencil, own.stencilReference);
    if (own.rasterizer) {
        // Smooth shading is the engine's own flag, which a pass does not set: it stays as the device has it.
        Ref<ARasterizerState> state = *own.rasterizer;
        if (state) {
            RasterizerDesc desc = *state;
            const Ref<ARasterizerState> bound = device->RasterizerState();
            // When the device has no rasterizer state bound, smooth shading is taken as on.
            desc.smoothShading = bound ? bound->smoothShading : true;
            state = device->Caches().RenderStates().Acquire(ARasterizerState(desc));
        }
        device->SetRasterizerState(state);
    }
}

void ShaderEffect::RestoreDeviceStates() {
    AVirtualDevice* device = Device();
    if (!m_deviceStates)
        return;
    // The saved states are taken out before the device is checked, so that the next BindPassStates
    // saves afresh even if the device was gone this time.
    const PassStates saved = *std::exchange(m_deviceStates, std::nullopt);
    if (!device)
        return;
    const PassStates& own = m_pass->states;
    // Only the states that the pass sets are put back. The others were saved too, but were never
    // replaced by BindPassStates.
    if (own.blend)
        device->SetBlendState(*saved.blend, saved.blendArgument);
    if (own.depthStencil)
        device->SetDepthStencilState(*saved.depthStencil, saved.stencilReference);
    if (own.rasterizer)
        device->SetRasterizerState(*saved.rasterizer);
}

Ref<VertexFormat> ShaderEffect::RequiredVertexFormat(const EffectInstance* /*instance*/, const void* /*stages*/) {
    // The format was fixed by Build from the vertex program's inputs, so it is the same for every
    // instance.
    return m_format;
}

uint32_t ShaderEffect::GetPassCount(ADrawContext& /*context*/) {
    // One pass, since Build keeps only the first pass of an effect file's technique; ActivatePass
    // ignores other indices.
    return 1;
}

void ShaderEffect::ActivatePass(ADrawContext& context, uint32_t pass) {
    if (pass != 0)
        return;
    // Without a current instance the effect draws with the values of its default instance.
    const EffectInstance* instance = CurrentInstance() ? CurrentInstance() : &DefaultInstance();
    BindPassStates();
    // The context receives bare pointers to the pass and the values, which PassesFinished takes
    // away again by binding null.
    context.BindPass(m_pass.get(), &instance->Values());
}

void ShaderEffect::PassesFinished(ADrawContext& context) {
    // Has to follow every ActivatePass, or the device would keep the pass's states for whatever is
    // drawn next. Without saved states the call changes nothing.
    RestoreDeviceStates();
    context.BindPass(nullptr, nullptr);
    ARenderEffect::PassesFinished(context);
}

}  // namespace QRN::Devices
