/*
 * Draws two full-screen passes: one fills the colour and depth targets, the other reads them back
 * together with the fragment lists and draws to the screen's target. `CreateResources` registers
 * the shared strip, effects, pipelines, constants and textures under names built from each pass's
 * stem, and `CreateStages` binds the passes to those names. Both passes sit in one stage but are
 * run singly: `ClearScreen` and `BlendScreen` pick theirs by name through `RunPass`. The blend
 * constants are only declared here and must have their values before `BlendScreen` is called.
 */
#include "hq2d/renderers/oit_renderer.h"

#include "hq2d/oit_manager.h"
#include "hq2d/shared_names.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

struct ClipSpaceVertex {
    float x, y, z;
};
// In strip order: the first three corners make one triangle and the last three the other, and
// together they cover clip space from -1 to 1. Depth testing is off, so the z of 0.5 only has to
// lie within the clip range.
constexpr ClipSpaceVertex kFullScreenStrip[] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};

/// Everything that belongs to one of the two passes is named after its stem.
struct FullScreenPass {
    uint32_t programKind;
    std::wstring_view stem;
    BGPixelFormat depthFormat;
    /// Draws into the lists' colour and depth targets; otherwise into the screen's target.
    bool listTargets;

    // `OITClear` with the role `Pass` gives the `OITClearPass` that `ClearScreen` asks for. The
    // methods below spell such names out, so a changed stem has to be changed there too.
    GIName Named(std::wstring_view role) const { return HQRenderer::VariantName(stem, kPlainVariant, role); }
};

constexpr FullScreenPass kClear{0, L"OITClear", BGPixelFormat::Unknown, true};
constexpr FullScreenPass kBlend{1, L"OITBlend", BGPixelFormat::D24UnormS8Uint, false};

// The two textures are registered in `CreateResources`. The two buffers hold the fragment lists,
// and are bound for reading only.
constexpr HQSlotDesc kBlendInputs[] = {
    {L"BackTex", L"gBackTex", L"OITBackColorTex"},
    {L"DepthTex", L"gDepthTex", L"OITBackDepthTex"},
    {L"FragmentBuffer", L"gFragmentBuffer", L"FragmentBuffer", BGResourceSlotKind::ReadBuffer},
    {L"HeaderBuffer", L"gHeaderBuffer", L"HeaderBuffer", BGResourceSlotKind::ReadBuffer},
};

void RegisterPass(const HQRenderer& renderer, const FullScreenPass& pass, BGResourceTable& table) {
    renderer.RegisterEffect(pass.stem, pass.programKind, kPlainVariant, table);
    HQRenderer::RegisterPrimInfo(pass.Named(L"Pass"), BGTopology::TriangleList, table);
    HQPipelineDesc pipeline = {.vertexFormat = "OITFormat"_name,
                               .primInfo = HQRenderer::PrimInfoName(pass.Named(L"Pass")),
                               .effect = pass.Named(L"Effect"),
                               .blendState = BlendOffName(),
                               .rasterState = FillNoCullName(),
                               .depthState = ZOffName(),
                               .depthFormat = pass.depthFormat,
                               .targetFormats = {BGPixelFormat::R8G8B8A8Unorm},
                               .listTargets = pass.listTargets};
    // The order of the formats is that of the targets bound in `CreateStages`: colour at 0, depth
    // as a single float at 1.
    if (pass.listTargets)
        pipeline.targetFormats.push_back(BGPixelFormat::R32Float);
    HQRenderer::RegisterPipelineState(pass.Named(L"PipelineState"), pipeline, table);
}

/// The pass with everything bound but its targets and textures.
GIAutoPtrT<BGDrawPass> CreatePass(const HQRenderer& renderer, const FullScreenPass& desc) {
    GIAutoPtrT<BGDrawPass> pass = renderer.CreateGraphicsDrawPass(desc.Named(L"Pass"));
    HQRenderer::BindEffect(*pass, desc.Named(L"Effect"));
    HQRenderer::SetVertexFormat(*pass, "OITFormat"_name);
    pass->Bind(BGSlot::VertexBuffer(0), "OITVertexBuffer"_name);
    HQRenderer::SetBlendState(*pass, BlendOffName());
    HQRenderer::SetRasterState(*pass, FillNoCullName());
    HQRenderer::SetDepthState(*pass, ZOffName());
    // The pipeline state repeats the format, effect and states set singly above. `RegisterPass`
    // describes it with the same names, so a change to one has to be made in both.
    HQRenderer::SetPipelineState(*pass, desc.Named(L"PipelineState"));
    pass->BindConstants("OITConstants"_name);
    pass->BindConstants("ScreenConstants"_name);
    pass->BindConstants(desc.Named(L"Const"));
    return pass;
}

