#include "batches/glow_lines.h"

#include <zarvo/geometry.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <type_traits>

#include "actions2d/strip_order.h"
#include "base/guard_band.h"
#include "base/inline_buffer.h"
#include "base/straight_run.h"

namespace Brivant::Graphics {
namespace {

/// The half weights from which a line is drawn as a band rather than as a one-pixel core.
constexpr float kThinHalfWeight = 0.5001f;
/// A two-point line up to this half weight is one quad even where its ends differ in depth.
constexpr float kSingleQuadHalfWeight = 0.5000001f;
/// Turns whose sine is at most this have no inner corner: the inner edges meet too far away.
constexpr double kCornerSine = 0.001;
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
float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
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

/// The turn at `v` from direction `d` to `u`.
Turn TurnAt(const ZT_Point& v, const Direction& d, const Direction& u, float e) {
    const float cosine = Dot(d.Plane(), u.Plane());
    Turn turn;
    turn.angle = ZD_ACos(cosine);
    if (d.y * u.x > d.x * u.y)
        turn.angle = -turn.angle;
    if (turn.angle == 0)
        return turn;
    const double sine = std::abs(double{d.y} * u.x - double{d.x} * u.y);
    if (sine <= kCornerSine)
        return turn;
    // The corner is kept however far beyond the segments' ends the inner edges meet, as at a line that turns back on
    // itself: each body is then cut at the line from the vertex through it, which halves the turn (`Body`). Without
    // it the two bodies overlapped along all their length inside the turn, the second laying its glow over the
    // first's core and blending the glow twice.
    const auto m = static_cast<float>(e / sine);
    turn.corner = Corner{At(XY(v) + m * (u.Plane() - d.Plane()), v.z), turn.angle > 0};
    return turn;
}

/// How far `to` lies beyond `from` along `d`.
float Along(Vec2 d, const ZT_Point& from, const ZT_Point& to) {
    return (to.x - from.x) * d.x + (to.y - from.y) * d.y;
}

/// Positive where `p` lies left of the line from `from` through `through`, negative right of it, 0 on it.
float SideOf(const ZT_Point& from, const ZT_Point& through, Vec2 p) {
    const Vec2 line = XY(through) - XY(from);
    const Vec2 r = p - XY(from);
    return line.x * r.y - line.y * r.x;
}

/// A convex outline cut by lines: a segment's band cut at its ends, or a cap cut beside a short segment.
struct ClippedOutline {
    /// A band of four points cut up to four times gains at most one point a cut.
    static constexpr size_t kMostPoints = 8;

    std::array<ZT_Point, kMostPoints> points{};
    uint32_t count = 0;

    void Add(const ZT_Point& point) {
        if (count < kMostPoints)
            points[count++] = point;
    }

    /// Keeps what lies on the side of the line through `from` and `through` where `inside` lies; a point on the line
    /// stays. The depth of a point where the line crosses an edge is taken along that edge.
    void Cut(const ZT_Point& from, const ZT_Point& through, Vec2 inside) {
        const auto side = [&](Vec2 p) { return SideOf(from, through, p); };
        const float keep = side(inside) >= 0 ? 1.0f : -1.0f;
        const std::array<ZT_Point, kMostPoints> before = points;
        const uint32_t n = count;
        count = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const ZT_Point& p = before[i];
            const ZT_Point& q = before[(i + 1) % n];
            const float sp = keep * side(XY(p));
            const float sq = keep * side(XY(q));
            if (sp >= 0)
                Add(p);
            if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
                const float t = sp / (sp - sq);
                Add({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
            }
        }
    }
};

/// The line that parts a short segment's body from its neighbour's inside a turn, from the turn's vertex through its
/// inner corner: the cap at the short segment's other end reaches across it, over what the neighbour's body covers.
struct CapCut {
    ZT_Point from;
    ZT_Point through;

    /// Some corner of the cap lies beyond the line, on the other side from `p`.
    template <size_t N>
    bool Crosses(const ZT_Point (&corners)[N], Vec2 p) const {
        const float own = SideOf(from, through, p);
        return std::ranges::any_of(corners,
                                   [&](const ZT_Point& corner) { return own * SideOf(from, through, XY(corner)) < 0; });
    }
};

/// A line across a band, keeping the side where `inside` lies.
struct BandCut {
    ZT_Point from;
    ZT_Point through;
    Vec2 inside;
};

/// The few cuts of one band.
struct InlineCuts {
    std::array<BandCut, 4> cuts{};
    size_t count = 0;

