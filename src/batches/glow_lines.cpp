#include "batches/glow_lines.h"

#include <zarvo/geometry.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "actions2d/strip_order.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"

namespace Brivant::Graphics {
namespace {

/// The half weights from which a line is drawn as a band rather than as a one-pixel core.
constexpr float kThinHalfWeight = 0.5001f;
/// A two-point line up to this half weight is one quad even where its ends differ in depth.
constexpr float kSingleQuadHalfWeight = 0.5000001f;
/// Turns whose sine is at most this have no inner corner: the inner edges meet too far away.
constexpr double kCornerSine = 0.001;
/// A thin line's segments up to this length draw no body; their caps and wedges cover them.
constexpr float kShortestBody = 1.25f;
/// How far around the device rectangle, in weights, a line's pieces may reach.
constexpr float kClipMarginWeights = 6.0f;
/// Pixels beyond the window from which the pieces, whose corners are placed in single precision and which the glow
/// program measures from their first point, may lose a line between far ends: a line with a point farther off is cut
/// to the band around the window in double precision first.
constexpr double kGlowFarReach = 0x1p20;

struct Vec2 {
    float x = 0;
    float y = 0;
};

Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(float s, Vec2 a) {
    return {s * a.x, s * a.y};
}
Vec2 Right(Vec2 d) {
    return {d.y, -d.x};
}
Vec2 Left(Vec2 d) {
    return {-d.y, d.x};
}

/// A unit direction on the screen with the length of its segment there; (1, 0) and 0 for a segment without length.
struct Direction {
    float x = 1;
    float y = 0;
    float length = 0;

