#include "retained_calls.h"

#include <zarvo/actions.h>

#include <algorithm>
#include <numeric>
#include <span>

#include "call_stream.h"
#include "device3d/actions/strip_routes.h"
#include "driver/host_interface.h"
#include "option_calls.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::View;
using Kind = RetainedPrimitive::Kind;
namespace Record = ZT_Actions;
constexpr ZT_Space kDCI = ZT_Space::kDCI;

/// A stream keeps at most this many handles; beyond it, adds are drawn and their handles released at once.
constexpr size_t kMostHandles = 64;

std::vector<RMPoint> LogicalPoints(CallContext& context, int count) {
    const ZT_Int_Rectangle area = context.ClippedArea();
    std::vector<RMPoint> points(static_cast<size_t>(std::max(count, 0)));
    for (RMPoint& point : points)
        point = {context.values.Integer(area.left, area.right), context.values.Integer(area.bottom, area.top)};
    if (context.values.Strike() && points.size() > 1)
        std::fill(points.begin() + 1, points.end(), points.front());
    return points;
}

std::vector<ZT_RGB32> TriangleColors(CallContext& context, int triangles) {
    std::vector<ZT_RGB32> colors;
    if (triangles > 0 && context.Random().OneIn(2)) {
        colors.resize(3 * static_cast<size_t>(triangles));
        for (ZT_RGB32& color : colors)
            color = context.values.Color(!context.pen.transparency());
    }
    return colors;
}

int32_t TotalOf(const std::vector<int32_t>& counts) {
    return std::accumulate(counts.begin(), counts.end(), 0,
                           [](int32_t total, int32_t count) { return total + std::max(count, 0); });
}

RetainedPrimitive DrawUpPrimitive(CallContext& context) {
    StreamRandom& random = context.Random();
    CallValues& values = context.values;
    RetainedPrimitive primitive;
    primitive.kind = Kind{static_cast<uint8_t>(random.Below(8))};
    switch (primitive.kind) {
        case Kind::Dots:
        case Kind::Segments:
        case Kind::Polyline:
            primitive.count = values.Count(2, random.OneIn(10) ? 200 : 12);
            primitive.points = LogicalPoints(context, primitive.count);
            break;
        case Kind::Polylines:
        case Kind::Strips:
            primitive.count = values.Count(1, 4);
            primitive.counts.resize(static_cast<size_t>(std::max(primitive.count, 0)));
            for (int32_t& count : primitive.counts)
                count = values.Count(primitive.kind == Kind::Strips ? 3 : 2, 8);
            primitive.points = LogicalPoints(context, TotalOf(primitive.counts));
            if (primitive.kind == Kind::Strips) {
                int triangles = 0;
                for (int32_t count : primitive.counts)
                    triangles += std::max(count, 2) - 2;
                primitive.colors = TriangleColors(context, triangles);
            }
            break;
        case Kind::Arc: {
            primitive.count = 1;
            const ZT_Int_Rectangle area = context.ClippedArea();
            const int largest = std::max(context.view.Width(), context.view.Height());
            primitive.points = {{values.Integer(area.left, area.right), values.Integer(area.bottom, area.top)},
                                {values.Integer(0, largest), values.Integer(0, largest)}};
            if (random.OneIn(2))
                primitive.points[1].y = primitive.points[1].x;  // A circle, which every pen may draw.
            for (float& angle : primitive.angles)
                angle = values.Coordinate<float>(-7, 13);
            break;
        }
        case Kind::Strip:
            primitive.count = values.Count(3, 10);
            primitive.points = LogicalPoints(context, primitive.count);
            primitive.colors = TriangleColors(context, std::max(primitive.count, 2) - 2);
            break;
        case Kind::Triangles:
            primitive.count = values.Count(1, 4);
            primitive.points = LogicalPoints(context, 3 * std::max(primitive.count, 0));
            primitive.colors = TriangleColors(context, primitive.count);
            break;
    }
    return primitive;
}

const ZT_RGB32* ColorsOf(const RetainedPrimitive& primitive) {
    return primitive.colors.empty() ? nullptr : primitive.colors.data();
}

