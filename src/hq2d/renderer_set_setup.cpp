// Which renderers each drawing level has, and how a set is built and taken down.
#include <utility>

#include "engine/effect_generator.h"
#include "hq2d/line_type_manager.h"
#include "hq2d/oit_manager.h"
#include "hq2d/program_names.h"
#include "hq2d/renderer_set.h"
#include "hq2d/renderers/basic_prim_renderer.h"
#include "hq2d/renderers/ellipse_arc_renderer.h"
#include "hq2d/renderers/hatch_line_renderer.h"
#include "hq2d/renderers/oit_renderer.h"
#include "hq2d/renderers/point_renderer.h"
#include "hq2d/renderers/polyline_renderer.h"
#include "hq2d/renderers/text_renderer.h"
#include "hq2d/renderers/triangle_renderer.h"
#include "hq2d/renderers/unique_renderer.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

constexpr uint32_t kLinePatternRows = 256;
// Unlike the retained table, this one can be emptied: when it is full, `AcquireLineTypeIndex`
// draws what is pending and starts it again.
constexpr uint32_t kHatchPatternRows = 256;
/// This table is never emptied, since retained lines keep their rows.
constexpr uint32_t kRetainedHatchPatternRows = 512;

/// Each level has the renderers of the one below it.
constexpr bool Reaches(HQLevel level, HQLevel lowest) {
    // Fallback is tested by itself, so it gets every family wherever it stands in the enumeration.
    return level == HQLevel::Fallback || level >= lowest;
}

// One row for each family, which `CreateRenderers` walks: the level decides whether `create` runs,
// and `registerResources` follows only for a renderer that was made.
struct FamilySetup {
    HQFamily family;
    HQLevel lowestLevel;
    /// May answer null, which leaves the family out.
    std::unique_ptr<HQRenderer> (*create)(HQRendererSet& set);
    void (*registerResources)(HQRenderer& renderer, BGResourceTable& table);
};

template <class Renderer>
std::unique_ptr<HQRenderer> Create(HQRendererSet& set) {
    return std::make_unique<Renderer>(&set.Device(), &set.Context());
}

// Takes the set's immediate hatch table, so `CreateLineTypeManagers` must have run. The family
// starts at Advanced, where that table exists.
std::unique_ptr<HQRenderer> CreateHatchLineRenderer(HQRendererSet& set) {
    return std::make_unique<HQHatchLineRenderer>(&set.Device(), &set.Context(), set.HatchLineTypes());
}

// When the text renderer is not selected the slot stays empty, and `Find(HQFamily::Text)` answers
// null just as at a level without text.
std::unique_ptr<HQRenderer> CreateTextRenderer(HQRendererSet& set) {
    return HQTextRenderer::IsSelected() ? Create<HQTextRenderer>(set) : nullptr;
}

/// In the order in which they register their resources.
constexpr FamilySetup kFamilies[] = {
    {HQFamily::Unique, HQLevel::Basic, Create<HQUniqueRenderer>, RegisterStencilShaderNames},
    {HQFamily::BasicPrim, HQLevel::Basic, Create<HQBasicPrimRenderer>, RegisterBasicPrimShaderNames},
    {HQFamily::Polyline, HQLevel::Medium, Create<HQPolylineRenderer>, RegisterShaderVariantNames},
    {HQFamily::EllipseArc, HQLevel::Advanced, Create<HQEllipseArcRenderer>, RegisterArcShaderNames},
    {HQFamily::Point, HQLevel::Medium, Create<HQPointRenderer>, RegisterDotShaderNames},
    {HQFamily::Triangle, HQLevel::Medium, Create<HQTriangleRenderer>, RegisterTriangleShaderNames},
    {HQFamily::Text, HQLevel::Advanced, CreateTextRenderer, RegisterTextShaderNames},
    {HQFamily::HatchLine, HQLevel::Advanced, CreateHatchLineRenderer, RegisterHatchShaderNames},
    {HQFamily::Transparency, HQLevel::Advanced, Create<HQLinkedListOITRenderer>, RegisterTransparencyShaderNames},
};

}  // namespace

