// The tables of the five retained renderers. The programs are those of the immediate renderers of each family, whose
// retained branches "gRetainMode" selects.
#include "retained/rm_renderer.h"

namespace Brivant::Graphics::HQ2D {

using enum Engine::BGPixelFormat;

namespace {

// Both stages of four arc kinds use this shape: the dashes and the line types of circles and of
// ellipses. Any change reaches all of them at once, so their vertex programs must agree with it.
constexpr HQPassShape kArcBody{Engine::BGTopology::TriangleStrip, 32};
// The shape of the two caps kinds, solid and line-typed. A caps kind has its own pass and lists
// because its shape differs from that of the body.
constexpr HQPassShape kArcCaps{Engine::BGTopology::TriangleStrip, 10};

// Builds the `recordSlots` mask of a pass kind from positions in the family's record table.
// Polyline records 1, 2 and 3 give 2 | 4 | 8 = 14. An empty list gives 0, which binds no record
// texture.
constexpr uint32_t Bits(std::initializer_list<uint32_t> records) {
    uint32_t bits = 0;
    // A position must stay below 32 for the shift to be defined; `kMaxRMRecordTextures` keeps real
    // ones below 5. Repeating a position changes nothing, because the bits are combined with OR.
    for (const uint32_t record : records)
        bits |= 1u << record;
    return bits;
}

/// A list texture, its slot named after it.
constexpr HQSlotDesc List(std::wstring_view entry, std::wstring_view variable) {
    // The entry name goes in twice, once for the slot and once for the texture behind it. The
    // shader variable stands apart, so several kinds can feed different textures to the same
    // variable of a shared program.
    return {entry, variable, entry};
}

// ---- Polylines ----

namespace Line {

using Kind = HQRMPolylineRenderer::Kind;
using Record = HQRMPolylineRenderer::Record;

// The rows must keep the order of `Record`: bit r of a mask and element r of `RMDrawSet::records`
// both mean row r. Five rows fill `kMaxRMRecordTextures`, so a sixth needs a larger limit. One
// unit of capacity costs 12 + 8 + 16 + 8 + 16 = 60 bytes, so a bucket that makes all five at the
// default capacity of 32768 takes 1,966,080 bytes.
constexpr HQRMRecordTextureDesc kRecords[] = {
    {L"RMSingleSegmentVertexTex", L"gSingleSegmentTex", R32G32B32Float},
    {L"RMLineVertexTex", L"gVertexTex", R32G32Float},
    {L"RMLinePrimTex", L"gLineTex", R32G32B32A32Float},
    {L"RMLineSegTex", L"gLineSegTex", R32G32Uint},
    {L"RMLinePatternPropTex", L"gPatternPropTex", R32G32B32A32Float},
};
// Bit 0 alone. Segment kinds read their records from a single texture and need none of the
// polyline ones.
constexpr uint32_t kSegmentRecords = Bits({Record::SingleSegmentRecords});
// Bits 1 to 3, which is 14. The pattern rows are left out even for the line-typed kinds, since
// those get them through `kPatternSlots`.
constexpr uint32_t kLineRecords = Bits({Record::Vertices, Record::Styles, Record::Segments});
// Bound only for kinds marked `patterned`. The first slot names a record texture of the bucket,
// the second a texture that belongs to no bucket, so the two reach the pass from different owners.
constexpr HQSlotDesc kPatternSlots[] = {
    {L"RMLinePatternPropTex", L"gPatternPropTex", L"RMLinePatternPropTex"},
    {L"LinePatternTex", L"gPatternTex", L"LinePatternTex"},
};
// This name is absent from `kRecords`, so buckets neither make nor fill it. The arcs name the same
// entry.
constexpr std::wstring_view kExternal[] = {L"LinePatternTex"};

// For the segment lists: 32768 units give 16384 entries, enough when each record takes two texels.
// An odd capacity rounds down, so 5 units give 2 entries.
constexpr HQRMEntryCount kHalf{1, 2};
// One entry for each unit of capacity, so a list can name each texel of a record texture once.
constexpr HQRMEntryCount kWhole{1, 1};
// For wide lines: 32768 units give 98304 entries, three times the texels of the segment texture,
// so a segment can be listed up to three times. At the largest capacity, 65536, this is 196608,
// and the product in `Of` still fits in 32 bits.
constexpr HQRMEntryCount kTriple{3, 1};

/// Effects and programs named after a stem, as the immediate polyline renderer names them.
#define VX_LINE_EFFECTS(stem)                                 \
    {HQRMEffectNames{stem L"Effect", stem L"VS", stem L"PS"}, \
     HQRMEffectNames{stem L"Effect_OIT", stem L"VS_OIT", stem L"PS_OIT"}}

// A kind's value is its index here, because `PassName` and the lists look rows up by kind; a row
// out of place would draw with another kind's names and lists. The nine rows fill
// `kMaxRMPassKinds`. The opaque kinds share effects and shader variables with their plain partners
// but have their own passes, pipeline states and lists. Names can't be derived from the kind:
// `SingleSegment` takes its effects from the stem LineSegment, and `SingleLine` keeps its entries
// in RMLineIndexTex.
constexpr HQRMPassKindDesc kKinds[] = {
    {Kind::BasicSegment,
     {L"RMBasicSegmentNativePass", L"RMBasicSegmentOITPass"},
     {L"RWBasicSegmentPipelineState", L"RWBasicSegmentOITPipelineState"},
     VX_LINE_EFFECTS(L"BasicSegment"),
     List(L"RMBasicSegmentIndexTex", L"gSegmentIndexTex"),
     List(L"RMBasicSegmentDrawOrderZTex", L"gSegmentDrawOrderZTex"),
     kHalf,
     kLinePerRecord,
     kSegmentRecords},
    {Kind::BasicSegmentOpaque,
     {L"RMBasicSegmentOpaqueNativePass", L"RMBasicSegmentOpaqueOITPass"},
     {L"RWBasicSegmentOpaquePipelineState", L"RWBasicSegmentOpaqueOITPipelineState"},
     VX_LINE_EFFECTS(L"BasicSegment"),
     List(L"RMBasicSegmentOpaqueIndexTex", L"gSegmentIndexTex"),
     List(L"RMBasicSegmentOpaqueDrawOrderZTex", L"gSegmentDrawOrderZTex"),
     kHalf,
     kLinePerRecord,
     kSegmentRecords},
    {Kind::SingleSegment,
     {L"RMSingleSegmentNativePass", L"RMSingleSegmentOITPass"},
     {L"RWLineSegmentPipelineState", L"RWLineSegmentOITPipelineState"},
     VX_LINE_EFFECTS(L"LineSegment"),
     List(L"RMSingleSegmentIndexTex", L"gSegmentIndexTex"),
     List(L"RMSingleSegmentDrawOrderZTex", L"gSegmentDrawOrderZTex"),
     kHalf,
     kQuadPerRecord,
     kSegmentRecords},
    {Kind::BasicLine,
     {L"RMBasicLineNativePass", L"RMBasicLineOITPass"},
     {L"RWBasicLinePipelineState", L"RWBasicLineOITPipelineState"},
     VX_LINE_EFFECTS(L"BasicLine"),
     List(L"RMBasicLineIndexTex", L"gBasicLineIndexTex"),
     List(L"RMBasicLineDrawOrderZTex", L"gBasicLineDrawOrderZTex"),
     kWhole,
     kLinePerRecord,
     kLineRecords},
    {Kind::BasicLineOpaque,
     {L"RMBasicLineOpaqueNativePass", L"RMBasicLineOpaqueOITPass"},
     {L"RWBasicLineOpaquePipelineState", L"RWBasicLineOpaqueOITPipelineState"},
     VX_LINE_EFFECTS(L"BasicLine"),
     List(L"RMBasicLineOpaqueIndexTex", L"gBasicLineIndexTex"),
     List(L"RMBasicLineOpaqueDrawOrderZTex", L"gBasicLineDrawOrderZTex"),
     kWhole,
     kLinePerRecord,
     kLineRecords},
    {Kind::SingleLine,
     {L"RMSingleLineNativePass", L"RMSingleLineOITPass"},
     {L"RWSingleLinePipelineState", L"RWSingleLineOITPipelineState"},
     VX_LINE_EFFECTS(L"SingleLine"),
     List(L"RMLineIndexTex", L"gLineIndexTex"),
     List(L"RMLineDrawOrderZTex", L"gLineDrawOrderZTex"),
     kWhole,
     kQuadPerRecord,
     kLineRecords},
    {Kind::WideLine,
     {L"RMWideLineNativePass", L"RMWideLineOITPass"},
     {L"RWWideLinePipelineState", L"RWWideLineOITPipelineState"},
     VX_LINE_EFFECTS(L"WideLine"),
     List(L"RMWideLineIndexTex", L"gWideLineIndexTex"),
     List(L"RMWideLineDrawOrderZTex", L"gWideLineDrawOrderZTex"),
     kTriple,
     kQuadPerRecord,
     kLineRecords},
    {Kind::LineType,
     {L"RMLineTypeNativePass", L"RMLineTypeOITPass"},
     {L"RWLineTypePipelineState", L"RWLineTypeOITPipelineState"},
     VX_LINE_EFFECTS(L"LineType"),
     List(L"RMLineTypeIndexTex", L"gLineTypeIndexTex"),
     List(L"RMLineTypeDrawOrderZTex", L"gLineTypeDrawOrderZTex"),
     kWhole,
     kQuadPerRecord,
     kLineRecords,
     true},
    {Kind::WideLineType,
     {L"RMWideLineTypeNativePass", L"RMWideLineTypeOITPass"},
     {L"RWWideLineTypePipelineState", L"RWWideLineTypeOITPipelineState"},
     VX_LINE_EFFECTS(L"WideLineType"),
     List(L"RMWideLineTypeIndexTex", L"gWideLineTypeIndexTex"),
     List(L"RMWideLineTypeDrawOrderZTex", L"gWideLineTypeDrawOrderZTex"),
     kTriple,
     kQuadPerRecord,
     kLineRecords,
     true},
};

// The values are row numbers of `kKinds`, and each of the nine kinds appears once. These passes
// draw straight into the screen target, so moving a kind can change what shows where lines of
// different kinds overlap.
constexpr uint32_t kNativeOrder[] = {Kind::WideLine,           Kind::WideLineType, Kind::SingleLine,
                                     Kind::BasicLineOpaque,    Kind::BasicLine,    Kind::SingleSegment,
                                     Kind::BasicSegmentOpaque, Kind::BasicSegment, Kind::LineType};
// The same nine kinds in another order, so a kind's position in one stage says nothing about its
// position in the other. Code that needs a pass must go by kind or name.
constexpr uint32_t kOITOrder[] = {Kind::BasicSegmentOpaque, Kind::BasicSegment,    Kind::SingleSegment,
                                  Kind::BasicLine,          Kind::BasicLineOpaque, Kind::SingleLine,
                                  Kind::WideLine,           Kind::LineType,        Kind::WideLineType};

// The renderer keeps a reference to this table, and the table holds spans over the arrays above,
// so all of them must live as long as the renderer; constants at namespace scope do. The
// sequential indices copy the descriptor of a list with `kWhole` entries: one with `kHalf` entries
// would be too short to number every record up to the capacity.
constexpr HQRMRendererDesc kRenderer{.capacitySetting = L"MAXRMLINEVERTEXCOUNT",
                                     .defaultCapacity = 32768,
                                     .records = kRecords,
                                     .patternSlots = kPatternSlots,
                                     .externalTextures = kExternal,
                                     .kinds = kKinds,
                                     .stage = {L"RMLineNativeStage", L"RMLineOITStage"},
                                     .stageOrder = {kNativeOrder, kOITOrder},
                                     .sequentialIndices = L"RMLineIndexTex",
                                     .lastOpaquePass = {}};

}  // namespace Line

// ---- Hatch lines ----

namespace Hatch {

using Kind = HQRMHatchLineRenderer::Kind;
using Record = HQRMHatchLineRenderer::Record;

// The polyline layout without the single segments, so each position is one lower: vertices are
// record 0 here and record 1 there. Masks and record numbers must not be carried from one family
// to the other. One unit costs 8 + 16 + 8 + 16 = 48 bytes, or 1.5 MiB at the default capacity for
// a bucket that makes all four.
constexpr HQRMRecordTextureDesc kRecords[] = {
    {L"RMHatchLineVertexTex", L"gHatchVertexTex", R32G32Float},
    {L"RMHatchLinePrimTex", L"gHatchLineTex", R32G32B32A32Float},
    {L"RMHatchLineSegTex", L"gHatchLineSegTex", R32G32Uint},
    {L"RMHatchLinePatternPropTex", L"gHatchPatternPropTex", R32G32B32A32Float},
};
// Bits 0 to 2, which is 7. As with the polylines, the pattern rows come in through the pattern
// slots.
constexpr uint32_t kLineRecords = Bits({Record::Vertices, Record::Styles, Record::Segments});
// Hatches have a pattern texture of their own instead of the LinePatternTex that polylines and
// arcs use, so a row number is meaningful only within its own family.
constexpr HQSlotDesc kPatternSlots[] = {
    {L"RMHatchLinePatternPropTex", L"gHatchPatternPropTex", L"RMHatchLinePatternPropTex"},
    {L"RMHatchLinePatternTex", L"gHatchPatternTex", L"RMHatchLinePatternTex"},
};
// Must name the same entry as the second pattern slot, or that slot would refer to a texture that
// no one in this table announces.
constexpr std::wstring_view kExternal[] = {L"RMHatchLinePatternTex"};

// Rows follow `Kind`, and all three are patterned. Their empty entry counts mean the default of
// 1/1, so each list has as many entries as the capacity. The effect macro comes from the polyline
// section, since macros ignore namespaces; that is why it is undefined only after this table. The
// caps kind puts its words in a different order in its effects (HatchCapsLineType) and its lists
// (HatchLineTypeCaps), and both spellings are needed as they stand.
constexpr HQRMPassKindDesc kKinds[] = {
    {Kind::HatchLineType,
     {L"RMHatchLineTypeNativePass", L"RMHatchLineTypeOITPass"},
     {L"RMHatchLineTypePipelineState", L"RMHatchLineTypeOITPipelineState"},
     VX_LINE_EFFECTS(L"HatchLineType"),
     List(L"RMHatchLineTypeIndexTex", L"gHatchLineTypeIndexTex"),
     List(L"RMHatchLineTypeDrawOrderZTex", L"gHatchLineTypeDrawOrderZTex"),
     {},
     kQuadPerRecord,
     kLineRecords,
     true},
    {Kind::HatchWideLineType,
     {L"RMHatchWideLineTypeNativePass", L"RMHatchWideLineTypeOITPass"},
     {L"RMHatchWideLineTypePipelineState", L"RMHatchWideLineTypeOITPipelineState"},
     VX_LINE_EFFECTS(L"HatchWideLineType"),
     List(L"RMHatchWideLineTypeIndexTex", L"gHatchWideLineTypeIndexTex"),
     List(L"RMHatchWideLineTypeDrawOrderZTex", L"gHatchWideLineTypeDrawOrderZTex"),
     {},
     kQuadPerRecord,
     kLineRecords,
     true},
    {Kind::HatchCapsLineType,
     {L"RMHatchCapsLineTypeNativePass", L"RMHatchCapsLineTypeOITPass"},
     {L"RMHatchCapsLineTypePipelineState", L"RMHatchCapsLineTypeOITPipelineState"},
     VX_LINE_EFFECTS(L"HatchCapsLineType"),
     List(L"RMHatchLineTypeCapsIndexTex", L"gHatchLineTypeCapsIndexTex"),
     List(L"RMHatchLineTypeCapsDrawOrderZTex", L"gHatchLineTypeCapsDrawOrderZTex"),
     {},
     kQuadPerRecord,
     kLineRecords,
     true},
};
// Serves both stages. Here position and kind value coincide, which doesn't hold for the polylines.
constexpr uint32_t kOrder[] = {Kind::HatchLineType, Kind::HatchWideLineType, Kind::HatchCapsLineType};

// The capacity setting is the one the polylines read, so changing it resizes the textures of both
// families.
constexpr HQRMRendererDesc kRenderer{.capacitySetting = L"MAXRMLINEVERTEXCOUNT",
                                     .defaultCapacity = 32768,
                                     .records = kRecords,
                                     .patternSlots = kPatternSlots,
                                     .externalTextures = kExternal,
                                     .kinds = kKinds,
                                     .stage = {L"RMHatchLineNativeStage", L"RMHatchLineOITStage"},
                                     .stageOrder = {kOrder, kOrder},
                                     .sequentialIndices = L"RMHatchLineTypeIndexTex",
                                     .lastOpaquePass = {}};

#undef VX_LINE_EFFECTS

}  // namespace Hatch

// ---- Dots ----

namespace Dot {

using Kind = HQRMPointRenderer::Kind;

// One texel of three floats is a whole dot, so record e is texel e and the capacity is the number
// of dots. At the default capacity the texture takes 32768 x 12 = 393216 bytes.
constexpr HQRMRecordTextureDesc kRecords[] = {{L"RMPointVertexTex", L"gRMDotTex", R32G32B32Float}};
// Indexed by stage: native first, then transparency. Both rows of the table below take these
// names, and both give the same program column.
constexpr std::array<HQRMEffectNames, 2> kEffects = {
    HQRMEffectNames{L"SinglePointEffect_Native", L"SinglePointOpaqueVS", L"SinglePointOpaquePS"},
    HQRMEffectNames{L"SinglePointEffect_OIT", L"SinglePointOpaqueVS_OIT", L"SinglePointOpaquePS_OIT"}};
// Both kinds name this entry, so `Indices` leads to one texture for either kind. A bucket selects
// a pass by giving a list for that kind in its `RMDrawSet`.
constexpr HQSlotDesc kIndices = List(L"RMPointIndexTex", L"gDotIndexTex");
// Shared in the same way as the indices. Texel i must hold the depth of the dot that index texel i
// names, so the two lists have to be filled in step.
constexpr HQSlotDesc kDrawOrder = List(L"RMPointDrawOrderZTex", L"gDotDrawOrderZTex");

// One effect for both kinds: they differ only in their opaque constant.
constexpr HQRMPassKindDesc kKinds[] = {
    {Kind::Opaque,
     {L"RMPointOpaquePass", L"RMPointOpaquePass"},
     {L"RMPointOpaquePipelineState", L"RMPointOpaqueOITPipelineState"},
     kEffects,
     kIndices,
     kDrawOrder,
     {},
     kPointPerRecord,
     1},
    {Kind::Opaque,
     {L"RMPointTransPass", L"RMPointTransPass"},
     {L"RMPointTransPipelineState", L"RMPointTransOITPipelineState"},
     kEffects,
     kIndices,
     kDrawOrder,
     {},
     kPointPerRecord,
     1},
};
// `Transparent` is 1 and picks the second row, whose passes and pipeline states differ from the
// first. Opaque has to stay in front, because the opaque constant depends on the position.
constexpr uint32_t kOrder[] = {Kind::Opaque, Kind::Transparent};

// `lastOpaquePass` is a position in the stage, not a kind. `Kind::Opaque` works because it is 0
// and stands first in `kOrder`: pass 0 gets a true "gOpaque" and pass 1 a false one.
constexpr HQRMRendererDesc kRenderer{.capacitySetting = L"MAXRMPOINTVERTEXCOUNT",
                                     .defaultCapacity = 32768,
                                     .records = kRecords,
                                     .patternSlots = {},
                                     .externalTextures = {},
                                     .kinds = kKinds,
                                     .stage = {L"RMPointNativeStage", L"RMPointOITStage"},
                                     .stageOrder = {kOrder, kOrder},
                                     .sequentialIndices = L"RMPointIndexTex",
                                     .lastOpaquePass = Kind::Opaque};

}  // namespace Dot

// ---- Arcs ----

namespace Arc {

using Kind = HQRMEllipticalArcRenderer::Kind;
using Record = HQRMEllipticalArcRenderer::Record;

// An arc takes three texels, so arc e lies in texels 3e to 3e + 2: arc 5 is in texels 15, 16 and
// 17. The default capacity of 16384 arcs makes 49152 texels. Pattern rows have one texel for each
// unit. The variable gPatternPropTex also occurs in the polyline table, but the entry behind it is
// a separate one.
constexpr HQRMRecordTextureDesc kRecords[] = {
    {L"RMEllipticalArcPrimTex", L"gPTex", R32G32B32A32Float, 3},
    {L"RMArcLinePatternPropTex", L"gPatternPropTex", R32G32B32A32Float},
};
// Bit 0: solid arcs read nothing but their own records.
constexpr uint32_t kSolid = Bits({Record::Arcs});
// Bits 0 and 1, which is 3. Unlike the polylines and hatches, this family binds its pattern rows
// as a record texture, so a line-typed kind needs this mask as well as its `patterned` flag.
constexpr uint32_t kPatterned = Bits({Record::Arcs, Record::PatternRows});
// Holds only the shared pattern texture, as the pattern rows are already covered by `kPatterned`.
constexpr HQSlotDesc kPatternSlots[] = {{L"LinePatternTex", L"gPatternTex", L"LinePatternTex"}};
// Filled outside the buckets, as for the polylines.
constexpr std::wstring_view kExternal[] = {L"LinePatternTex"};

// Differs from the polyline macro in that the native names carry a suffix too: the stem CircleDash
// gives CircleDashVS_Native and CircleDashVS_OIT. The stem must be a string literal, because the
// names are joined by literal concatenation.
#define VX_ARC_EFFECTS(stem)                                                       \
    {HQRMEffectNames{stem L"Effect_Native", stem L"VS_Native", stem L"PS_Native"}, \
     HQRMEffectNames{stem L"Effect_OIT", stem L"VS_OIT", stem L"PS_OIT"}}

// Rows follow `Kind`. Each pass name is used in both stages, so it identifies a pass only together
// with its stage, while pipeline states and effects have different names in the two. Body and caps
// of an arc are separate kinds with separate lists, so an arc that needs both must be entered in
// both. The last three rows are patterned and pair the flag with the `kPatterned` mask.
constexpr HQRMPassKindDesc kKinds[] = {
    {Kind::EllipticalArcDash,
     {L"RMEllipticalArcDashPass", L"RMEllipticalArcDashPass"},
     {L"RMEllipticalArcDashPipelineState", L"RMEllipticalArcDashOITPipelineState"},
     VX_ARC_EFFECTS(L"EllipseDash"),
     List(L"RMEllipticalArcDashIndexTex", L"gEllipseIndexTex"),
     List(L"RMEllipticalArcDashDrawOrderZTex", L"gEllipticalArcDashDrawOrderZTex"),
     {},
     kArcBody,
     kSolid},
    {Kind::CircleArcDash,
     {L"RMCircleArcDashPass", L"RMCircleArcDashPass"},
     {L"RMCircleArcDashPipelineState", L"RMCircleArcDashOITPipelineState"},
     VX_ARC_EFFECTS(L"CircleDash"),
     List(L"RMCircleArcDashIndexTex", L"gCircleIndexTex"),
     List(L"RMCircleArcDashDrawOrderZTex", L"gCircleArcDashDrawOrderZTex"),
     {},
     kArcBody,
     kSolid},
    {Kind::EllipticalArcCaps,
     {L"RMEllipticalArcCapsPass", L"RMEllipticalArcCapsPass"},
     {L"RMEllipticalArcCapsPipelineState", L"RMEllipticalArcCapsOITPipelineState"},
     VX_ARC_EFFECTS(L"EllipseCaps"),
     List(L"RMEllipticalArcCapsIndexTex", L"gCapsIndexTex"),
     List(L"RMEllipticalArcCapsDrawOrderZTex", L"gEllipticalArcCapsDrawOrderZTex"),
     {},
     kArcCaps,
     kSolid},
    {Kind::CircleLineType,
     {L"RMCircleLineTypePass", L"RMCircleLineTypePass"},
     {L"RMCircleLineTypePipelineState", L"RMCircleLineTypeOITPipelineState"},
     VX_ARC_EFFECTS(L"CircleLineType"),
     List(L"RMCircleLineTypeIndexTex", L"gCircleLineTypeIndexTex"),
     List(L"RMCircleLineTypeDrawOrderZTex", L"gCircleLineTypeDrawOrderZTex"),
     {},
     kArcBody,
     kPatterned,
     true},
    {Kind::CircleLineTypeCaps,
     {L"RMCircleLineTypeCapsPass", L"RMCircleLineTypeCapsPass"},
     {L"RMCircleLineTypeCapsPipelineState", L"RMCircleLineTypeCapsOITPipelineState"},
     VX_ARC_EFFECTS(L"CircleLineTypeCaps"),
     List(L"RMCircleLineTypeCapsIndexTex", L"gCircleLineTypeCapsIndexTex"),
     List(L"RMCircleLineTypeCapsDrawOrderZTex", L"gCircleLineTypeCapsDrawOrderZTex"),
     {},
     kArcCaps,
     kPatterned,
     true},
    // The program reads its depths under the name of the elliptical dashes.
    {Kind::EllipseLineType,
     {L"RMEllipseLineTypePass", L"RMEllipseLineTypePass"},
     {L"RMEllipseLineTypePipelineState", L"RMEllipseLineTypeOITPipelineState"},
     VX_ARC_EFFECTS(L"EllipseLineType"),
     List(L"RMEllipseLineTypeIndexTex", L"gEllipseLineTypeIndexTex"),
     List(L"RMEllipseLineTypeDrawOrderZTex", L"gEllipticalArcLineTypeDashDrawOrderZTex"),
     {},
     kArcBody,
     kPatterned,
     true},
};
// Used for both stages, and equal to the order of the rows. Solid arcs run before line-typed ones.
constexpr uint32_t kOrder[] = {Kind::EllipticalArcDash, Kind::CircleArcDash,      Kind::EllipticalArcCaps,
                               Kind::CircleLineType,    Kind::CircleLineTypeCaps, Kind::EllipseLineType};

#undef VX_ARC_EFFECTS

// The capacity counts arcs, not texels: 16384 units give lists of 16384 entries beside an arc
// texture three times as long. A bucket that makes both record textures needs (3 + 1) x 16 = 64
// bytes for each unit, 1 MiB at the default.
constexpr HQRMRendererDesc kRenderer{.capacitySetting = L"MAXRMELLIPTICARCCOUNT",
                                     .defaultCapacity = 16384,
                                     .records = kRecords,
                                     .patternSlots = kPatternSlots,
                                     .externalTextures = kExternal,
                                     .kinds = kKinds,
                                     .stage = {L"RMEllipticalArcNativeStage", L"RMEllipticalArcOITStage"},
                                     .stageOrder = {kOrder, kOrder},
                                     .sequentialIndices = L"RMEllipticalArcDashIndexTex",
                                     .lastOpaquePass = {}};

}  // namespace Arc

// ---- Triangles ----

namespace Triangle {

using Kind = HQRMTriangleRenderer::Kind;
using Record = HQRMTriangleRenderer::Record;

// A flat triangle takes two texels and a Gouraud triangle three. Triangle 4 is thus in texels 8
// and 9 of the first texture, or in texels 12 to 14 of the second. Each texture is sized for a
// full capacity of its own sort, so neither takes room from the other.
constexpr HQRMRecordTextureDesc kRecords[] = {
    {L"RMTriangleListVertexTex", L"gSimpleTriListVertexTex", R32G32B32A32Float, 2},
    {L"RMGouraudTriangleListVertexTex", L"gGouraudTriListVertexTex", R32G32B32A32Float, 3},
};
// Bits 0 and 1, which is 3. Every triangle kind binds both textures, whichever of the two sorts it
// draws.
constexpr uint32_t kBoth = Bits({Record::Flat, Record::Gouraud});
// Flat and Gouraud kinds name the same texture here and differ only in the shader variable. All
// four kinds therefore share one index texture, with an entry for each unit of capacity.
constexpr HQSlotDesc kFlatIndices = List(L"RMTriangleIndexTex", L"gSimpleTriListIndexTex");
// The depths are shared by the four kinds just as the indices are, so a depth always belongs to
// the index at the same texel.
constexpr HQSlotDesc kFlatDrawOrder = List(L"RMTriangleDrawOrderZTex", L"gTriListDrawOrderZTex");
// The same entry as `kFlatIndices` under the variable that the Gouraud programs read. An index
// written for a Gouraud pass counts in triangles of three texels, so it can't stand in for a flat
// one.
constexpr HQSlotDesc kGouraudIndices = List(L"RMTriangleIndexTex", L"gGouraudTriListIndexTex");
// Repeats the entry of `kFlatDrawOrder` for the Gouraud variable.
constexpr HQSlotDesc kGouraudDrawOrder = List(L"RMTriangleDrawOrderZTex", L"gGouraudTriListDrawOrderZTex");

/// The columns of the program table.
enum Programs : uint32_t { Flat = 0, Gouraud = 2, FlatTransparent = 4, GouraudTransparent = 6 };

// The suffix comes after the stage, not after the stem: TriangleList with _Transparent gives
// TriangleListVS_OIT_Transparent. Both arguments must be string literals.
#define VX_TRIANGLE_EFFECTS(stem, suffix)                                                                  \
    {                                                                                                      \
        HQRMEffectNames{stem L"Effect_Native" suffix, stem L"VS_Native" suffix, stem L"PS_Native" suffix}, \
            HQRMEffectNames {                                                                              \
            stem L"Effect_OIT" suffix, stem L"VS_OIT" suffix, stem L"PS_OIT" suffix                        \
        }                                                                                                  \
    }

// Two numberings meet here. The position of a row is its `Kind`, 0 to 3, and its first field is a
// column of the program table, 0, 2, 4 or 6. `FlatTransparent` is row 2 but column 4, so using one
// number for the other picks the wrong programs. Opaque and transparent rows of a sort share their
// lists and shape and differ in programs, passes and pipeline states.
constexpr HQRMPassKindDesc kKinds[] = {
    {Programs::Flat,
     {L"RMTriangleListOpaquePass", L"RMTriangleListOpaquePass"},
     {L"RMTriangleListOpaquePipelineState", L"RMTriangleListOpaqueOITPipelineState"},
     VX_TRIANGLE_EFFECTS(L"TriangleList", L""),
     kFlatIndices,
     kFlatDrawOrder,
     {},
     kTrianglePerRecord,
     kBoth},
    {Programs::Gouraud,
     {L"RMGouraudTriangleListOpaquePass", L"RMGouraudTriangleListOpaquePass"},
     {L"RMGouraudTriangleListOpaquePipelineState", L"RMGouraudTriangleListOpaqueOITPipelineState"},
     VX_TRIANGLE_EFFECTS(L"GouraudTriangleList", L""),
     kGouraudIndices,
     kGouraudDrawOrder,
     {},
     kTrianglePerRecord,
     kBoth},
    {Programs::FlatTransparent,
     {L"RMTriangleListTransPass", L"RMTriangleListTransPass"},
     {L"RMTriangleListTransPipelineState", L"RMTriangleListTransOITPipelineState"},
     VX_TRIANGLE_EFFECTS(L"TriangleList", L"_Transparent"),
     kFlatIndices,
     kFlatDrawOrder,
     {},
     kTrianglePerRecord,
     kBoth},
    {Programs::GouraudTransparent,
     {L"RMGouraudTriangleListTransPass", L"RMGouraudTriangleListTransPass"},
     {L"RMGouraudTriangleListTransPipelineState", L"RMGouraudTriangleListTransOITPipelineState"},
     VX_TRIANGLE_EFFECTS(L"GouraudTriangleList", L"_Transparent"),
     kGouraudIndices,
     kGouraudDrawOrder,
     {},
     kTrianglePerRecord,
     kBoth},
};
// Both opaque kinds must come before both transparent ones, because the renderer marks passes as
// opaque up to a position in this list.
constexpr uint32_t kOrder[] = {Kind::FlatOpaque, Kind::GouraudOpaque, Kind::FlatTransparent, Kind::GouraudTransparent};

#undef VX_TRIANGLE_EFFECTS

// The capacity counts triangles, whatever the setting's name says: each unit has one list entry,
// and each entry draws one triangle. The default of 16384 gives 32768 flat texels and 49152
// Gouraud texels. `GouraudOpaque` is 1 and stands at position 1, so passes 0 and 1 get a true
// "gOpaque" and passes 2 and 3 a false one.
constexpr HQRMRendererDesc kRenderer{.capacitySetting = L"MAXRMTriangleVERTEXCOUNT",
                                     .defaultCapacity = 16384,
                                     .records = kRecords,
                                     .patternSlots = {},
                                     .externalTextures = {},
                                     .kinds = kKinds,
                                     .stage = {L"RMTriangleNativeStage", L"RMTriangleOITStage"},
                                     .stageOrder = {kOrder, kOrder},
                                     .sequentialIndices = L"RMTriangleIndexTex",
                                     .lastOpaquePass = Kind::GouraudOpaque};

}  // namespace Triangle

}  // namespace

// The constructors add no state and only choose a table. The base class keeps a reference to it,
// so a temporary description must never be passed here.
HQRMPolylineRenderer::HQRMPolylineRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQRMRenderer(device, context, Line::kRenderer) {}

// The `Kind` and `Record` values of a renderer fit only the table it is built with, so the pair
// has to be changed together.
HQRMHatchLineRenderer::HQRMHatchLineRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQRMRenderer(device, context, Hatch::kRenderer) {}

// Shares all drawing code with the other families; the missing pattern slots and external textures
// are simply empty spans.
HQRMPointRenderer::HQRMPointRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQRMRenderer(device, context, Dot::kRenderer) {}

// With this table a capacity of n means n arcs, while the arc texture has 3n texels.
HQRMEllipticalArcRenderer::HQRMEllipticalArcRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQRMRenderer(device, context, Arc::kRenderer) {}

// Callers choose among four kinds but write to one shared pair of lists.
HQRMTriangleRenderer::HQRMTriangleRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQRMRenderer(device, context, Triangle::kRenderer) {}

}  // namespace Brivant::Graphics::HQ2D
