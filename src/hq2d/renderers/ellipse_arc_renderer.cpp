/*
 * Turns circle and ellipse arcs into records and draws them through the passes described by the
 * constant tables below. An arc enters at `WriteTo`, which builds its record and hands it to
 * `Write`. That stores the record once and lists its number in the index stream of a body kind
 * and, where it has caps, also in that of a caps kind. Glowing arcs use a parallel set of index
 * streams over the same records. The number also finds the arc's pattern properties, so the record
 * and property streams must grow together.
 */
#include "hq2d/renderers/ellipse_arc_renderer.h"

#include <pal/resources.h>

#include "base/module_instance.h"
#include "hq2d/record_writers.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

// The stream of arc records is declared as texels of four floats, `kArcTexels` to a record. A
// record of another size would shift where the programs find every arc after the first.
static_assert(sizeof(HQArcRecord) == Shaders::kArcTexels * 4 * sizeof(float));

constexpr HQSlotDesc kRecords{L"PrimTex", L"gPTex", L"EllipseArcPrimTex"};
constexpr HQSlotDesc kPatternProperties{L"LineTypeSegTex", L"gPatternPropTex", L"ArcLine_PatternPropTex"};
constexpr HQSlotDesc kPatternRows{L"LinePatternTex", L"gPatternTex", L"LinePatternTex"};
constexpr HQSlotDesc kDistanceTable{L"EllipseDistTex", L"gEllipseDistTex", L"EllipseDistTex"};

constexpr HQSlotDesc kSolidSlots[] = {kRecords, kDistanceTable};
constexpr HQSlotDesc kPatternedSlots[] = {kRecords, kPatternProperties, kPatternRows, kDistanceTable};

struct ArcKindDesc {
    HQArcKind kind;
    std::wstring_view name;
    HQPassShape shape;
    std::span<const HQSlotDesc> slots;
    std::wstring_view indexVariable;
    std::wstring_view indexTexture;
    std::wstring_view glowIndexTexture;
};

constexpr ArcKindDesc kKinds[] = {
    {HQArcKind::EllipseDash, L"EllipseDash", kArcBodyShape, kSolidSlots, L"gEllipseIndexTex", L"EllipseDashIndexTex",
     L"GlowEllipseDashIndexTex"},
    {HQArcKind::CircleDash, L"CircleDash", kArcBodyShape, kSolidSlots, L"gCircleIndexTex", L"CircleDashIndexTex",
     L"GlowCircleDashIndexTex"},
    {HQArcKind::EllipseCaps, L"EllipseCaps", kArcCapsShape, kSolidSlots, L"gCapsIndexTex", L"EllipseCapsIndexTex",
     L"GlowEllipseCapsIndexTex"},
    {HQArcKind::CircleLineType, L"CircleLineType", kArcBodyShape, kPatternedSlots, L"gCircleLineTypeIndexTex",
     L"CircleLineTypeIndexTex", L"GlowCircleLineTypeIndexTex"},
    {HQArcKind::CircleLineTypeCaps, L"CircleLineTypeCaps", kArcCapsShape, kPatternedSlots,
     L"gCircleLineTypeCapsIndexTex", L"CircleLineTypeCapsIndexTex", L"GlowCircleLineTypeCapsIndexTex"},
    {HQArcKind::EllipseLineType, L"EllipseLineType", kArcBodyShape, kPatternedSlots, L"gEllipseLineTypeIndexTex",
     L"EllipseLineTypeIndexTex", L"GlowEllipseLineTypeIndexTex"},
};

/// The plain and the glow passes differ only in their index textures.
constexpr auto PassesOver(std::wstring_view ArcKindDesc::* indexTexture) {
    // Sized from `kKinds`, so a row added there gains both its plain and its glow pass.
    std::array<HQPassDesc, std::size(kKinds)> passes{};
    std::ranges::transform(kKinds, passes.begin(), [=](const ArcKindDesc& kind) {
        return HQPassDesc{.kind = kind.kind,
                          .pass = kind.name,
                          .shape = kind.shape,
                          .counted = {L"EllipseArcIndexTex", kind.indexVariable, kind.*indexTexture},
                          .indexEntries = HQEllipseArcRenderer::kCapacity,
                          .slots = kind.slots};
    });
    return passes;
}

constexpr auto kPasses = PassesOver(&ArcKindDesc::indexTexture);
constexpr auto kGlowPasses = PassesOver(&ArcKindDesc::glowIndexTexture);
// The pattern rows are the one texture of the slots that this renderer neither registers nor
// fills.
constexpr std::wstring_view kExternalTextures[] = {kPatternRows.entry};
constexpr HQFamilyDesc kArcs{
    .stage = L"EllipseArc", .passes = kPasses, .glowPasses = kGlowPasses, .externalTextures = kExternalTextures};

