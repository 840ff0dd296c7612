/*
 * Declares how triangles, lists and strips, flat, Gouraud or textured, are stored and drawn, and
 * creates the streams that hold them. Each geometry has one `Program`, which the opaque and
 * transparent passes share. Those passes also read the same vertex data and differ in their index
 * stream, so the index stream an entry is written to decides the pass. The constructor must add
 * the streams under the texture names listed in the tables.
 */
#include "hq2d/renderers/triangle_renderer.h"

#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

using Engine::BGPixelFormat;

namespace {

using Kind = HQTrianglePassKind;

// Gives the class constant a short name for the tables, so that the index streams and the data
// streams are sized from one value.
constexpr uint32_t kBatchSize = HQTriangleRenderer::kBatchSize;
// Strip primitives have a size of their own, in texels, that does not follow the batch size.
constexpr uint32_t kPrimitiveTexels = 131072;

constexpr BGPixelFormat kFourWords = BGPixelFormat::R32G32B32A32Float;
// Four 32-bit components of 4 bytes each, the size of one texel in the format above.
constexpr size_t kFourWordBytes = 16;
// These checks tie the C++ records to the texel counts shared with the shaders. A field added on
// one side alone, or padding, would shift every record after the first, so the build stops
// instead.
static_assert(sizeof(HQFlatTriangleRecord) == Shaders::kFlatTriangleTexels * kFourWordBytes);
static_assert(sizeof(HQGouraudTriangleRecord) == Shaders::kGouraudTriangleTexels * kFourWordBytes);
static_assert(sizeof(HQTexturedTriangleRecord) == Shaders::kTexturedTriangleTexels * kFourWordBytes);

// The data textures that each program reads besides its index texture.
constexpr HQSlotDesc kListTextures[] = {
    {L"TriListVertexTex", L"gSimpleTriListVertexTex", L"TriListVertexTex"},
};
// A strip's triangles share vertices, so per-primitive data cannot sit in one self-contained
// record as it does for a list; it has a second texture.
constexpr HQSlotDesc kStripTextures[] = {
    {L"TriStripVertexTex", L"gTriStripVertexTex", L"TriStripVertexTex"},
    {L"PrimTex", L"gTriStripPrimTex", L"TrianglePrimTex"},
};
constexpr HQSlotDesc kGouraudListTextures[] = {
    {L"GouraudTriListVertexTex", L"gGouraudTriListVertexTex", L"GouraudTriListVertexTex"},
};
// The Gouraud strip follows the same split, with a separate and narrower primitive texture.
constexpr HQSlotDesc kGouraudStripTextures[] = {
    {L"GouraudTriStripVertexTex", L"gGouraudTriStripVertexTex", L"GouraudTriStripVertexTex"},
    {L"GouraudPrimTex", L"gGouraudTriStripPrimTex", L"GouraudTrianglePrimTex"},
};
constexpr HQSlotDesc kTexturedListTextures[] = {
    {L"TexturedTriListVertexTex", L"gTexturedTriListVertexTex", L"TexturedTriListVertexTex"},
};
// This program reads no primitive texture, so the constructor has no such stream for textured
// strips.
constexpr HQSlotDesc kTexturedStripTextures[] = {
    {L"TexturedTriStripVertexTex", L"gTexturedTriStripVertexTex", L"TexturedTriStripVertexTex"},
};

/// What the opaque and the transparent pass of one geometry have in common.
struct Program {
    // An effect may serve several programs: `TriangleList` is used by both `kList` and
    // `kGlowList`.
    std::wstring_view effect;
    HQPassShape shape;
    // The shader variable that receives the index stream. It belongs to the program, while the
    // stream bound to it belongs to the pass.
    std::wstring_view indexVariable;
    // A view of one of the arrays above, which are constants at namespace scope and so outlive it.
    std::span<const HQSlotDesc> textures;
};

// clang-format off
constexpr Program kList         {L"TriangleList",          kTrianglePerRecord, L"gSimpleTriListIndexTex",    kListTextures};
// Strips use one shape for the whole stream, whereas lists draw a triangle for each record.
constexpr Program kStrip        {L"TriangleStrip",         kOneStrip,          L"gTriStripIndexTex",         kStripTextures};
constexpr Program kGouraudList  {L"GouraudTriangleList",   kTrianglePerRecord, L"gGouraudTriListIndexTex",   kGouraudListTextures};
constexpr Program kGouraudStrip {L"GouraudTriangleStrip",  kOneStrip,          L"gGouraudTriStripIndexTex",  kGouraudStripTextures};
constexpr Program kTexturedList {L"TexturedTriangleList",  kTrianglePerRecord, L"gTexturedTriListIndexTex",  kTexturedListTextures};
constexpr Program kTexturedStrip{L"TexturedTriangleStrip", kOneStrip,          L"gTexturedTriStripIndexTex", kTexturedStripTextures};
// The glow programs repeat the effect, shape and textures of the flat ones and change only the
// index variable. Highlighted triangles therefore share the flat vertex streams with normal ones
// and are told apart by their index entries.
constexpr Program kGlowList     {L"TriangleList",          kTrianglePerRecord, L"gGlowTriListIndexTex",      kListTextures};
constexpr Program kGlowStrip    {L"TriangleStrip",         kOneStrip,          L"gGlowTriStripIndexTex",     kStripTextures};
// clang-format on

constexpr HQPassDesc Row(Kind kind, std::wstring_view pass, const Program& program, std::wstring_view indexTexture,
                         Flags<HQPassTrait> traits = {}) {
    // Joins the shared program with what is the pass's own: kind, name, index stream and traits.
    // Thus `kList` yields an opaque pass on `TriListOpaqueIndexTex` and a transparent one on
    // `TriListTransIndexTex`, both over `TriListVertexTex`.
    return {.kind = kind,
            .pass = pass,
            .effect = program.effect,
            .shape = program.shape,
            .counted = {L"TriangleIndexTex", program.indexVariable, indexTexture},
            .indexEntries = kBatchSize,
            .slots = program.textures,
            .traits = traits};
}

// Marks the first four rows of `kPasses`. The family names the fourth, `OpaqueGouraudStrip`, as
// its last opaque pass, so a new opaque row belongs in that block and may move its end.
constexpr HQPassTrait kOpaque = HQPassTrait::Opaque;
// Textured rows carry this trait in place of `Opaque` and have a single pass per geometry, with no
// opaque and transparent pair.
constexpr HQPassTrait kTextured = HQPassTrait::Textured;

// clang-format off
constexpr HQPassDesc kPasses[] = {
    Row(Kind::OpaqueList,              L"TriangleListOpaque",         kList,          L"TriListOpaqueIndexTex",         kOpaque),
    Row(Kind::OpaqueStrip,             L"TriangleStripOpaque",        kStrip,         L"TriStripOpaqueIndexTex",        kOpaque),
    Row(Kind::OpaqueGouraudList,       L"GouraudTriangleListOpaque",  kGouraudList,   L"GouraudTriListOpaqueIndexTex",  kOpaque),
    Row(Kind::OpaqueGouraudStrip,      L"GouraudTriangleStripOpaque", kGouraudStrip,  L"GouraudTriStripOpaqueIndexTex", kOpaque),
    Row(Kind::TransparentList,         L"TriangleListTrans",          kList,          L"TriListTransIndexTex"),
    Row(Kind::TransparentStrip,        L"TriangleStripTrans",         kStrip,         L"TriStripTransIndexTex"),
    Row(Kind::TransparentGouraudList,  L"GouraudTriangleListTrans",   kGouraudList,   L"GouraudTriListTransIndexTex"),
    Row(Kind::TransparentGouraudStrip, L"GouraudTriangleStripTrans",  kGouraudStrip,  L"GouraudTriStripTransIndexTex"),
    Row(Kind::TexturedList,            L"TexturedTriangleList",       kTexturedList,  L"TexturedTriListIndexTex",       kTextured),
    Row(Kind::TexturedStrip,           L"TexturedTriangleStrip",      kTexturedStrip, L"TexturedTriStripIndexTex",      kTextured),
};

// A highlighted primitive of any kind arrives as flat triangles in the highlight colour.
constexpr HQPassDesc kGlowPasses[] = {
    Row(Kind::TransparentList,  L"TriangleList",  kGlowList,  L"GlowTriListIndexTex"),
    Row(Kind::TransparentStrip, L"TriangleStrip", kGlowStrip, L"GlowTriStripIndexTex"),
};
// clang-format on

constexpr HQFamilyDesc kTriangles{.stage = L"Triangle",
                                  .passes = kPasses,
                                  .glowPasses = kGlowPasses,
                                  .oitOrder = {},
                                  .externalTextures = {},
                                  .lastOpaquePass = static_cast<size_t>(Kind::OpaqueGouraudStrip)};

}  // namespace