    Vec2 Plane() const { return {x, y}; }
};

template <class P>
bool SameXY(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y;
}

template <class P>
bool Same(const P& a, const P& b) {
    return SameXY(a, b) && a.z == b.z;
}

/// The difference in the point type's own arithmetic, converted to float.
template <class P>
float Difference(decltype(P::x) to, decltype(P::x) from) {
    if constexpr (std::is_integral_v<decltype(P::x)>)
        return static_cast<float>(int64_t{to} - int64_t{from});
    else
        return static_cast<float>(to - from);
}

/// The pieces lie on the screen, so the direction and length leave the depth out: a device point's z is its depth,
/// which the 3D device's points carry scaled to the depth buffer's range, millions of units deep. A segment a hundred
/// pixels long that went that deep would otherwise have a direction along the depth and pieces of no width.
template <class P>
Direction DirectionOf(const P& from, const P& to) {
    const float dx = Difference<P>(to.x, from.x);
    const float dy = Difference<P>(to.y, from.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0))
        return {};
    return {dx / length, dy / length, length};
}

template <class P>
ZT_Point ToFloat(const P& point) {
    return {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
}

ZT_Point At(Vec2 xy, float z) {
    return {xy.x, xy.y, z};
}

Vec2 XY(const ZT_Point& point) {
    return {point.x, point.y};
}

/// The measures of one call.
struct Stroke {
    float h = 0;
    float g = 0;
    float e = 0;
    ZT_RGB32 color;
    GlowPiece colorPair;
    int32_t fading = 0;
};

Stroke MeasureStroke(BatchDriver& driver, const ZT_Rendition& rendition, const ZT_RGB32& color) {
    const ZT_Glow glow = rendition.glow();
    Stroke stroke;
    const float w = std::max(1.0f, driver.LineThickness() * static_cast<float>(rendition.line_weight()));
    stroke.h = 0.5f * w;
    // The pieces reach no farther than their records let the glow go.
    stroke.g = std::min(static_cast<float>(glow.width) + (driver.AntiAliasing() ? 1.0f : 0.0f), kWidestGlow);
    stroke.e = stroke.g + stroke.h;
    stroke.color = stroke.h < kThinHalfWeight ? color : glow.highlight_color;
    stroke.colorPair = GlowColorPair(glow.glow_color);
    stroke.fading = rendition.fading();
    return stroke;
}

/// An inner corner: where the inner edges of two segments meet, replacing the points on that side.
struct Corner {
    ZT_Point point;
    bool left = false;
};

struct Turn {
    float angle = 0;  ///< Negative for a right turn; 0 for none.
    std::optional<Corner> corner;
};

/// The turn at `v` from direction `d` of a segment of length `lengthD` to `u` of one of `lengthU`.
Turn TurnAt(const ZT_Point& v, const Direction& d, const Direction& u, float e) {
    const float cosine = d.x * u.x + d.y * u.y;
    Turn turn;
    turn.angle = ZD_ACos(cosine);
    if (d.y * u.x > d.x * u.y)
        turn.angle = -turn.angle;
    if (turn.angle == 0)
        return turn;
    const double sine = std::abs(double{d.y} * u.x - double{d.x} * u.y);
    if (sine <= kCornerSine)
        return turn;
    const auto m = static_cast<float>(e / sine);
    const float k = (1 - cosine) * m;
    if (m >= k || (d.length >= k && u.length >= k))
        turn.corner = Corner{At(XY(v) + m * (u.Plane() - d.Plane()), v.z), turn.angle > 0};
    return turn;
}

/// Writes the pieces of one call.
class PieceWriter {
public:
    PieceWriter(BatchDriver& driver, const Stroke& stroke) : m_driver(driver), m_stroke(stroke) {}

    /// A square behind `p` for r > 0, ahead of it for r < 0, which the program rounds to a half disc.
    void Cap(const ZT_Point& p, Vec2 d, float r) const {
        const Vec2 side = r * Right(d);
        const Vec2 back = r * d;
        const ZT_Point corners[] = {At(XY(p) + side, p.z), At(XY(p) + side - back, p.z), At(XY(p) - side, p.z),
                                    At(XY(p) - side - back, p.z)};
        Measured(p, corners, Shaders::kGlowKindCap);
    }

    /// The wedge on the outer side of a turn at `v` from `d` to `u`.
    void Wedge(const ZT_Point& v, Vec2 d, float angle, Vec2 u, float r) const {
        const Vec2 chord = d - u;
        const float chordLength = std::sqrt(chord.x * chord.x + chord.y * chord.y);
        if (chordLength == 0)
            return;
        const float s = angle > 0 ? 1.0f : -1.0f;
        const ZT_Point corners[] = {v, At(XY(v) + s * r * Right(d), v.z), At(XY(v) + s * r * Right(u), v.z),
                                    At(XY(v) + (r / chordLength) * chord, v.z)};
        Measured(v, corners, Shaders::kGlowKindJoin);
    }

    /// A body from `a` to `b` between its start edge `left`, `right` and its end edge `endLeft`, `endRight`.
    void Body(const ZT_Point& a, const ZT_Point& b, const ZT_Point& left, const ZT_Point& right,
              const ZT_Point& endRight, const ZT_Point& endLeft) const {
        const ZT_Point strip[] = {left, a, endLeft, right, b, endRight};
        Between(a, b, strip, Shaders::kGlowKindBody);
    }

    /// A lone two-point segment, with its caps in one quad.
    void Segment(const ZT_Point& a, const ZT_Point& b, Vec2 d) const {
        const float extent = m_stroke.g + m_stroke.h;
        const Vec2 along = extent * d;
        const Vec2 side = extent * Left(d);
        const ZT_Point corners[] = {At(XY(a) - along + side, a.z), At(XY(a) - along - side, a.z),
                                    At(XY(b) + along + side, b.z), At(XY(b) + along - side, b.z)};
        Between(a, b, corners, Shaders::kGlowKindSegment);
    }

private:
    template <size_t N>
    void Measured(const ZT_Point& start, const ZT_Point (&points)[N], uint32_t kind) const {
        EmitThickSegments(m_driver, start, m_stroke.g, m_stroke.h, N, points, m_stroke.color, m_stroke.colorPair, kind,
                          m_stroke.fading);
    }

    template <size_t N>
    void Between(const ZT_Point& a, const ZT_Point& b, const ZT_Point (&points)[N], uint32_t kind) const {
        GlowPiece piece = m_stroke.colorPair;
        piece.widthAndKind = GlowWidthAndKind(m_stroke.g, kind);
        piece.halfWeight = m_stroke.h;
        piece.startX = a.x;
        piece.startY = a.y;
        piece.endX = b.x;
        piece.endY = b.y;
        EnqueueGlowStrip(m_driver, piece, N, points, m_stroke.color, m_stroke.fading);
    }

    BatchDriver& m_driver;
    const Stroke& m_stroke;
};

/// The outcodes of a clipped line: which side of the grown rectangle each point lies beyond; null when unclipped.
struct Clipping {
    const uint16_t* outcodes = nullptr;

    bool Inside(int point) const { return !outcodes || outcodes[point] == 0; }
    /// Both ends lie beyond one side.
    bool Rejected(int from, int to) const { return outcodes && (outcodes[from] & outcodes[to]) != 0; }
};

/// The pieces of a polyline whose leading repeats are already dropped, in the stroke's colour.
template <class P>
void DrawPieces(BatchDriver& driver, const Stroke& stroke, int n, const P* pts, Clipping clip) {
    const PieceWriter writer(driver, stroke);
    const float e = stroke.e;
    const bool closed = n >= 2 && Same(pts[0], pts[n - 1]);
    const Direction d0 = n >= 2 ? DirectionOf(pts[0], pts[1]) : Direction{};

    if (n == 2 && !clip.Rejected(0, 1) &&
        (driver.Facts().drawOrder || stroke.h < kSingleQuadHalfWeight || pts[0].z == pts[1].z)) {
        writer.Segment(ToFloat(pts[0]), ToFloat(pts[1]), d0.Plane());
        return;
    }

    if (!closed && clip.Inside(0))
        writer.Cap(ToFloat(pts[0]), d0.Plane(), e);

    // The turn at the first point of a closed line, from its last segment of some length into its first.
    Turn closing;
    std::optional<Corner> pending;
    if (closed) {
        int last = n - 1;
        while (last > 1 && SameXY(pts[last], pts[last - 1]))
            --last;
        if (!clip.Rejected(0, 1) && !clip.Rejected(last - 1, last)) {
            closing = TurnAt(ToFloat(pts[0]), DirectionOf(pts[last - 1], pts[last]), d0, e);
            if (clip.Inside(0))
                pending = closing.corner;
            else
                closing.corner.reset();
        }
    }

    Direction d = d0;
    for (int i = 0; i < n - 1;) {
        // j: the last of the run of points equal to the next point that differs from i.
        int j = i + 1;
        while (j < n - 1 && SameXY(pts[j], pts[i]))
            ++j;
        if (SameXY(pts[j], pts[i]))
            break;
        while (j + 1 < n && SameXY(pts[j + 1], pts[j]))
            ++j;
        const bool lastSegment = j == n - 1;
        const bool rejected = clip.Rejected(i, j);

        const ZT_Point a = ToFloat(pts[i]);
        const ZT_Point b = ToFloat(pts[i + 1]);
        ZT_Point left = At(XY(a) + e * Left(d.Plane()), a.z);
        ZT_Point right = At(XY(a) + e * Right(d.Plane()), a.z);
        if (pending)
            (pending->left ? left : right) = pending->point;

        std::optional<Direction> next;
        if (!lastSegment)
            next = DirectionOf(pts[j], pts[j + 1]);
        else if (closed)
            next = d0;

        std::optional<Corner> corner;
        if (next && next->length != 0 && !rejected) {
            const ZT_Point v = ToFloat(pts[j]);
            const Turn turn = lastSegment ? closing : TurnAt(v, d, *next, e);
            if (turn.angle != 0) {
                if (clip.Inside(j))
                    writer.Wedge(v, d.Plane(), turn.angle, next->Plane(), e);
                const bool cornerAllowed = lastSegment || clip.Inside(j) || !clip.Rejected(j, j + 1);
                if (cornerAllowed)
                    corner = turn.corner;
            }
        }

        if (!rejected && (d.length > kShortestBody || stroke.h > 0.5f)) {
            ZT_Point endLeft = At(XY(b) + e * Left(d.Plane()), b.z);
            ZT_Point endRight = At(XY(b) + e * Right(d.Plane()), b.z);
            if (corner)
                (corner->left ? endLeft : endRight) = corner->point;
            writer.Body(a, b, left, right, endRight, endLeft);
        }

        if (next)
            d = *next;
        pending = corner;
        i = j;
    }

    if (!closed && clip.Inside(n - 1))
        writer.Cap(ToFloat(pts[n - 1]), d.Plane(), -e);
}

/// The first point that is not followed by one equal to it in x and y; the last point when all are.
template <class P>
int FirstDistinct(int count, const P* points) {
    int first = 0;
    while (first + 1 < count && SameXY(points[first], points[first + 1]))
        ++first;
    return first;
}

int32_t Saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

ZT_Int_Rectangle Grown(const ZT_Int_Rectangle& r, int64_t by) {
    return {Saturated(r.left - by), Saturated(r.right + by), Saturated(r.bottom - by), Saturated(r.top + by)};
}

/// The record of a piece measured from `start` alone.
GlowPiece MeasuredPiece(float startX, float startY, float g, float h, const GlowPiece& colorPair, uint32_t kind) {
    GlowPiece piece = colorPair;
    piece.widthAndKind = GlowWidthAndKind(g, kind);
    piece.halfWeight = h;
    piece.startX = startX;
    piece.startY = startY;
    piece.endX = -1;
    piece.endY = -1;
    return piece;
}

/// The smallest piece a sink draws.
constexpr uint32_t kSinkPoints = 4;

}  // namespace

void EmitThickSegments(BatchDriver& driver, const ZT_Point& start, float g, float h, uint32_t count,
                       const ZT_Point* points, const ZT_RGB32& color, const GlowPiece& colorPair, uint32_t kind,
                       int32_t fadingLevel) {
    if (count < kSinkPoints)
        return;
    const GlowPiece piece = MeasuredPiece(start.x, start.y, g, h, colorPair, kind);
    if (count == kSinkPoints) {
        EnqueueGlowStrip(driver, piece, count, points, color, fadingLevel);
        return;
    }
    const StripOrder strip(points, count);
    EnqueueGlowStrip(driver, piece, count, strip.Data(), color, fadingLevel);
}

void EmitContourTriangles(BatchDriver& driver, const ZT_DCI_Point& centre, float g, float h, uint32_t count,
                          const ZT_DCI_Point* points, const ZT_RGB32& color, const GlowPiece& colorPair, uint32_t kind,
                          int32_t fadingLevel) {
    if (count < kSinkPoints)
        return;
    const GlowPiece piece =
        MeasuredPiece(static_cast<float>(centre.x), static_cast<float>(centre.y), g, h, colorPair, kind);
    const StripOrder strip(points, count);
    EnqueueGlowStrip(driver, piece, count, strip.Data(), color, fadingLevel);
}

namespace {

/// Calls `draw(count, points)` for each piece of a line in pixels with a point far beyond the window that lies in the
/// band around it, and answers true; answers false, drawing nothing, for any other line. The band reaches beyond the
/// window by more than the clip margin and the glow about a cut end, so nothing drawn at a cut end shows.
template <class P, class Draw>
bool DrawnInBand(BatchDriver& driver, const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32& color,
                 const Draw& draw) {
    if (driver.Facts().projection != ProjectionKind::Pixel || rendition.integer_coordinates())
        return false;
    const Stroke stroke = MeasureStroke(driver, rendition, color);
    const double margin = GuardBand::kMargin + kClipMarginWeights * 2.0 * stroke.h + 2.0 * stroke.e;
    const IntSize device = driver.DeviceSize();
    const std::span<const P> line(points, static_cast<size_t>(count));
    if (GuardBand::AroundWindow(device.width, device.height, std::max(margin, kGlowFarReach)).HoldsAll(line))
        return false;
    const BandPieces pieces(GuardBand::AroundWindow(device.width, device.height, margin), line, &color, 0);
    pieces.ForEach([&](uint32_t n, const ZT_Point_D* piece, const ZT_RGB32*) { draw(static_cast<int>(n), piece); });
    return true;
}

}  // namespace

template <class P>
void DrawThickSegments(BatchDriver& driver, const ZT_Rendition& rendition, int count, const P* points,
                       const ZT_RGB32* colors, bool single) {
    if (count <= 0 || !colors)
        return;
    const int first = FirstDistinct(count, points);
    // Only the first colour is used; a colour list is stepped past the dropped points to find it.
    const ZT_RGB32& color = single ? colors[0] : colors[first];
    const auto drawPiece = [&](int n, const ZT_Point_D* piece) {
        DrawThickSegments(driver, rendition, n, piece, &color, true);
    };
    if (DrawnInBand(driver, rendition, count, points, color, drawPiece))
        return;
    const Stroke stroke = MeasureStroke(driver, rendition, color);
    DrawPieces(driver, stroke, count - first, points + first, {});
}

template <class P>
void DrawThickPolyline(BatchDriver& driver, const ZT_Rendition& rendition, int count, const P* points,
                       const ZT_RGB32& color) {
    if (count <= 0)
        return;
    const auto drawPiece = [&](int n, const ZT_Point_D* piece) {
        DrawThickPolyline(driver, rendition, n, piece, color);
    };
    if (DrawnInBand(driver, rendition, count, points, color, drawPiece))
        return;
    InlineBuffer<uint16_t> outcodes(static_cast<size_t>(count));
    const float w = std::max(1.0f, driver.LineThickness() * static_cast<float>(rendition.line_weight()));
    const auto margin = static_cast<int32_t>(kClipMarginWeights * w);
    const ZT_Int_Rectangle& device = rendition.clip_rectangle();
    const ZT_Int_Rectangle shrunk = Grown(device, -int64_t{margin});
    if (shrunk.left < shrunk.right && shrunk.bottom < shrunk.top &&
        ZD_Clip(shrunk, count, points, outcodes.Data()) == count) {
        DrawThickSegments(driver, rendition, count, points, &color, true);
        return;
    }
    // The pieces reach their extent beyond the line, which a wide glow takes past that margin: the rectangle that
    // rejects points and segments also holds everything that comes within that reach of the window, and a pixel more.
    const Stroke stroke = MeasureStroke(driver, rendition, color);
    const int64_t reach = std::max<int64_t>(margin, static_cast<int64_t>(std::ceil(stroke.e)) + 1);
    if (ZD_Clip(Grown(device, reach), count, points, outcodes.Data()) == 0)
        return;
    const int first = FirstDistinct(count, points);
    DrawPieces(driver, stroke, count - first, points + first, {outcodes.Data() + first});
}

#define VX_INSTANTIATE_THICK_LINES(P)                                                                   \
    template void DrawThickPolyline(BatchDriver&, const ZT_Rendition&, int, const P*, const ZT_RGB32&); \
    template void DrawThickSegments(BatchDriver&, const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool);
VX_INSTANTIATE_THICK_LINES(ZT_DCI_Point)
VX_INSTANTIATE_THICK_LINES(ZT_Point)
VX_INSTANTIATE_THICK_LINES(ZT_Point_D)
#undef VX_INSTANTIATE_THICK_LINES

}  // namespace Brivant::Graphics