// The table is built from the device and the effect generator, which works because the class
// declares those members before it.
HQRendererSet::HQRendererSet(HQLevel level, BGDeviceInterface& device, HQContext& context,
                             std::unique_ptr<BGEffectGenerator> effectGenerator, uint32_t targetSampleCount)
    : m_level(level),
      m_device(&device),
      m_context(&context),
      m_effectGenerator(std::move(effectGenerator)),
      m_table(std::make_unique<BGResourceTable>(BGResourceCreationContext{m_device, m_effectGenerator.get()})) {
    // Set before any renderer registers a pipeline, since pipelines may take their sample count
    // from the table.
    m_table->SetPipelineSampleCount(targetSampleCount);
    if (Reaches(level, HQLevel::Advanced))
        CreateLineTypeManagers();
    CreateRenderers();
    // Null below Advanced, and then the set has no transparency manager either.
    if (auto* transparency = Find<HQLinkedListOITRenderer>())
        m_transparencyManager = MakeRef<HQLinkedListOITManager>(m_device, m_context, transparency, m_table.get());
    FinishSetup();
}

void HQRendererSet::CreateLineTypeManagers() {
    m_lineTypes = std::make_unique<HQ1DLineTypeManager>(*m_device, kLinePatternRows);
    m_hatchLineTypes = std::make_unique<HQ1DHatchLineTypeManager>(*m_device, kHatchPatternRows);
    m_retainedHatchLineTypes = std::make_unique<HQ1DHatchLineTypeManager>(*m_device, kRetainedHatchPatternRows);
}

void HQRendererSet::CreateRenderers() {
    // Kept outside `m_renderers` and `m_list`, so the loops over the list pass it by and the
    // destructor has to release it separately.
    m_defaultRenderer = Create<HQDefaultRenderer>(*this);
    m_defaultRenderer->CreateResources(*m_table);

    for (const FamilySetup& setup : kFamilies) {
        std::unique_ptr<HQRenderer>& renderer = m_renderers[static_cast<size_t>(setup.family)];
        if (Reaches(m_level, setup.lowestLevel))
            renderer = setup.create(*this);
        // Tested apart from the level, since a slot can be empty for two reasons: the level is too
        // low, or `create` answered null.
        if (renderer) {
            // For the Unique and Transparency families the mask is empty, which keeps them out of
            // every flush that selects renderers by type.
            renderer->JoinSet(*this, TypeMaskOf(setup.family));
            setup.registerResources(*renderer, *m_table);
        }
    }
    // The list follows the enumeration, not `kFamilies`, because the slots are indexed by family.
    // Drawing order comes from neither but from `Submit`.
    for (const auto& renderer : m_renderers) {
        if (renderer)
            m_list.push_back(renderer.get());
    }
}

void HQRendererSet::FinishSetup() {
    // Opened before `UpdateAll`, so that the library is there when the table builds the pipelines.
    m_device->OpenPipelineLibrary();
    // Runs once all renderers have registered, and before the streams and passes that are set up
    // against the table.
    m_table->UpdateAll();

    for (HQRenderer* renderer : m_list) {
        renderer->CreateStreams(*m_table);
        renderer->CreateStages();
        renderer->ResetPasses(*m_table);
    }
}

HQRendererSet::~HQRendererSet() {
    // Waits for the GPU first, so that no submitted work still uses what is released below.
    m_device->Finish();

    m_defaultRenderer->ReleaseResources();
    // Empties `m_list` while the loop walks the old pointers, so the list never holds dangling
    // ones. The renderers themselves live until the slots are cleared after the loop.
    for (HQRenderer* renderer : std::exchange(m_list, {}))
        renderer->ReleaseResources();
    m_renderers = {};
    if (m_transparencyManager)
        m_transparencyManager->ReleaseAll();

    // The table goes last: its shutdown lets the device free what it kept for the resources released before.
    m_stencilTarget = nullptr;
    m_lineTypes = nullptr;
    m_hatchLineTypes = nullptr;
    m_retainedHatchLineTypes = nullptr;
    m_effectGenerator = nullptr;
    m_table = nullptr;
}

}  // namespace Brivant::Graphics::HQ2D
