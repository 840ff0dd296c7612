#include "hq2d/renderers/basic_prim_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <format>
#include <optional>

#include "base/coordinates.h"
#include "base/straight_run.h"
#include "hq2d/context.h"
#include "hq2d/record_writers.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

/// In the order of the program table. Fills have programs of their own: their logical corners are not moved onto pixel
/// centres, as the ends of points and lines are.
enum class Shading { Plain, Gradient, Textured, PlainFill, GradientFill };
constexpr std::wstring_view kEffectStems[] = {L"BasicPrim", L"BasicGradient", L"BasicTextured", L"BasicFill",
                                              L"BasicGradientFill"};

struct KindDesc {
    std::wstring_view name;
    BGTopology topology;
    Shading shading;
};

/// By `HQBasicKind`.
constexpr std::array<KindDesc, HQBasicPrimRenderer::kKindCount> kKinds = {{
    {L"PointList", BGTopology::PointList, Shading::Plain},
    {L"LineList", BGTopology::LineList, Shading::Plain},
    {L"LineStrip", BGTopology::LineStrip, Shading::Plain},
    {L"GradientLineList", BGTopology::LineList, Shading::Gradient},
    {L"GradientLineStrip", BGTopology::LineStrip, Shading::Gradient},
    {L"TriangleList", BGTopology::TriangleList, Shading::PlainFill},
    {L"TriangleStrip", BGTopology::TriangleStrip, Shading::PlainFill},
    {L"GradientTriList", BGTopology::TriangleList, Shading::GradientFill},
    {L"GradientTriStrip", BGTopology::TriangleStrip, Shading::GradientFill},
    {L"TexturedTriList", BGTopology::TriangleList, Shading::Textured},
    {L"TexturedTriStrip", BGTopology::TriangleStrip, Shading::Textured},
}};

/// Fills, then dots, then lines: the order that `HQPrimitiveOrder` promises.
constexpr HQBasicKind kDrawOrder[] = {
    HQBasicKind::TriangleList,     HQBasicKind::TriangleStrip,     HQBasicKind::GradientTriList,
    HQBasicKind::GradientTriStrip, HQBasicKind::TexturedTriList,   HQBasicKind::TexturedTriStrip,
    HQBasicKind::PointList,        HQBasicKind::LineList,          HQBasicKind::LineStrip,
    HQBasicKind::GradientLineList, HQBasicKind::GradientLineStrip,
};

/// Every kind has one pass in each group.
struct PassGroup {
    std::wstring_view prefix;
    HQVariant variant;
    bool readsOpaqueIndices;
};
constexpr PassGroup kPassGroups[] = {
    {L"Basic", kOITVariant, true},
    {L"Basic", kPlainVariant, true},
    {L"BasicTrans", kPlainVariant, false},
};

constexpr const KindDesc& Describe(HQBasicKind kind) {
    return kKinds[static_cast<size_t>(kind)];
}

GIName StageName(bool oit) {
    return oit ? "BasicPrimOITStage"_name : "BasicPrimStage"_name;
}

void RegisterVertexFormats(BGResourceTable& table) {
    // The draw key rides along as the third coordinate.
    const BGVertexElement position{.semantic = "POSITION"_name, .format = BGPixelFormat::R32G32B32Float};
    const BGVertexElement color{
        .semantic = "COLOR"_name, .format = BGPixelFormat::R32Uint, .byteOffset = offsetof(HQBasicVertex, color)};
    const BGVertexElement uv{.semantic = "TEXCOORD"_name, .format = BGPixelFormat::R32G32B32Float, .inputSlot = 1};
    table.Register<BGVertexFormatDesc>("BasicPrimFormat"_name, {{position, color}});
    table.Register<BGVertexFormatDesc>("BasicTexPrimFormat"_name, {{position, color, uv}});
}

}  // namespace

bool IsLine(HQBasicKind kind) {
    const BGTopology topology = Describe(kind).topology;
    return topology == BGTopology::LineList || topology == BGTopology::LineStrip;
}

bool IsStrip(HQBasicKind kind) {
    const BGTopology topology = Describe(kind).topology;
    return topology == BGTopology::LineStrip || topology == BGTopology::TriangleStrip;
}

// ---- Passes ----

struct HQBasicPrimRenderer::PassRecord {
    Name name;
    const KindDesc& kind;
    const PassGroup& group;
    const IndexStream* indices;
};