RMHandle Add(RetainModeInterface& retained, const ZT_Rendition& pen, const RetainedPrimitive& primitive) {
    const RMPoint* points = primitive.points.data();
    // The unsigned counts are the array's own length, so a hostile count comes to them as none.
    const auto length = static_cast<uint32_t>(primitive.points.size());
    switch (primitive.kind) {
        case Kind::Dots: return retained.AddDots(pen, length, points);
        case Kind::Segments: return retained.AddSegments(pen, primitive.count, points);
        case Kind::Polyline: return retained.AddPolyline(pen, length, points);
        case Kind::Polylines: return retained.AddPolylines(pen, primitive.count, primitive.counts.data(), points);
        case Kind::Arc:
            return retained.AddEllipticalArc(pen, &points[0], &points[1], primitive.angles[0], primitive.angles[1],
                                             primitive.angles[2]);
        case Kind::Strip: return retained.AddTriangleStrip(pen, primitive.count, points, ColorsOf(primitive));
        case Kind::Strips:
            return retained.AddTriangleStrips(pen, primitive.count, primitive.counts.data(), points,
                                              ColorsOf(primitive));
        case Kind::Triangles:
            return retained.AddTriangleStrips(pen, primitive.count, nullptr, points, ColorsOf(primitive));
    }
    return {};
}

std::vector<ZT_DCI_Point> HostPoints(std::span<const RMPoint> points) {
    std::vector<ZT_DCI_Point> host(points.size());
    std::ranges::transform(points, host.begin(),
                           [](const RMPoint& point) { return ZT_DCI_Point{point.x, point.y, 0}; });
    return host;
}

/// Triangles one after another in `points`, drawn three at a time so that each can have its own colours.
void DrawTriangles(View& view, const ZT_Rendition& pen, std::span<const ZT_DCI_Point> points, const ZT_RGB32* colors) {
    for (size_t t = 0; 3 * t + 2 < points.size(); ++t) {
        if (colors)
            view.Draw(Record::GouraudPolytriangle<kDCI>, pen, 3, points.data() + 3 * t, colors + 3 * t);
        else
            view.Draw(Record::Polytriangle<kDCI>, pen, 3, points.data() + 3 * t);
    }
}

/// A strip, with its colours three for each triangle from `colors`; answers the colours that it used.
size_t DrawStrip(View& view, const ZT_Rendition& pen, std::span<const ZT_DCI_Point> points, const ZT_RGB32* colors) {
    if (!colors) {
        view.Draw(Record::Polytriangle<kDCI>, pen, int(points.size()), points.data());
        return 0;
    }
    size_t t = 0;
    for (; t + 2 < points.size(); ++t)
        view.Draw(Record::GouraudPolytriangle<kDCI>, pen, 3, points.data() + t, colors + 3 * t);
    return 3 * t;
}

/// Whether `primitive` draws lines, or dots that `stream` counts as lines (`CallStream::CountDotsAsLines`).
bool IsStroke(const RetainedPrimitive& primitive, const CallStream& stream) {
    return primitive.kind == Kind::Segments || primitive.kind == Kind::Polyline || primitive.kind == Kind::Polylines ||
           primitive.kind == Kind::Arc || (primitive.kind == Kind::Dots && stream.DotsAreLines());
}