/// The entry reads the module's own copy of the table, which outlives it, so a creation that is tried again is safe.
void RegisterDistanceTable(BGResourceTable& table) {
    // Rows are packed without padding, one float to a column.
    constexpr uint32_t kRowBytes = Shaders::kEllipseTableColumns * sizeof(float);
    const GIName name = HQRenderer::Intern(kDistanceTable.entry);
    if (!table.Register<BGTextureDesc>(name, {.format = BGPixelFormat::R32Float,
                                              .width = Shaders::kEllipseTableColumns,
                                              .height = Shaders::kEllipseTableRows,
                                              .rowPitch = kRowBytes,
                                              .slicePitch = kRowBytes * Shaders::kEllipseTableRows}))
        return;

    // Receives the length in bytes that `SetData` needs. If the resource is not found, the entry
    // stays registered without data.
    size_t size = 0;
    if (const void* lengths =
            Vornhelm::Brivant::PAL::LoadResource(L"ellipseDist", L"VX_IMAGE", L"", size, ModuleInstance()))
        table.Find(name)->SetData(lengths, size);
}

constexpr HQArcKind BodyKind(bool isCircle, bool patterned) {
    if (patterned)
        return isCircle ? HQArcKind::CircleLineType : HQArcKind::EllipseLineType;
    return isCircle ? HQArcKind::CircleDash : HQArcKind::EllipseDash;
}

}  // namespace

HQEllipseArcRenderer::HQEllipseArcRenderer(BGDeviceInterface* device, HQContext* context)
    : HQBaseEllipseArcRenderer(device, context, kArcs),
      m_arcs(AddDataStream<HQArcRecord>(kRecords.entry, BGPixelFormat::R32G32B32A32Float,
                                        kCapacity * Shaders::kArcTexels)),
      m_patternProperties(
          AddDataStream<HQLineTypeSegment>(kPatternProperties.entry, BGPixelFormat::R32G32B32A32Float, kCapacity)) {
    // Goes with `MarkWanted` in `Write`: a batch of solid arcs alone never asks for this stream.
    m_patternProperties.UploadOnlyWhenWanted();
}

void HQEllipseArcRenderer::CreateResources(Table& table) {
    RegisterDistanceTable(table);
    HQFamilyRenderer::CreateResources(table);
}

void HQEllipseArcRenderer::Write(const HQArcRecord& arc, bool isCircle, bool hasCaps,
                                 const HQLineTypeSegment* patternProperties, Table& table) {
    // No other stream takes more than one entry for an arc.
    if (!m_arcs.HasRoom(1))
        Render(table);

    // Taken only after a possible `Render`, since the number must belong to the batch that will
    // draw the arc.
    const uint32_t number = m_arcs.Push(arc);
    const bool patterned = patternProperties != nullptr;
    // A solid arc pushes an empty entry to keep the streams in step. After two solid arcs in a new
    // batch, a patterned third has number 2 in both.
    m_patternProperties.Push(patterned ? *patternProperties : HQLineTypeSegment{});
    if (patterned)
        m_patternProperties.MarkWanted();

    const auto list = [&](HQArcKind kind) { (arc.glowColor != 0 ? GlowIndices(kind) : Indices(kind)).Push(number); };
    // Caps have no kinds of their own for circle and ellipse: a solid circle's go to
    // `EllipseCaps`, a patterned ellipse's to `CircleLineTypeCaps`. A wide solid circular arc is
    // thus listed twice, in `EllipseCaps` and `CircleDash`, under one number.
    if (hasCaps)
        list(patterned ? HQArcKind::CircleLineTypeCaps : HQArcKind::EllipseCaps);
    list(BodyKind(isCircle, patterned));
}

template <class T>
void HQEllipseArc<T>::WriteTo(HQRenderer* renderer, BGResourceTable& table) const {
    // Without a renderer the arc is dropped. The cast below is unchecked, so any other renderer
    // must be an `HQEllipseArcRenderer`.
    if (renderer) {
        // Only a wide arc that is not full gets caps, as a full one has no ends. Null
        // `patternProperties` makes the arc solid.
        static_cast<HQEllipseArcRenderer*>(renderer)->Write(MakeArcRecord(center, radii, style), isCircle,
                                                            style.flags.IsWide() && !style.IsFull(), patternProperties,
                                                            table);
    }
}

// `WriteTo` is defined in this source file, so another coordinate type needs its own instantiation
// here to link.
template struct HQEllipseArc<int>;
template struct HQEllipseArc<float>;

}  // namespace Brivant::Graphics::HQ2D