HQBasicPrimRenderer::HQBasicPrimRenderer(BGDeviceInterface* device, HQContext* context) : HQRenderer(device, context) {
    for (size_t kind = 0; kind < kKindCount; ++kind) {
        // A strip that fills the vertex buffer still needs its cut.
        const uint32_t capacity = kMaxVertices + (IsStrip(static_cast<HQBasicKind>(kind)) ? 1 : 0);
        m_opaqueIndices[kind] = &AddIndexBuffer(std::format(L"Basic{}Index", kKinds[kind].name), capacity);
        m_transparentIndices[kind] = &AddIndexBuffer(std::format(L"BasicTrans{}Index", kKinds[kind].name), capacity);
    }
}

template <class Visit>
void HQBasicPrimRenderer::ForEachPass(Visit visit) const {
    for (const PassGroup& group : kPassGroups) {
        const auto& indices = group.readsOpaqueIndices ? m_opaqueIndices : m_transparentIndices;
        for (const HQBasicKind kind : kDrawOrder) {
            const Name name =
                VariantName(std::format(L"{}{}", group.prefix, Describe(kind).name), group.variant, L"Pass");
            visit(PassRecord{name, Describe(kind), group, indices[static_cast<size_t>(kind)]});
        }
    }
}

void HQBasicPrimRenderer::CreateResources(Table& table) {
    for (const HQVariant variant : {kPlainVariant, kOITVariant}) {
        for (size_t shading = 0; shading < std::size(kEffectStems); ++shading)
            RegisterEffect(kEffectStems[shading], shading, variant, table);
    }
    RegisterVertexFormats(table);
    RegisterStreams(table);
    ForEachPass([&](const PassRecord& pass) { RegisterPrimInfo(pass.name, pass.kind.topology, table); });
    RegisterTexturedResources(table);
}

void HQBasicPrimRenderer::CreateStreams(Table& table) {
    HQRenderer::CreateStreams(table);

    m_countedPasses.clear();
    ForEachPass([&](const PassRecord& pass) {
        m_countedPasses.push_back(
            {table.Get<BGPrimInfo>(PrimInfoName(pass.name)), pass.kind.topology, pass.indices, pass.group.variant.oit});
    });
}

void HQBasicPrimRenderer::CreateStages() {
    BGDrawStage& oitStage = CreateDrawStage(StageName(true));
    BGDrawStage& plainStage = CreateDrawStage(StageName(false));
    ForEachPass([&](const PassRecord& pass) {
        if (pass.group.variant.oit)
            oitStage.AddPass(CreatePass(pass), false);
        else
            plainStage.AddPass(CreatePass(pass), pass.group.readsOpaqueIndices);
    });
}

GIAutoPtrT<BGDrawPass> HQBasicPrimRenderer::CreatePass(const PassRecord& record) const {
    const bool oit = record.group.variant.oit;
    const bool textured = record.kind.shading == Shading::Textured;

    GIAutoPtrT<Pass> pass = CreateGraphicsDrawPass(record.name);
    BindEffect(*pass, EffectName(kEffectStems[static_cast<size_t>(record.kind.shading)], record.group.variant));
    SetVertexFormat(*pass, textured ? "BasicTexPrimFormat"_name : "BasicPrimFormat"_name);
    pass->Bind(BGSlot::VertexBuffer(0), vertices.Name());
    pass->Bind(BGSlot::IndexBuffer(), record.indices->Name());
    BindStates(*pass, oit, false);
    BindTargets(*pass, oit);
    BindClipTexture(*pass, oit);
    BindConstantBuffers(*pass, oit, false);
    if (textured) {
        pass->Bind(BGSlot::VertexBuffer(1), uvs.Name());
        BindTexturedResources(*pass);
    }
    return pass;
}

void HQBasicPrimRenderer::ReleaseResources() {
    m_countedPasses.clear();
    HQRenderer::ReleaseResources();
}

// ---- Batches ----

void HQBasicPrimRenderer::Render(Table& table) {
    if (DrawHandle())
        RenderThroughHandle(table);
    else
        RenderAlone(table);
}

void HQBasicPrimRenderer::SetDrawCounts(Table&) {
    for (const CountedPass& pass : m_countedPasses) {
        const uint32_t indices = pass.oit == Mode().HasPerPixelTransparency() ? pass.indices->Uploaded() : 0;
        SetCounts(pass.primInfo, pass.topology,
                  {.vertices = indices != 0 ? vertices.Uploaded() : 0, .indices = indices});
    }
}