/// What a host draws where the add was refused: the same primitive through the action table; of a stream that makes
/// only the calls that draw lines, only a primitive of lines.
void DrawImmediately(View& view, const ZT_Rendition& pen, const RetainedPrimitive& primitive,
                     const CallStream& stream) {
    if (stream.StrokesOnly() && !IsStroke(primitive, stream))
        return;
    const std::vector<ZT_DCI_Point> points = HostPoints(primitive.points);
    switch (primitive.kind) {
        case Kind::Dots:
            for (const ZT_DCI_Point& dot : points)
                view.Draw(Record::Dot<kDCI>, pen, dot, nullptr);
            break;
        case Kind::Segments:
            for (size_t i = 0; i + 1 < points.size(); i += 2)
                view.Draw(Record::Polyline<kDCI>, pen, 2, points.data() + i);
            break;
        case Kind::Polyline: view.Draw(Record::Polyline<kDCI>, pen, primitive.count, points.data()); break;
        case Kind::Polylines: {
            size_t first = 0;
            for (int32_t count : primitive.counts) {
                if (count > 0)
                    view.Draw(Record::Polyline<kDCI>, pen, count, points.data() + first);
                first += static_cast<size_t>(std::max(count, 0));
            }
            break;
        }
        case Kind::Arc:
            view.Draw(Record::EllipticalArcDCI, pen, points[0], points[1], primitive.angles[0], primitive.angles[1],
                      primitive.angles[2], nullptr);
            break;
        case Kind::Strip: DrawStrip(view, pen, points, ColorsOf(primitive)); break;
        case Kind::Strips: {
            size_t first = 0;
            size_t color = 0;
            for (int32_t count : primitive.counts) {
                const size_t length = static_cast<size_t>(std::max(count, 0));
                color += DrawStrip(view, pen, std::span(points).subspan(first, length),
                                   primitive.colors.empty() ? nullptr : primitive.colors.data() + color);
                first += length;
            }
            break;
        }
        case Kind::Triangles: DrawTriangles(view, pen, points, ColorsOf(primitive)); break;
    }
}

/// The pen of a retained call: its points are logical integers.
ZT_Rendition LogicalPen(CallContext& context) {
    ZT_Rendition pen = context.pen;
    pen.set_integer_coordinates(true);
    return pen;
}

/// Whether a refused add of `primitive`, which the host draws immediately, is left out as strips for the 2D
/// pipeline's textured path in long-term data (`CallStream::LeaveOutTexturedStripsInLongTermData`): the host draws
/// strips as the action table's plain strips, and so as the 3D device's rule for those says, and lines and arcs through
/// the action table's lines and arcs, which the 3D device hands back to it as strips where they are wide and their
/// faces not solid (`LeftOutAsHostStrips`).
bool LeftOutAsTexturedStrips(CallContext& context, const ZT_Rendition& pen, const RetainedPrimitive& primitive) {
    switch (primitive.kind) {
        case Kind::Strip:
        case Kind::Strips:
        case Kind::Triangles:
            return TakesOnlyTheTexturedPathInLongTermData(pen, false) && context.stream.InLongTermData() &&
                   context.stream.MeetTexturedStrip();
        case Kind::Segments:
        case Kind::Polyline:
        case Kind::Polylines:
        case Kind::Arc: return LeftOutAsHostStrips(context, pen);
        case Kind::Dots: return false;
    }
    return false;
}

/// Adds, and where refused draws immediately; answers the handle.
RMHandle AddOrDraw(CallContext& context, RetainModeInterface& retained, const ZT_Rendition& pen,
                   const RetainedPrimitive& primitive) {
    // Logical coordinates are the window's own, as they are for the action table's calls.
    const RMLogicalRect window = WindowOf(context.view);
    retained.UpdateLogicalCoordinates(window, window);
    TellHostWhereLogicalPointsLand(context.view, window, window);
    const RMHandle handle = Add(retained, pen, primitive);
    if (!handle && !context.stream.LeavesOutStrokesOf(pen) && !LeftOutAsTexturedStrips(context, pen, primitive))
        DrawImmediately(context.view, pen, primitive, context.stream);
    return handle;
}

}  // namespace

RetainModeInterface* RetainedInterface(CallContext& context) {
    return Options::RetainMode.In(context.view.Device().offered_options());
}

void AddRetained(CallContext& context) {
    RetainModeInterface* retained = RetainedInterface(context);
    if (!retained)
        return;
    const ZT_Rendition pen = LogicalPen(context);
    RetainedEntry entry{DrawUpPrimitive(context), {}, pen.line_weight(), context.stream.CurrentPlace()};
    entry.handle = AddOrDraw(context, *retained, pen, entry.primitive);
    if (!entry.handle)
        return;
    std::vector<RetainedEntry>& entries = context.stream.RetainedEntries();
    if (entries.size() < kMostHandles)
        entries.push_back(std::move(entry));
    else
        retained->ReleaseHandle(entry.handle);
}