    void Add(const BandCut& cut) {
        if (count < cuts.size())
            cuts[count++] = cut;
    }
    const BandCut* begin() const { return cuts.data(); }
    const BandCut* end() const { return cuts.data() + count; }
};

/// The inner corner at a segment's start `a`, or its end `b`, as the line from there through it: a corner that lies
/// within the segment cuts its band as putting it in place of the edge's point on its side does.
BandCut StartCut(const ZT_Point& a, Vec2 d, const Corner& corner) {
    return {a, corner.point, XY(a) + d};
}
BandCut EndCut(const ZT_Point& b, Vec2 d, const Corner& corner) {
    return {b, corner.point, XY(b) - d};
}

/// Where a line turns back on itself and the shorter of the two segments ends in a cap, beside the longer one: the
/// longer body is parted at the line across the shorter one's end, square to it. Alongside the shorter segment the
/// two bodies meet on the line that halves the turn; beyond its end the cap there and the longer body meet on the
/// chord from where that line crosses the end's edge to where the cap's reach meets the longer band's inner edge,
/// which keeps to the cap's side what lies nearer its end than the longer line.
struct Hairpin {
    ZT_Point edgeFrom;
    ZT_Point edgeThrough;
    ZT_Point chordFrom;
    ZT_Point chordThrough;
};

/// The hairpin at `v` between the longer segment, along `l` from `v`, and the shorter, along `s` to its end `f`,
/// whose bodies meet on the line from `v` along `w`; none where the cap at `f` does not reach the longer band.
std::optional<Hairpin> HairpinAt(const ZT_Point& v, Vec2 l, Vec2 s, const ZT_Point& f, Vec2 w, float e) {
    const Vec2 toEnd = XY(f) - XY(v);
    const float shortLength = Dot(toEnd, s);
    const float ws = Dot(w, s);
    const float across = Dot(toEnd, Left(l));
    if (!(ws > 0) || across == 0)
        return std::nullopt;
    const Vec2 inner = across > 0 ? Left(l) : Right(l);
    const float offset = std::abs(across);
    const float reach = e * e - (e - offset) * (e - offset);
    if (!(reach >= 0))
        return std::nullopt;
    const float alongLong = Dot(toEnd, l);
    return Hairpin{f, At(XY(f) + Left(s), f.z), At(XY(v) + (shortLength / ws) * w, v.z),
                   At(XY(v) + (alongLong + std::sqrt(reach)) * l + e * inner, v.z)};
}

/// What a turn at `v` from the segment from `p` along `d` to the one along `u` to `q` asks of the pieces about it,
/// where it turns back so sharply that the inner edges meet beyond the end of either segment.
struct TurnBack {
    std::optional<CapCut> startCap;   ///< For the cap at `p`, where the line starts there.
    std::optional<CapCut> endCap;     ///< For the cap at `q`, where the line ends there.
    std::optional<Hairpin> incoming;  ///< Parts the body from `p`.
    std::optional<Hairpin> outgoing;  ///< Parts the body to `q`.
};

TurnBack TurnBackAt(const ZT_Point& p, const ZT_Point& v, const ZT_Point& q, const Direction& d, const Direction& u,
                    const std::optional<Corner>& corner, float e, bool startsAtP, bool endsAtQ) {
    TurnBack back;
    const float cosine = Dot(d.Plane(), u.Plane());
    if (!corner || !(cosine < 0))
        return back;
    const double sine = std::abs(double{d.y} * u.x - double{d.x} * u.y);
    const auto k = static_cast<float>((1 - cosine) * (e / sine));
    if (d.length >= k && u.length >= k)
        return back;
    const Vec2 toCorner = XY(corner->point) - XY(v);
    const float cornerDistance = Length(toCorner);
    if (!(cornerDistance > 0))
        return back;
    const Vec2 w = (1 / cornerDistance) * toCorner;
    const CapCut halving{v, corner->point};
    const Vec2 pq = XY(q) - XY(p);
    const bool endsNear = Dot(pq, pq) < 4 * e * e;
    // A segment is the shorter where the line across its end meets the other segment's line within that segment.
    const float opening = -cosine;
    if (u.length < d.length * opening && endsAtQ) {
        if ((back.incoming = HairpinAt(v, -1.0f * d.Plane(), u.Plane(), q, w, e))) {
            const CapCut chord{back.incoming->chordFrom, back.incoming->chordThrough};
            back.endCap = chord;
            if (startsAtP && endsNear)
                back.startCap = chord;
        }
        return back;
    }
    if (d.length < u.length * opening && startsAtP) {
        if ((back.outgoing = HairpinAt(v, u.Plane(), -1.0f * d.Plane(), p, w, e))) {
            const CapCut chord{back.outgoing->chordFrom, back.outgoing->chordThrough};
            back.startCap = chord;
            if (endsAtQ && endsNear)
                back.endCap = chord;
        }
        return back;
    }
    // Neither reaches past the other's end: the two ends' caps meet on the line that halves the turn, as the bodies do.
    if (u.length >= d.length * opening && d.length >= u.length * opening) {
        if (startsAtP)
            back.startCap = halving;
        if (endsAtQ)
            back.endCap = halving;
    }
    return back;
}

/// The cut for the cap at the far end of a segment that meets its neighbour at `v` with inner corner `corner`, where
/// the neighbour, of length `neighbourLength`, is long enough to cover all of the cap that lies beyond the cut: what
/// lies there is within the distance to the corner and the extent of `v`.
std::optional<CapCut> CutBeside(const ZT_Point& v, const std::optional<Corner>& corner, float neighbourLength,
                                float e) {
    if (!corner)
        return std::nullopt;
    const Vec2 toCorner = XY(corner->point) - XY(v);
    if (!(neighbourLength >= Length(toCorner) + e))
        return std::nullopt;
    return CapCut{v, corner->point};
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

/// Writes the pieces of one call.
class PieceWriter {
public:
    PieceWriter(BatchDriver& driver, const Stroke& stroke) : m_driver(driver), m_stroke(stroke) {}

    /// A square behind `p` for r > 0, ahead of it for r < 0, which the program rounds to a half disc; with a cut, only
    /// what lies on p's side of it.
    void Cap(const ZT_Point& p, Vec2 d, float r, const std::optional<CapCut>& cut = std::nullopt) const {
        const Vec2 side = r * Right(d);
        const Vec2 back = r * d;
        const ZT_Point corners[] = {At(XY(p) + side, p.z), At(XY(p) + side - back, p.z), At(XY(p) - side, p.z),
                                    At(XY(p) - side - back, p.z)};
        if (!cut || !cut->Crosses(corners, XY(p))) {
            Measured(p, corners, Shaders::kGlowKindCap);
            return;
        }
        // The square's corners in outline order.
        ClippedOutline outline;
        for (const size_t i : {0, 1, 3, 2})
            outline.Add(corners[i]);
        outline.Cut(cut->from, cut->through, XY(p));
        if (outline.count < 3)
            return;
        // A square cut across a corner is a triangle, which the sink, taking no piece of fewer than four points,
        // would leave out.
        if (outline.count == 3) {
            EnqueueGlowStrip(m_driver,
                             MeasuredPiece(p.x, p.y, m_stroke.g, m_stroke.h, m_stroke.colorPair, Shaders::kGlowKindCap),
                             outline.count, outline.points.data(), m_stroke.color, m_stroke.fading);
            return;
        }
        // The sink takes four points in strip order and more as an outline.
        const StripOrder strip(outline.points.data(), outline.count);
        EmitThickSegments(m_driver, p, m_stroke.g, m_stroke.h, outline.count,
                          outline.count == 4 ? strip.Data() : outline.points.data(), m_stroke.color, m_stroke.colorPair,
                          Shaders::kGlowKindCap, m_stroke.fading);
    }

    /// The wedge on the outer side of a turn at `v` from `d` to `u`.
    void Wedge(const ZT_Point& v, Vec2 d, float angle, Vec2 u, float r) const {
        const Vec2 chord = d - u;
        const float chordLength = Length(chord);
        if (chordLength == 0)
            return;
        const float s = angle > 0 ? 1.0f : -1.0f;
        const Vec2 from = s * Right(d);
        const Vec2 to = s * Right(u);
        const Vec2 middle = (1 / chordLength) * chord;
        // The program rounds the wedge to the arc of radius r about v from one segment's end edge to the other's: the
        // outline holds that arc between its tangents at its ends, its middle and where they meet, a quarter of the
        // arc from either end. A kite through the middle alone cut its outer rim off, most at the sharpest turns.
        const auto tangentsMeet = [&](Vec2 end) {
            const Vec2 sum = end + middle;
            const float length = Length(sum);
            const Vec2 toward = (1 / length) * sum;
            return At(XY(v) + (r / Dot(toward, end)) * toward, v.z);
        };
        const ZT_Point outline[] = {v, At(XY(v) + r * from, v.z), tangentsMeet(from), tangentsMeet(to),
                                    At(XY(v) + r * to, v.z)};
        Measured(v, outline, Shaders::kGlowKindJoin);
    }

    /// A body from `a` to `b` along `d`, reaching e to either side, its start and end edges square to it unless an
    /// inner corner replaces the edge's point on that side; parted where a shorter neighbour that turns back beside it
    /// ends.
    void Body(const ZT_Point& a, const ZT_Point& b, Vec2 d, const std::optional<Corner>& start,
              const std::optional<Corner>& end, const std::optional<Hairpin>& startHairpin = std::nullopt,
              const std::optional<Hairpin>& endHairpin = std::nullopt) const {
        if (startHairpin || endHairpin) {
            PartedBody(a, b, d, start, end, startHairpin, endHairpin);
            return;
        }
        const float e = m_stroke.e;
        ZT_Point left = At(XY(a) + e * Left(d), a.z);
        ZT_Point right = At(XY(a) + e * Right(d), a.z);
        ZT_Point endLeft = At(XY(b) + e * Left(d), b.z);
        ZT_Point endRight = At(XY(b) + e * Right(d), b.z);
        if (start)
            (start->left ? left : right) = start->point;
        if (end)
            (end->left ? endLeft : endRight) = end->point;
        if (Along(d, left, endLeft) >= 0 && Along(d, right, endRight) >= 0) {
            const ZT_Point strip[] = {left, a, endLeft, right, b, endRight};
            Between(a, b, strip, Shaders::kGlowKindBody);
            return;
        }
        // An inner corner lies beyond the far end of a segment shorter than the distance at which the inner edges
        // meet: the six points would fold over themselves, painting the core beyond the segment's end, or its glow
        // over the core of its neighbour inside the turn. The body is the band of the segment cut by the line from
        // each end through its corner, which parts it from its neighbour's body.
        InlineCuts cuts;
        if (start)
            cuts.Add(StartCut(a, d, *start));
        if (end)
            cuts.Add(EndCut(b, d, *end));
        Band(a, b, d, cuts);
    }

    /// The band of the segment from `a` to `b` along `d`, reaching e to either side, cut by `cuts`.
    template <class Cuts>
    void Band(const ZT_Point& a, const ZT_Point& b, Vec2 d, const Cuts& cuts) const {
        const float e = m_stroke.e;
        ClippedOutline outline;
        outline.Add(At(XY(a) + e * Left(d), a.z));
        outline.Add(At(XY(a) + e * Right(d), a.z));
        outline.Add(At(XY(b) + e * Right(d), b.z));
        outline.Add(At(XY(b) + e * Left(d), b.z));
        for (const BandCut& cut : cuts)
            outline.Cut(cut.from, cut.through, cut.inside);
        if (outline.count < 3)
            return;
        const StripOrder strip(outline.points.data(), outline.count);
        EnqueueGlowStrip(m_driver, BetweenPiece(a, b, Shaders::kGlowKindBody), outline.count, strip.Data(),
                         m_stroke.color, m_stroke.fading);
    }

    /// A body parted across where a shorter neighbour that turns back beside it ends: the part alongside that
    /// neighbour meets it on the line that halves the turn, the rest meets the neighbour's end cap on the chord.
    void PartedBody(const ZT_Point& a, const ZT_Point& b, Vec2 d, const std::optional<Corner>& start,
                    const std::optional<Corner>& end, const std::optional<Hairpin>& startHairpin,
                    const std::optional<Hairpin>& endHairpin) const {
        InlineCuts rest;
        // The part by the turn at `turnEnd`, where `hairpin` parts the body, keeps to that end's side of the line
        // across it; the rest keeps beyond that line and the chord.
        const auto part = [&](const std::optional<Hairpin>& hairpin, const std::optional<BandCut>& corner,
                              const ZT_Point& turnEnd, const ZT_Point& otherEnd) {
            if (!hairpin) {
                if (corner)
                    rest.Add(*corner);
                return;
            }
            InlineCuts alongside;
            if (corner)
                alongside.Add(*corner);
            alongside.Add({hairpin->edgeFrom, hairpin->edgeThrough, XY(turnEnd)});
            Band(a, b, d, alongside);
            rest.Add({hairpin->edgeFrom, hairpin->edgeThrough, XY(otherEnd)});
            rest.Add({hairpin->chordFrom, hairpin->chordThrough, XY(otherEnd)});
        };
        part(startHairpin, start ? std::optional(StartCut(a, d, *start)) : std::nullopt, a, b);
        part(endHairpin, end ? std::optional(EndCut(b, d, *end)) : std::nullopt, b, a);
        Band(a, b, d, rest);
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

    GlowPiece BetweenPiece(const ZT_Point& a, const ZT_Point& b, uint32_t kind) const {
        GlowPiece piece = m_stroke.colorPair;
        piece.widthAndKind = GlowWidthAndKind(m_stroke.g, kind);
        piece.halfWeight = m_stroke.h;
        piece.startX = a.x;
        piece.startY = a.y;
        piece.endX = b.x;
        piece.endY = b.y;
        return piece;
    }

    template <size_t N>
    void Between(const ZT_Point& a, const ZT_Point& b, const ZT_Point (&points)[N], uint32_t kind) const {
        EnqueueGlowStrip(m_driver, BetweenPiece(a, b, kind), N, points, m_stroke.color, m_stroke.fading);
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
    // A line that comes back to its first point's spot at another depth closes there on the screen too: its caps
    // would blend the glow twice over the first and last bodies.
    const bool closed = n >= 2 && Plane::ClosesOnItsFirstPoint(std::span<const P>(pts, static_cast<size_t>(n)));
    const Direction d0 = n >= 2 ? DirectionOf(pts[0], pts[1]) : Direction{};

    if (n == 2 && !clip.Rejected(0, 1) &&
        (driver.Facts().drawOrder || stroke.h < kSingleQuadHalfWeight || pts[0].z == pts[1].z)) {
        writer.Segment(ToFloat(pts[0]), ToFloat(pts[1]), d0.Plane());
        return;
    }

    // The start cap waits for the corner at the first segment's end, which may cut it.
    bool startCap = !closed && clip.Inside(0);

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
    // The last segment's start, its inner corner there, and the length of the segment before it.
    ZT_Point lastStart{};
    std::optional<Corner> lastStartCorner;
    float previousLength = 0;
    // Where the line turns back on itself beside a shorter first or last segment: the cut of the end cap, and the
    // parting of the current body at its start.
    std::optional<CapCut> endCapCut;
    std::optional<Hairpin> startHairpin;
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

        std::optional<Direction> next;
        if (!lastSegment)
            next = DirectionOf(pts[j], pts[j + 1]);
        else if (closed)
            next = d0;

        const ZT_Point v = ToFloat(pts[j]);
        std::optional<Corner> corner;
        Turn turn;
        if (next && next->length != 0 && !rejected) {
            turn = lastSegment ? closing : TurnAt(v, d, *next, e);
            const bool cornerAllowed = lastSegment || clip.Inside(j) || !clip.Rejected(j, j + 1);
            if (turn.angle != 0 && cornerAllowed)
                corner = turn.corner;
        }
        TurnBack back;
        if (corner && !lastSegment) {
            // The next segment ends the line where the points after its end all repeat it.
            int farEnd = j + 1;
            while (farEnd + 1 < n && SameXY(pts[farEnd + 1], pts[farEnd]))
                ++farEnd;
            back = TurnBackAt(a, v, ToFloat(pts[j + 1]), d, *next, corner, e, i == 0 && !closed,
                              farEnd == n - 1 && !closed);
            if (back.endCap)
                endCapCut = back.endCap;
        }
        if (startCap) {
            writer.Cap(ToFloat(pts[0]), d0.Plane(), e,
                       back.startCap ? back.startCap : CutBeside(v, corner, next ? next->length : 0, e));
            startCap = false;
        }
        if (turn.angle != 0 && clip.Inside(j))
            writer.Wedge(v, d.Plane(), turn.angle, next->Plane(), e);

        // Every segment has its body, however short: the caps lie at the line's ends only, and a wedge covers the
        // outer side of a turn alone, so a thin line of short steps, such as a small circle, kept nothing between
        // its ends but slivers.
        if (!rejected)
            writer.Body(a, b, d.Plane(), pending, corner, startHairpin, back.incoming);
        startHairpin = back.outgoing;

        lastStart = a;
        lastStartCorner = pending;
        if (next) {
            previousLength = d.length;
            d = *next;
        }
        pending = corner;
        i = j;
    }

    if (startCap)
        writer.Cap(ToFloat(pts[0]), d0.Plane(), e);
    if (!closed && clip.Inside(n - 1))
        writer.Cap(ToFloat(pts[n - 1]), d.Plane(), -e,
                   endCapCut ? endCapCut : CutBeside(lastStart, lastStartCorner, previousLength, e));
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