void HQBasicPrimRenderer::Submit(Table& table) {
    const Name stage = StageName(Mode().HasPerPixelTransparency());
    SetStageDepthState(stage, MainDepthState(), table);
    SetRetainMode(table, false);
    ExecuteStage(stage);
}

// ---- Writing ----

namespace {

template <class T>
uint32_t HQWriteBasicVertices(RecordStream<HQBasicVertex>& stream, HostPoints<T> points, ColorWord color,
                              HQDrawKey key) {
    return WritePerPoint(stream, points, key.HasIntegerCoordinates(),
                         [=](StoredPoint position, size_t) { return HQBasicVertex{position, key, color}; });
}

template <class T>
uint32_t HQWriteBasicColoredVertices(RecordStream<HQBasicVertex>& stream, HostPoints<T> points, HostColors colors,
                                     HQDrawKey key) {
    return WritePerPoint(stream, points, key.HasIntegerCoordinates(), [=](StoredPoint position, size_t i) {
        return HQBasicVertex{position, key, colors[i].argb()};
    });
}

/// Pixels by which each vertex of a line is moved back along the segments that meet at it. Rasterisers take a line's
/// pixels by one of two rules: where it leaves the diamond around a pixel's centre, or, drawing it as a rectangle one
/// pixel wide, the pixels whose centres lie inside by the fill rule of triangles. The second takes the end of a
/// segment through pixel centres that lies at its top or left, whichever way it runs, so a line running up or to the
/// left would lose its first pixel and take the one at its end twice. Moved back, a segment starts inside its first
/// pixel and stops short of the centre of the pixel at its end under both rules: far more than the rasterisers' grid
/// of 1/256 pixel, far less than the half pixel to a diamond's edge. A vertex where the line turns moves back along
/// both of its segments, along the bisector, by less the sharper the turn; a line that turns straight back on itself
/// keeps that vertex where it is.
constexpr double kLineEndsBack = 1.0 / 8.0;

/// Pixels by which a line that draws its last pixel itself runs on past its last point. The rasteriser leaves out the
/// pixel where a line ends; run on by more than the half pixel to the edge of that pixel's diamond, and less than the
/// pixel to the centre of the next, the line takes the pixel of its end and no other under both rules. Drawn in the
/// line's own pass, that pixel blends in the line's place among the lines of its batch, which a dot drawn by the
/// points' pass, before every line, did not: a translucent line ending on an earlier one left the earlier one's pixel
/// hidden there by its own nearer depth.
constexpr double kLastPixelRunOn = 5.0 / 8.0;

/// How far below a pixel's edge a mapped logical point still counts as on it, in pixels: the programs' own tolerance.
constexpr float kEdgeTolerance = 1.0f / 64.0f;

/// Where the programs put a line's logical points: about the view's centre in whole units, through its matrix
/// in floats, and without smoothing on the centre of the pixel that holds the point. As a point in pixels, whose
/// centres are whole numbers, so that the line's ends can be moved as those of a line in pixels are.
class LogicalPlacement {
public:
    LogicalPlacement(const HQContext::PlainValues& values, bool snapped)
        : m_matrix(values.logicalMatrix),
          m_center(values.logicalCenter),
          m_half{0.5f * values.screenSize[0], 0.5f * values.screenSize[1]},
          m_snapped(snapped) {}

    template <class T>
    ZT_Point_D operator()(const HostPoint<T>& point) const {
        // The centre is subtracted in 32-bit integers, as the programs do.
        const auto offset = [](int32_t value, int32_t center) {
            return static_cast<float>(
                static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(center)));
        };
        const float x = offset(LogicalInteger(point.x), m_center.x);
        const float y = offset(LogicalInteger(point.y), m_center.y);
        const float pixelX = (m_matrix[0] * x + m_matrix[1] * y + m_matrix[3]) * m_half[0] + m_half[0];
        const float pixelY = (m_matrix[4] * x + m_matrix[5] * y + m_matrix[7]) * m_half[1] + m_half[1];
        // A record in pixels names a pixel by its centre, half a pixel short of where the programs take it.
        const auto inPixels = [&](float pixel) {
            return m_snapped ? double(std::trunc(pixel + kEdgeTolerance)) : double(pixel) - 0.5;
        };
        return {inPixels(pixelX), inPixels(pixelY), 0};
    }

private:
    std::array<float, 16> m_matrix;
    IntPoint m_center;
    std::array<float, 2> m_half;
    bool m_snapped;
};