/// Opens the viewport and the scissor rectangle to the whole screen. Only the scissor rectangle is put back.
class PassViewportScope {
public:
    // The saved rectangle is copied in the initialiser list, before the body overwrites it. For a
    // screen of 1920 by 1080 both rectangles become 0, 0, 1920, 1080. `states` is held by
    // reference and has to outlive the scope.
    PassViewportScope(BGVaringStates& states, const _ScreenTargets& screen)
        : m_states(states), m_savedScissor(states.scissorRect) {
        states.viewport = states.scissorRect = {0, 0, screen.screenSize[0], screen.screenSize[1]};
    }
    // A copy would put the scissor rectangle back a second time, at the end of its own life.
    PassViewportScope(const PassViewportScope&) = delete;
    PassViewportScope& operator=(const PassViewportScope&) = delete;
    ~PassViewportScope() { m_states.scissorRect = m_savedScissor; }

private:
    BGVaringStates& m_states;
    Rect4f m_savedScissor;
};

}  // namespace

void HQLinkedListOITRenderer::CreateResources(Table& table) {
    table.Register<BGVertexFormatDesc>(
        "OITFormat"_name, {.elements = {{.semantic = "POSITION"_name, .format = BGPixelFormat::R32G32B32Float}}});
    RegisterStaticVertexBuffer("OITVertexBuffer"_name, sizeof(ClipSpaceVertex),
                               std::as_bytes(std::span(kFullScreenStrip)), table);
    RegisterPass(*this, kClear, table);
    RegisterPass(*this, kBlend, table);

    // `CreatePass` binds these as the stem followed by `Const`, and the entries are set by name.
    table.Register<BGConstBufferDesc>("OITClearConst"_name, {.constants = {{"gBackColor"_name, GIType::kFloat4}}});
    table.Register<BGConstBufferDesc>("OITBlendConst"_name, {.constants = {{"gClipBox"_name, GIType::kFloat4},
                                                                           {"gLineFadingLevel"_name, GIType::kInt},
                                                                           {"gFadingFunctionType"_name, GIType::kInt},
                                                                           {"gFadingPower"_name, GIType::kFloat},
                                                                           {"gCopiedImagesOnly"_name, GIType::kInt}}});
    RegisterTexture("OITBackColorTex"_name, table);
    RegisterTexture("OITBackDepthTex"_name, table);
}

void HQLinkedListOITRenderer::CreateStages() {
    const GIAutoPtrT<Pass> clear = CreatePass(*this, kClear);
    clear->Bind(BGSlot::Target(0), "OITColorTarget"_name);
    clear->Bind(BGSlot::Target(1), "OITDepthTarget"_name);

    const GIAutoPtrT<Pass> blend = CreatePass(*this, kBlend);
    // The screen's own target takes the place of the list targets here, since this pass reads what
    // the clear pass filled.
    BindTargets(*blend, false);
    for (const HQSlotDesc& input : kBlendInputs)
        BindSlot(*blend, input);

    BGDrawStage& stage = CreateDrawStage("OITStage"_name);
    stage.AddPass(clear, false);
    stage.AddPass(blend, false);
}

void HQLinkedListOITRenderer::ClearScreen(const BGColor& color, const _ScreenTargets& screen, Table& table) {
    Context()->PrepareFrame(table);
    if (auto* constants = table.Get<BGConstantBuffer>("OITClearConst"_name))
        constants->Set("gBackColor"_name, color);
    // The targets belong to the screen, not to this renderer, so they are supplied under the bound
    // names at each clear, before the pass runs.
    SupplyResource("OITColorTarget"_name, TargetOf(screen.colorTarget), table);
    SupplyResource("OITDepthTarget"_name, TargetOf(screen.depthTarget), table);

    // Up only while the clear pass runs. Afterwards the whole word is set to zero, so flags raised
    // earlier do not outlive this call either.
    UniquePassFlags |= kClearPassRunning;
    RunPass("OITClearPass"_name, screen, table);
    UniquePassFlags = 0;
}

void HQLinkedListOITRenderer::BlendScreen(const _ScreenTargets& screen, Table& table) {
    RunPass("OITBlendPass"_name, screen, table);
}

// Does nothing when the pass or the varying states cannot be found, as when `CreateStages` has not
// run yet.
void HQLinkedListOITRenderer::RunPass(Name name, const _ScreenTargets& screen, Table& table) const {
    Pass* pass = FindPass("OITStage"_name, name);
    auto* states = table.Get<BGVaringStates>(VaringStatesName());
    if (!pass || !states)
        return;

    // Count and topology are set at each run: four vertices, drawn as a strip of two triangles.
    SetCounts(table.Get<BGPrimInfo>(PrimInfoName(name)), BGTopology::TriangleStrip,
              {.vertices = std::size(kFullScreenStrip)});
    // Has to stay alive until `Run` returns, because its destructor puts the caller's scissor
    // rectangle back.
    const PassViewportScope wholeScreen(*states, screen);
    pass->Run(Context());
}

}  // namespace Brivant::Graphics::HQ2D