// Sizes are given in texels. A list record spans several, so `kBatchSize` is multiplied by the
// texels of one triangle to make room for `kBatchSize` triangles; strip vertices take `kBatchSize`
// texels as they are. The texel formats follow the records: four words for list triangles, fewer
// for the small primitive records. The members are references to streams added through the base
// class, which is why the base is constructed first.
HQTriangleRenderer::HQTriangleRenderer(Engine::BGDeviceInterface* device, HQContext* context)
    : HQFamilyRenderer(device, context, kTriangles),
      stripVertices(
          AddDataStream<HQTriangleStripVertex>(L"TriStripVertexTex", BGPixelFormat::R32G32B32Float, kBatchSize)),
      triangles(AddDataStream<HQFlatTriangleRecord>(L"TriListVertexTex", kFourWords,
                                                    kBatchSize * Shaders::kFlatTriangleTexels)),
      stripPrimitives(
          AddDataStream<HQTrianglePrimRecord>(L"TrianglePrimTex", BGPixelFormat::R32G32Float, kPrimitiveTexels)),
      gouraudTriangles(AddDataStream<HQGouraudTriangleRecord>(L"GouraudTriListVertexTex", kFourWords,
                                                              kBatchSize * Shaders::kGouraudTriangleTexels)),
      gouraudStripVertices(AddDataStream<HQGouraudStripVertex>(L"GouraudTriStripVertexTex", kFourWords, kBatchSize)),
      gouraudStripPrimitives(
          AddDataStream<HQGouraudPrimRecord>(L"GouraudTrianglePrimTex", BGPixelFormat::R32Float, kPrimitiveTexels)),
      texturedTriangles(AddDataStream<HQTexturedTriangleRecord>(L"TexturedTriListVertexTex", kFourWords,
                                                                kBatchSize * Shaders::kTexturedTriangleTexels)),
      texturedStripVertices(
          AddDataStream<HQTexturedStripVertex>(L"TexturedTriStripVertexTex", kFourWords, kBatchSize)) {}

}  // namespace Brivant::Graphics::HQ2D