/// A line's points as pixels: those of a line in pixels as they are, logical ones where the programs put them.
template <class T>
struct PixelLine {
    HostPoints<T> points;
    const LogicalPlacement* logical = nullptr;

    size_t size() const { return points.size(); }
    ZT_Point_D operator[](size_t i) const {
        return logical ? (*logical)(points[i]) : ZT_Point_D{double(points[i].x), double(points[i].y), 0};
    }
};

/// Point `first` of `line`, moved back along the segments that meet there. Points on its spot that follow it in a row
/// are passed over: they take its place, so that the segments between them keep no length. Moved along segments of
/// their own, the copies where a line turns would be joined by a sliver that a rasteriser drawing lines as rectangles
/// gives the pixel of the turn, which the segment leaving it takes again.
template <class T>
StoredPoint MovedBackAlongLine(const PixelLine<T>& line, size_t first) {
    const ZT_Point_D point = line[first];
    size_t next = first + 1;
    while (next < line.size() && Plane::SameSpot(line[next], point))
        ++next;
    const Plane::Vec back = Plane::BackAlongLine(line, first, next);
    return StoreAsFloats(ZT_Point_D{point.x - back.x * kLineEndsBack, point.y - back.y * kLineEndsBack});
}

/// The first of the points in a row on the spot of point `i`.
template <class T>
size_t FirstOfItsSpot(const PixelLine<T>& line, size_t i) {
    const ZT_Point_D point = line[i];
    while (i > 0 && Plane::SameSpot(line[i - 1], point))
        --i;
    return i;
}

/// The direction of the last segment of `line` that has a length; none for a line that never leaves its last point.
template <class T>
Plane::Vec LastDirection(const PixelLine<T>& line) {
    const ZT_Point_D last = line[line.size() - 1];
    Plane::Vec along;
    for (size_t i = line.size() - 1; i-- > 0 && along.x == 0 && along.y == 0;)
        along = Plane::UnitAlong(line[i], last);
    return along;
}

/// A line that never leaves one pixel, as a logical one may where the view maps it small, is drawn across that pixel.
constexpr Plane::Vec kAcrossOnePixel{1, 0};

/// The vertices of points `first` to `first + count - 1` of a line, with one colour or one per point, in pixels: a
/// line in logical coordinates is placed where the programs would put it. A line that draws its last pixel runs
/// on past its last point.
template <class T>
uint32_t HQWriteBasicLineVertices(RecordStream<HQBasicVertex>& stream, const HQBasicPrim<T>& line, size_t first,
                                  size_t count, const LogicalPlacement* logical) {
    const PixelLine<T> pixels{line.points, logical};
    const HQDrawKey key = logical ? HQDrawKey::Of(line.style.key.Depth(), false) : line.style.key;
    // A logical line whose last point lands in the pixel of its first closes there, as one in pixels that ends on its
    // first point does: its first segment takes that pixel.
    const bool drawsLastPixel = line.drawsLastPixel && !Plane::ClosesOnItsFirstPoint(pixels);
    Plane::Vec runOn = drawsLastPixel ? LastDirection(pixels) : Plane::Vec{};
    const bool inOnePixel = drawsLastPixel && runOn.x == 0 && runOn.y == 0;
    if (inOnePixel)
        runOn = kAcrossOnePixel;

    const uint32_t firstVertex = stream.Size();
    const std::span<HQBasicVertex> records = stream.Append(count);
    StoredPoint previous;
    for (size_t i = 0; i < count; ++i) {
        const ColorWord color = line.colors.empty() ? line.color : line.colors[first + i].argb();
        const size_t point = first + i;
        const ZT_Point_D at = pixels[point];
        StoredPoint position;
        if (drawsLastPixel && point + 1 == pixels.size())
            position = StoreAsFloats(ZT_Point_D{at.x + runOn.x * kLastPixelRunOn, at.y + runOn.y * kLastPixelRunOn});
        else if (inOnePixel && point == 0)
            position = StoreAsFloats(ZT_Point_D{at.x - runOn.x * kLineEndsBack, at.y - runOn.y * kLineEndsBack});
        else if (point > 0 && Plane::SameSpot(at, pixels[point - 1]))
            position = i > 0 ? previous : MovedBackAlongLine(pixels, FirstOfItsSpot(pixels, point));
        else
            position = MovedBackAlongLine(pixels, point);
        records[i] = HQBasicVertex{position, key, color};
        previous = position;
    }
    return firstVertex;
}