void DrawRetained(CallContext& context) {
    RetainModeInterface* retained = RetainedInterface(context);
    std::vector<RetainedEntry>& entries = context.stream.RetainedEntries();
    if (!retained || entries.empty())
        return;
    StreamRandom& random = context.Random();
    ZT_Rendition pen = LogicalPen(context);
    // A host draws by handle with the rendition that it added with, so mostly with the same line weight; now and then
    // another one, which the driver must turn away.
    const auto withWeightOf = [&](const RetainedEntry& entry) {
        if (!random.OneIn(4))
            pen.set_line_weight(entry.lineWeight);
    };

    if (random.OneIn(40)) {
        retained->ClearAll();
        entries.clear();
        return;
    }
    if (random.OneIn(4)) {
        // Several at once, all or none; a hostile count may be none or negative.
        const int count = context.values.Count(0, int(entries.size()));
        std::vector<RMHandle> handles(static_cast<size_t>(std::max(count, 0)));
        const RetainedEntry* first = nullptr;
        for (RMHandle& handle : handles) {
            const RetainedEntry& picked = random.Pick(entries);
            handle = picked.handle;
            first = first ? first : &picked;
        }
        if (first)
            withWeightOf(*first);
        if (retained->DrawHandles(count, handles.data(), pen) && count > 0)
            context.stream.CountDrawByHandle();
        return;
    }
    if (context.values.IsHostile() && random.OneIn(8)) {
        // A handle that the driver never gave: it must be turned away.
        const RMHandle made{random.Next(), random.Next()};
        retained->DrawHandle(made, pen);
        return;
    }

    const size_t index = static_cast<size_t>(random.Below(int(entries.size())));
    RetainedEntry& entry = entries[index];
    if (random.OneIn(5)) {
        retained->ReleaseHandle(entry.handle);
        entries.erase(entries.begin() + std::ptrdiff_t(index));
        return;
    }
    withWeightOf(entry);
    if (retained->DrawHandle(entry.handle, pen)) {
        context.stream.CountDrawByHandle();
        return;
    }
    // Gone stale, or another weight: the host lets it go and adds it again.
    retained->ReleaseHandle(entry.handle);
    entry.handle = AddOrDraw(context, *retained, pen, entry.primitive);
    entry.lineWeight = pen.line_weight();
    if (!entry.handle)
        entries.erase(entries.begin() + std::ptrdiff_t(index));
}

void TakeUpRetainedEntries(CallContext& context, const std::vector<RetainedEntry>& drawn) {
    std::vector<RetainedEntry>& own = context.stream.RetainedEntries();
    std::vector<RetainedEntry> taken;
    taken.reserve(drawn.size());
    for (const RetainedEntry& entry : drawn) {
        const auto same = std::ranges::find_if(own, [&entry](const RetainedEntry& held) {
            return held.drawnUpBy == entry.drawnUpBy && held.lineWeight == entry.lineWeight;
        });
        if (same == own.end()) {
            taken.push_back(entry);
            taken.back().handle = {};
            continue;
        }
        taken.push_back(std::move(*same));
        own.erase(same);
    }
    if (RetainModeInterface* retained = RetainedInterface(context)) {
        for (const RetainedEntry& left : own)
            retained->ReleaseHandle(left.handle);
    }
    own = std::move(taken);
}

void RedrawRetained(CallContext& context) {
    RetainModeInterface* retained = RetainedInterface(context);
    if (!retained)
        return;
    std::vector<RetainedEntry>& entries = context.stream.RetainedEntries();
    ZT_Rendition pen = LogicalPen(context);
    for (auto entry = entries.begin(); entry != entries.end();) {
        pen.set_line_weight(entry->lineWeight);
        if (retained->DrawHandle(entry->handle, pen)) {
            context.stream.CountDrawByHandle();
            ++entry;
            continue;
        }
        retained->ReleaseHandle(entry->handle);
        entry->handle = AddOrDraw(context, *retained, pen, entry->primitive);
        entry = entry->handle ? entry + 1 : entries.erase(entry);
    }
}

}  // namespace Brivant::Graphics::Testing