void WriteUVs(RecordStream<HQBasicUV>& stream, uint32_t firstVertex, HostUVs uvs) {
    // One index addresses both buffers, so the places of untextured vertices are skipped.
    stream.Append(firstVertex - stream.Size());
    std::ranges::transform(uvs, stream.Append(uvs.size()).begin(),
                           [](const ZT_Parameter& uv) { return HQBasicUV{uv.u, uv.v, uv.w}; });
}

/// `sharedPoints` is 0 for a list.
template <class T>
uint32_t AppendRun(HQBasicPrimRenderer& renderer, const HQBasicPrim<T>& geometry, BGResourceTable& table,
                   HQBasicKind kind, size_t sharedPoints) {
    RecordStream<HQBasicVertex>& vertices = renderer.vertices;
    IndexStream& indices = renderer.Indices(kind, geometry.style.opaque);
    const HQDrawKey key = geometry.style.key;
    const size_t cuts = sharedPoints != 0 ? 1 : 0;
    const bool linesInPixels = IsLine(kind) && !key.HasIntegerCoordinates();
    // A line ends in the pixel of its last point; its logical points are placed as those of a line in pixels.
    const bool placedLine = IsLine(kind) && key.HasIntegerCoordinates();
    const std::optional<LogicalPlacement> placement =
        placedLine ? std::optional<LogicalPlacement>(std::in_place, renderer.Context()->values,
                                                     !renderer.Mode().IsAntiAliased())
                   : std::nullopt;

    const auto fits = [&](size_t count) { return vertices.HasRoom(count) && indices.HasRoom(count + cuts); };
    const auto write = [&](size_t first, size_t count) {
        const HostPoints<T> points = geometry.points.subspan(first, count);
        const uint32_t firstVertex =
            linesInPixels || placement
                ? HQWriteBasicLineVertices(vertices, geometry, first, count, placement ? &*placement : nullptr)
            : geometry.colors.empty()
                ? HQWriteBasicVertices(vertices, points, geometry.color, key)
                : HQWriteBasicColoredVertices(vertices, points, geometry.colors.subspan(first, count), key);
        if (!geometry.uvs.empty())
            WriteUVs(renderer.uvs, firstVertex, geometry.uvs.subspan(first, count));
        WriteSequentialIndices(indices, firstVertex, count);
        if (cuts != 0)
            indices.Push(kStripCut);
    };
    renderer.WriteInPieces(table, geometry.points.size(), {HQBasicPrimRenderer::kMaxVertices, sharedPoints}, fits,
                           write);
    return geometry.points.empty() ? 0 : vertices.Size() - 1;
}

}  // namespace

template <class T>
uint32_t HQBasicPrimAppendList(HQBasicPrimRenderer& renderer, const HQBasicPrim<T>& geometry, BGResourceTable& table,
                               HQBasicKind kind) {
    return AppendRun(renderer, geometry, table, kind, 0);
}

template <class T>
uint32_t HQBasicPrimAppendStrip(HQBasicPrimRenderer& renderer, const HQBasicPrim<T>& geometry, BGResourceTable& table,
                                HQBasicKind kind) {
    return AppendRun(renderer, geometry, table, kind, Describe(kind).topology == BGTopology::LineStrip ? 1 : 2);
}

template uint32_t HQBasicPrimAppendList(HQBasicPrimRenderer&, const HQBasicPrim<int>&, BGResourceTable&, HQBasicKind);
template uint32_t HQBasicPrimAppendList(HQBasicPrimRenderer&, const HQBasicPrim<float>&, BGResourceTable&, HQBasicKind);
template uint32_t HQBasicPrimAppendList(HQBasicPrimRenderer&, const HQBasicPrim<double>&, BGResourceTable&,
                                        HQBasicKind);
template uint32_t HQBasicPrimAppendStrip(HQBasicPrimRenderer&, const HQBasicPrim<int>&, BGResourceTable&, HQBasicKind);
template uint32_t HQBasicPrimAppendStrip(HQBasicPrimRenderer&, const HQBasicPrim<float>&, BGResourceTable&,
                                         HQBasicKind);
template uint32_t HQBasicPrimAppendStrip(HQBasicPrimRenderer&, const HQBasicPrim<double>&, BGResourceTable&,
                                         HQBasicKind);

}  // namespace Brivant::Graphics::HQ2D
