#include "call_stream.h"

#include <qrn/diagnostics.h>
#include <zarvo/actions.h>
#include <zarvo/image.h>
#include <zarvo/material.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "calls_3d.h"
#include "device3d/actions/strip_routes.h"
#include "device3d/host_interface_3d.h"
#include "driver/host_interface.h"
#include "host/typeface.h"
#include "option_calls.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Level;
using Host::View;
namespace Record = ZT_Actions;

/// The glow width of every glowing pen: the driver keeps the first width that it is given.
constexpr uint32_t kGlowWidth = 2;
/// How many times more often a retained call comes within long-term data, the only place where it is not refused.
constexpr int kRetainedInLongTermData = 8;
/// One value in this many is an edge value in a hostile stream.
constexpr int kStrikeOdds = 10;

template <class T>
constexpr T kInfinity = std::numeric_limits<T>::infinity();
template <class T>
constexpr T kNaN = std::numeric_limits<T>::quiet_NaN();

constexpr int32_t kEdgeIntegers[] = {
    std::numeric_limits<int32_t>::min(),
    std::numeric_limits<int32_t>::min() + 1,
    std::numeric_limits<int32_t>::max(),
    std::numeric_limits<int32_t>::max() - 1,
    0,
    -1,
    1 << 24,
    -(1 << 24),
    1 << 30,
    -(1 << 30),
    32767,
    -32768,
};
constexpr float kEdgeFloats[] = {
    kNaN<float>,
    kInfinity<float>,
    -kInfinity<float>,
    1e19f,
    -1e19f,
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(),
    0.0f,
    -0.0f,
    16777217.0f,
    2147483648.0f,
};
constexpr double kEdgeDoubles[] = {
    kNaN<double>,
    kInfinity<double>,
    -kInfinity<double>,
    1e19,
    -1e19,
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::denorm_min(),
    0.0,
    -0.0,
    1e300,
    9007199254740993.0,
    2147483648.0,
};
constexpr int kEdgeCounts[] = {0, -1, std::numeric_limits<int32_t>::min(), 1};

template <class T>
std::span<const T> EdgeValues() {
    if constexpr (std::is_same_v<T, int32_t>)
        return kEdgeIntegers;
    else if constexpr (std::is_same_v<T, float>)
        return kEdgeFloats;
    else
        return kEdgeDoubles;
}

}  // namespace

// Numbers

uint64_t StreamRandom::Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

int StreamRandom::Below(int count) {
    return count <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(count));
}

int StreamRandom::Between(int low, int high) {
    return low + Below(high - low + 1);
}

double StreamRandom::Real(double low, double high) {
    return low + (high - low) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

bool CallValues::Strike() {
    return IsHostile() && m_random.OneIn(kStrikeOdds);
}

template <class T>
T CallValues::Edge() {
    return m_random.Pick(EdgeValues<T>());
}

int CallValues::EdgeCount() {
    return m_random.Pick(std::span<const int>(kEdgeCounts));
}

template <class T>
T CallValues::Coordinate(double low, double high) {
    if (Strike())
        return Edge<T>();
    const double value = m_random.Real(low, high);
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(std::lround(value));
    else
        return static_cast<T>(value);
}

int32_t CallValues::Integer(int32_t low, int32_t high) {
    return Strike() ? Edge<int32_t>() : m_random.Between(low, high);
}

int CallValues::Count(int low, int high) {
    return Strike() ? EdgeCount() : m_random.Between(low, high);
}

double CallValues::Real(double low, double high) {
    return Strike() ? Edge<double>() : m_random.Real(low, high);
}

ZT_RGB32 CallValues::Color(bool opaque) {
    const auto argb = static_cast<uint32_t>(m_random.Next());
    return ZT_RGB32::from_argb(opaque ? argb | 0xFF000000 : argb);
}

// Patterns

PatternPool::PatternPool(Hostility hostility) {
    const std::vector<std::vector<double>> ordinary = {
        {6, -6}, {12, -3, 0, -3}, {2, -2}, {20, -4, 4, -4}, {0, -5}, {8, -2, 0, -2, 0, -2},
    };
    for (const auto& entries : ordinary)
        m_patterns.emplace_back(entries);
    m_patterns.emplace_back(std::vector<double>{10, -10}, ZT_End_Mode::Dots);
    m_patterns.emplace_back(std::vector<double>{5, -5}, ZT_End_Mode::Solid, ZT_Pattern_Class::Hatch);
    if (hostility == Hostility::Ordinary)
        return;

    // No length, lengths that do not add up, and patterns far finer or coarser than a pixel.
    const std::vector<std::vector<double>> hostile = {
        {},
        {0},
        {0, 0, 0},
        {-0.0, 0},
        {kNaN<double>, -1},
        {kInfinity<double>, -1},
        {1, -kInfinity<double>},
        {1e19, -1e19},
        {1e-300, -1e-300},
        {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()},
        {-3, -4},
        {1, 2, 3},
        std::vector<double>(1000, 0.25),
    };
    for (const auto& entries : hostile)
        m_patterns.emplace_back(entries);
    m_patterns.emplace_back(std::vector<double>{kNaN<double>}, ZT_End_Mode::Dots, ZT_Pattern_Class::Hatch);
    m_patterns.emplace_back(std::vector<double>{}, ZT_End_Mode::Solid, ZT_Pattern_Class::Hatch);
    m_patterns.emplace_back(std::vector<double>{0, -0.0}, ZT_End_Mode::Dots);
}

// Pens

ZT_Int_Rectangle CallContext::ClippedArea() const {
    const ZT_Int_Rectangle& clip = pen.clip_rectangle();
    const ZT_Int_Rectangle window = view.Bounds();
    const ZT_Int_Rectangle area{std::max(clip.left, window.left), std::min(clip.right, window.right),
                                std::max(clip.bottom, window.bottom), std::min(clip.top, window.top)};
    return area.left <= area.right && area.bottom <= area.top ? area : window;
}

namespace {

/// One way of changing a pen, of which each call takes some.
struct PenChange {
    int odds;  ///< One call in this many takes it.
    void (*change)(ZT_Rendition& pen, CallValues& values, const View& view, const PatternPool& patterns);
};

ZT_Shared_Image SmallImage(CallValues& values, int maxSide) {
    StreamRandom& random = values.Random();
    const int width = values.IsHostile() && random.OneIn(8) ? 0 : random.Between(1, maxSide);
    const int height = values.IsHostile() && random.OneIn(8) ? 0 : random.Between(1, maxSide);
    ZT_Shared_Image image(width, height, ZT_Raster_Format::RGB32);
    for (int row = 0; row < height; ++row) {
        std::span<uint8_t> bytes = image->writable_row(row);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random.Next());
    }
    return image;
}

ZT_Line_Type_Set LineTypes(CallValues& values, const PatternPool& patterns) {
    StreamRandom& random = values.Random();
    std::vector<ZT_Line_Type> types;
    const int count = random.Between(1, 3);
    for (int i = 0; i < count; ++i) {
        if (random.OneIn(5)) {
            types.emplace_back();
            continue;
        }
        types.emplace_back(random.Pick(patterns.Patterns()), values.Real(0.5, 6), values.Real(0, 8), values.Real(0, 8),
                           values.Real(-10, 10));
    }
    return ZT_Line_Type_Set(std::move(types), values.Real(0.5, 3));
}

std::vector<uint16_t> DashList(CallValues& values) {
    StreamRandom& random = values.Random();
    std::vector<uint16_t> dashes(static_cast<size_t>(random.Between(values.IsHostile() ? 0 : 1, 6)));
    for (uint16_t& dash : dashes) {
        constexpr uint16_t kEdgeDashes[] = {0, 32768, 65535};
        dash = values.Strike() ? random.Pick(std::span(kEdgeDashes)) : static_cast<uint16_t>(random.Between(1, 12));
    }
    return dashes;
}

const PenChange kPenChanges[] = {
    {4,
     [](ZT_Rendition& pen, CallValues& values, const View&, const PatternPool&) {
         pen.set_transparency(true);
         pen.set_color(values.Color(false));
     }},
    {4, [](ZT_Rendition& pen, CallValues& values, const View&,
           const PatternPool&) { pen.set_color(values.Color(values.Random().OneIn(2)), true); }},
    {3, [](ZT_Rendition& pen, CallValues& values, const View&,
           const PatternPool&) { pen.set_line_weight(values.Integer(1, 9)); }},
    {5,
     [](ZT_Rendition& pen, CallValues& values, const View&, const PatternPool&) {
         constexpr int32_t kCodes[] = {ZT_Line_Pattern::Dashed,    ZT_Line_Pattern::Dotted,
                                       ZT_Line_Pattern::DashDot,   ZT_Line_Pattern::FineDotted,
                                       ZT_Line_Pattern::Selection, 5};
         if (values.Random().OneIn(3))
             pen.set_custom_line_pattern(DashList(values));
         else
             pen.set_line_pattern(values.Strike() ? values.Edge<int32_t>() : values.Random().Pick(std::span(kCodes)));
         if (values.Random().OneIn(2))
             pen.set_pattern_mode(ZT_Pattern_Mode::Contrast);
     }},
    {4,
     [](ZT_Rendition& pen, CallValues& values, const View&, const PatternPool&) {
         StreamRandom& random = values.Random();
         pen.set_line_caps(ZT_Line_Cap{random.Below(4)}, ZT_Line_Cap{random.Below(4)});
         pen.set_line_join(ZT_Line_Join{random.Below(4)});
     }},
    {5, [](ZT_Rendition& pen, CallValues& values, const View&,
           const PatternPool& patterns) { pen.set_line_type_set(LineTypes(values, patterns)); }},
    {7,
     [](ZT_Rendition& pen, CallValues& values, const View&, const PatternPool&) {
         constexpr ZT_Face_Mode kModes[] = {ZT_Face_Mode::Stipple, ZT_Face_Mode{3}, ZT_Face_Mode{5}};
         pen.set_face_mode(values.Random().Pick(std::span(kModes)));
     }},
    {8,
     [](ZT_Rendition& pen, CallValues& values, const View&, const PatternPool&) {
         pen.set_material(ZT_Glow_Material({values.Color(true), values.Color(true), kGlowWidth}));
     }},
    {6,
     [](ZT_Rendition& pen, CallValues& values, const View&, const PatternPool&) {
         pen.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(SmallImage(values, 5))));
     }},
    {4,
     [](ZT_Rendition& pen, CallValues& values, const View& view, const PatternPool&) {
         // The host keeps its clip rectangles within the window's coordinate range; a hostile one may be empty.
         StreamRandom& random = values.Random();
         const ZT_Int_Rectangle window = view.Bounds();
         const int left = random.Between(-4, window.right);
         const int bottom = random.Between(-4, window.top);
         const bool empty = values.Strike();
         pen.set_clip_rectangle({left, empty ? left - 1 : random.Between(left, window.right + 4), bottom,
                                 empty ? bottom : random.Between(bottom, window.top + 4)});
     }},
    {6,
     [](ZT_Rendition& pen, CallValues& values, const View& view, const PatternPool&) {
         StreamRandom& random = values.Random();
         std::vector<ZT_Contour> contours(static_cast<size_t>(random.Between(1, 2)));
         for (ZT_Contour& contour : contours) {
             contour.resize(static_cast<size_t>(random.Between(3, 6)));
             for (ZT_Point& point : contour) {
                 point = {values.Coordinate<float>(-8, view.Width() + 8),
                          values.Coordinate<float>(-8, view.Height() + 8)};
             }
         }
         pen.set_complex_clip(ZT_Contour_Set(std::move(contours)));
     }},
    {6,
     [](ZT_Rendition& pen, CallValues& values, const View&, const PatternPool&) {
         pen.set_marker_symbol(ZT_Marker_Symbol{values.Random().Between(1, 4)});
         pen.set_marker_radius(values.Integer(1, 6));
     }},
};

// Points and arrays

template <ZT_Space S>
constexpr bool kClippedSpace = S == ZT_Space::kDC || S == ZT_Space::kDCI;

template <ZT_Space S>
std::vector<ZT_Point_Of<S>> Points(CallContext& context, int count) {
    using Point = ZT_Point_Of<S>;
    using Coordinate = typename Point::Coordinate;
    const ZT_Int_Rectangle area = kClippedSpace<S> ? context.ClippedArea() : context.view.Bounds();
    const double margin = kClippedSpace<S> ? 0 : std::max(area.right, area.top) / 2.0;
    std::vector<Point> points(static_cast<size_t>(std::max(count, 0)));
    for (Point& point : points) {
        point = {context.values.Coordinate<Coordinate>(area.left - margin, area.right + margin),
                 context.values.Coordinate<Coordinate>(area.bottom - margin, area.top + margin)};
    }
    if (context.values.Strike() && !points.empty()) {
        // Coincident points: all of them, or runs of them.
        const bool all = context.Random().OneIn(2);
        for (size_t i = 1; i < points.size(); ++i) {
            if (all || context.Random().OneIn(2))
                points[i] = points[i - 1];
        }
    }
    return points;
}

std::vector<ZT_RGB32> Colors(CallContext& context, int count) {
    std::vector<ZT_RGB32> colors(static_cast<size_t>(std::max(count, 1)));
    for (ZT_RGB32& color : colors) {
        color = context.values.Color(!context.pen.transparency());
        // After the colour is drawn up, so that the call's other numbers stay as they are.
        if (context.stream.WithoutVertexColors() || context.stream.DrawsLayerHere())
            color = context.pen.color();
    }
    return colors;
}

/// A point count: mostly a few, now and then many.
int PointCount(CallContext& context, int fewest) {
    return context.values.Count(fewest, context.Random().OneIn(10) ? 300 : 12);
}

/// Calls `call.template operator()<S>()` for one of the spaces in `spaces`.
template <ZT_Space... Spaces, class Call>
void InOneSpace(CallContext& context, const Call& call) {
    constexpr ZT_Space kSpaces[] = {Spaces...};
    const ZT_Space chosen = kSpaces[context.Random().Below(sizeof...(Spaces))];
    ((chosen == Spaces ? call.template operator()<Spaces>() : void()), ...);
}

template <class Call>
void InAnySpace(CallContext& context, const Call& call) {
    InOneSpace<ZT_Space::k2D, ZT_Space::kDC, ZT_Space::k2DI, ZT_Space::kDCI, ZT_Space::k2DD>(context, call);
}

double Angle(CallValues& values) {
    return values.Real(-2 * std::numbers::pi, 4 * std::numbers::pi);
}

Host::Typeface& StreamTypeface() {
    static Host::Typeface typeface;
    return typeface;
}

/// Markers without a symbol are dots, which the 2D device draws as no line: a picture of the lines alone leaves them
/// out there, so that they are compared as strictly as every other primitive that is no line.
bool DotsAmongStrokes(const CallContext& context) {
    return context.stream.StrokesOnly() && !context.stream.DotsAreLines() &&
           context.pen.marker_symbol() == ZT_Marker_Symbol::None;
}

/// Whether the strip of `context` is one that the stream leaves out as a textured strip in long-term data
/// (`CallStream::LeaveOutTexturedStripsInLongTermData`); `textured` for the textured strip's record. Those are the
/// strips that the 3D device sends to the 2D pipeline's textured path alone there, by its own rule. Called once its
/// numbers are drawn up, so that the calls after it keep theirs.
bool LeftOutAsTexturedStrip(CallContext& context, bool textured) {
    return context.stream.InLongTermData() && TakesOnlyTheTexturedPathInLongTermData(context.pen, textured) &&
           context.stream.MeetTexturedStrip();
}

/// Draws up, and drops, what a call left out as textured strips would have drawn up after its check: a call made
/// within another (`CallStream::CallOneWithin`) shares that call's numbers, and those after it must stay as they are.
/// Each is drawn up as often as the call would draw it, in whatever order: in an ordinary stream and a hostile one
/// alike each takes a fixed count of numbers.
template <class... Drawn>
void DropDrawnUp(const Drawn&...) {}

/// `LeftOutAsHostStrips` of the call's own pen.
bool LeftOutAsHostStrips(CallContext& context) {
    return LeftOutAsHostStrips(context, context.pen);
}

/// Whether an ellipse is drawn whole or only its outline, an arc.
enum class EllipsePart : uint8_t { Filled, Arc };

template <class Point>
void DrawArc(CallContext& context, ZT_Action<ZT_Draw_Ellipse<Point>> record, EllipsePart part) {
    using Coordinate = typename Point::Coordinate;
    CallValues& values = context.values;
    const ZT_Int_Rectangle area = context.ClippedArea();
    const Point center{values.Coordinate<Coordinate>(area.left, area.right),
                       values.Coordinate<Coordinate>(area.bottom, area.top)};
    const double largest = context.Random().OneIn(6) ? 2000 : std::max(context.view.Width(), context.view.Height());
    const Point radii{values.Coordinate<Coordinate>(0, largest), values.Coordinate<Coordinate>(0, largest)};
    const ZT_RGB32 color = values.Color(true);
    // The host draws an arc as a polyline of its pen, and so a wide one with stippled faces as strips. The 3D device
    // hands it an ellipse that does not glow, which it fills as one strip of the pen: one with stippled faces is such a
    // strip whatever its weight.
    const bool leftOut =
        part == EllipsePart::Arc ? LeftOutAsHostStrips(context) : LeftOutAsTexturedStrip(context, false);
    if (leftOut)
        return DropDrawnUp(Angle(values), Angle(values), Angle(values), context.Random().OneIn(2));
    context.view.Draw(record, context.pen, center, radii, Angle(values), Angle(values), Angle(values),
                      context.Random().OneIn(2) ? &color : nullptr);
}

}  // namespace

void PaintInWindowColor(View& view, uint32_t color, const ZT_Int_XY& lower, const ZT_Int_XY& upper) {
    const auto [bottom, top] = std::minmax(lower.y, upper.y);
    const auto [first, last] = std::minmax(lower.x, upper.x);
    // Pixel (x, y) of the host has its device pixels' centres at (x + 0.5, y - 0.5) of the engine path at a backing
    // scale of 1, at (x + 0.25 or 0.75, y - 0.25 or 0.75) at a scale of 2, and at (x, y) of the 2D pipeline at 1. The
    // strip's edges lie an eighth of a pixel from the nearest of all of them.
    const float left = float(first) - 0.125f, right = float(last) + 0.875f;
    const float low = float(bottom) - 0.875f, high = float(top) + 0.125f;
    const ZT_Point corners[] = {{left, low}, {right, low}, {left, high}, {right, high}};
    view.Draw(Record::Polytriangle<ZT_Space::kDC>, view.Pen(color), 4, corners);
}

namespace {

/// Some of the calls of a picture, with the driver's long-term data between them.
void DrawLongTermData(CallContext& context);

/// One dot, in the pen's colour or a colour of its own.
void DrawDot(CallContext& c) {
    InOneSpace<ZT_Space::k2D, ZT_Space::kDC, ZT_Space::k2DI, ZT_Space::kDCI>(c, [&]<ZT_Space S>() {
        const auto point = Points<S>(c, 1);
        const ZT_RGB32 color = c.values.Color(true);
        c.view.Draw(Record::Dot<S>, c.pen, point[0], c.Random().OneIn(2) ? &color : nullptr);
    });
}
/// How many calls a long-term section holds: the first number that it draws after its pen.
int CallsInLongTermData(StreamRandom& random) {
    return random.Between(1, 8);
}

const CallKind kCallKinds[] = {
    {"polyline", 12, true,
     [](CallContext& c) {
         InAnySpace(c, [&]<ZT_Space S>() {
             const int count = PointCount(c, 2);
             const auto points = Points<S>(c, count);
             if (LeftOutAsHostStrips(c))
                 return;
             c.view.Draw(Record::Polyline<S>, c.pen, count, points.data());
         });
     },
     true},
    {"colorized polyline", 5, true,
     [](CallContext& c) {
         InAnySpace(c, [&]<ZT_Space S>() {
             const int count = PointCount(c, 2);
             const auto points = Points<S>(c, count);
             if (LeftOutAsHostStrips(c))
                 return DropDrawnUp(Colors(c, count), c.Random().OneIn(2));
             c.view.Draw(Record::ColorizedPolyline<S>, c.pen, count, points.data(), Colors(c, count).data(),
                         c.Random().OneIn(2));
         });
     },
     true},
    {"Gouraud polyline", 4, true,
     [](CallContext& c) {
         InAnySpace(c, [&]<ZT_Space S>() {
             const int count = PointCount(c, 2);
             const auto points = Points<S>(c, count);
             if (LeftOutAsHostStrips(c))
                 return DropDrawnUp(Colors(c, count));
             c.view.Draw(Record::GouraudPolyline<S>, c.pen, count, points.data(), Colors(c, count).data());
         });
     },
     true},
    {"triangle strip", 6, true,
     [](CallContext& c) {
         InAnySpace(c, [&]<ZT_Space S>() {
             const int count = PointCount(c, 3);
             const auto points = Points<S>(c, count);
             if (LeftOutAsTexturedStrip(c, false))
                 return;
             c.view.Draw(Record::Polytriangle<S>, c.pen, count, points.data());
         });
     }},
    {"colorized strip", 3, true,
     [](CallContext& c) {
         InAnySpace(c, [&]<ZT_Space S>() {
             const int count = PointCount(c, 3);
             const auto points = Points<S>(c, count);
             if (LeftOutAsTexturedStrip(c, false))
                 return DropDrawnUp(Colors(c, count), c.Random().OneIn(2));
             c.view.Draw(Record::ColorizedPolytriangle<S>, c.pen, count, points.data(), Colors(c, count).data(),
                         c.Random().OneIn(2));
         });
     }},
    {"Gouraud strip", 3, true,
     [](CallContext& c) {
         InAnySpace(c, [&]<ZT_Space S>() {
             const int count = PointCount(c, 3);
             const auto points = Points<S>(c, count);
             if (LeftOutAsTexturedStrip(c, false))
                 return DropDrawnUp(Colors(c, count));
             c.view.Draw(Record::GouraudPolytriangle<S>, c.pen, count, points.data(), Colors(c, count).data());
         });
     }},
    {"textured strip", 4, true,
     [](CallContext& c) {
         InAnySpace(c, [&]<ZT_Space S>() {
             const int count = PointCount(c, 3);
             const auto points = Points<S>(c, count);
             std::vector<ZT_Parameter> parameters(static_cast<size_t>(std::max(count, 0)));
             for (ZT_Parameter& parameter : parameters)
                 parameter = {c.values.Coordinate<float>(-0.5, 1.5), c.values.Coordinate<float>(-0.5, 1.5), 0};
             std::vector<float> weights(parameters.size(), 1.0f);
             std::vector<ZT_Vector> normals(parameters.size(), ZT_Vector{0, 0, 1});
             const std::vector<ZT_RGB32> tint = Colors(c, count);
             if (LeftOutAsTexturedStrip(c, true))
                 return DropDrawnUp(c.Random().OneIn(2), c.values.Integer(2, 3), c.Random().OneIn(3),
                                    c.Random().OneIn(6));
             c.view.Draw(Record::TexturedPolytriangle<S>, c.pen, count, points.data(),
                         c.Random().OneIn(2) ? tint.data() : nullptr, parameters.data(), c.values.Integer(2, 3),
                         c.Random().OneIn(3) ? weights.data() : nullptr,
                         c.Random().OneIn(6) ? normals.data() : nullptr);
         });
     }},
    {"dot", 4, true, DrawDot},
    {"markers", 3, true,
     [](CallContext& c) {
         const int count = c.values.Count(1, 10);
         const auto points = Points<ZT_Space::k2DI>(c, count);
         if (DotsAmongStrokes(c))
             return;
         c.view.Draw(Record::Polymarker2DI, c.pen, count, points.data());
     },
     true},
    {"colorized markers", 2, true,
     [](CallContext& c) {
         const int count = c.values.Count(1, 10);
         const auto points = Points<ZT_Space::k2DI>(c, count);
         const std::vector<ZT_RGB32> colors = Colors(c, count);
         if (DotsAmongStrokes(c))
             return;
         c.view.Draw(Record::ColorizedPolymarker2DI, c.pen, count, points.data(),
                     c.Random().OneIn(4) ? nullptr : colors.data(), c.Random().OneIn(2));
     },
     true},
    {"polygon", 5, true,
     [](CallContext& c) {
         const int count = PointCount(c, 3);
         std::vector<ZT_Point> points = Points<ZT_Space::k2D>(c, count);
         if (c.Random().OneIn(2)) {
             // Convex, which the driver keeps on the GPU.
             const float x = c.values.Coordinate<float>(0, c.view.Width());
             const float y = c.values.Coordinate<float>(0, c.view.Height());
             const float radius = c.values.Coordinate<float>(1, c.view.Width());
             for (size_t i = 0; i < points.size(); ++i) {
                 const double angle = 2 * std::numbers::pi * double(i) / double(points.size());
                 points[i] = {x + radius * float(std::cos(angle)), y + radius * float(std::sin(angle))};
             }
         }
         const std::vector<ZT_RGB32> colors = Colors(c, count);
         if (LeftOutAsTexturedStrip(c, false))
             return DropDrawnUp(c.Random().OneIn(2));
         c.view.Draw(Record::Polygon2D, c.pen, count, points.data(), c.Random().OneIn(2) ? nullptr : colors.data());
     }},
    {"filled ellipse", 1, true,
     [](CallContext& c) { DrawArc<ZT_DCI_Point>(c, Record::EllipseDCI, EllipsePart::Filled); }},
    {"elliptical arc", 5, true, [](CallContext& c) { DrawArc<ZT_Point>(c, Record::EllipticalArcDC, EllipsePart::Arc); },
     true},
    {"integer elliptical arc", 4, true,
     [](CallContext& c) { DrawArc<ZT_DCI_Point>(c, Record::EllipticalArcDCI, EllipsePart::Arc); }, true},
    {"text", 3, false,
     [](CallContext& c) {
         // The layout is the host's; its sizes and places come from the stream.
         using TextObject = Vornhelm::Brivant::PAL::TextObject;
         CallValues& values = c.values;
         TextObject& object =
             StreamTypeface().ForSize(c.Random().Pick(std::span<const double>(std::array{8.0, 24.0, 90.0})));
         const double scale = values.Real(4, 60) / 1024;
         object.parameters = {.xScale = scale * values.Real(0.5, 1.5),
                              .yScale = scale,
                              .obliqueAngle = values.Real(-0.4, 0.4),
                              .rotationAngle = values.Real(-3, 3)};
         object.parameters.setDevicePosition(values.Coordinate<float>(0, c.view.Width()),
                                             values.Coordinate<float>(0, c.view.Height()));
         constexpr wchar_t kLetters[] = L"AgW7 .\u00e9\u4e2d";
         std::wstring text(static_cast<size_t>(c.Random().Between(1, 8)), L'A');
         for (wchar_t& letter : text)
             letter = values.Strike() ? wchar_t(c.Random().Pick(std::span<const int>(std::array{0, 0xD800, 0xFFFF})))
                                      : kLetters[c.Random().Below(int(std::size(kLetters)) - 1)];
         Host::TextLayout layout = Host::Typeface::LayOut(object, text);
         for (ZT_DCI_Point& corner : layout.corners) {
             if (values.Strike())
                 corner = {values.Edge<int32_t>(), values.Edge<int32_t>()};
         }
         const int count = values.Strike() ? values.EdgeCount() : int(text.size());
         c.view.Draw(Record::Text, c.pen, c.Random().OneIn(8) ? nullptr : &object, layout.corners.data(), text.data(),
                     count, c.Random().OneIn(2));
     }},
    {"pixels", 3, true,
     [](CallContext& c) {
         CallValues& values = c.values;
         const int width = values.Count(1, 12);
         const int height = values.Count(1, 12);
         const int64_t left = values.Integer(-4, c.view.Width());
         const int64_t top = values.Integer(0, c.view.Height() + 4);
         const int64_t right = left + width - 1;
         const int64_t bottom = top - height + 1;
         // A call whose corners do not fit the host's integers cannot be made.
         if (right != int32_t(right) || bottom != int32_t(bottom))
             return;
         const int64_t rowBytes = values.Strike() ? c.Random().Between(0, 3) : 4 * std::max(width, 0);
         std::vector<uint32_t> pixels(static_cast<size_t>(std::max(width, 1)) *
                                      static_cast<size_t>(std::max(height, 1)));
         for (uint32_t& pixel : pixels)
             pixel = values.Color(true).argb();
         c.view.Draw(Record::Image, c.pen, {int32_t(left), int32_t(top)}, {int32_t(right), int32_t(bottom)},
                     uint32_t(rowBytes), pixels.data(), nullptr);
     }},
    {"image", 3, true,
     [](CallContext& c) {
         const ZT_Shared_Image image = SmallImage(c.values, 12);
         image->set_flag(ZT_Image_Flag::Cacheable, c.Random().OneIn(2));
         const ZT_DCI_Point position{c.values.Integer(-4, c.view.Width()), c.values.Integer(0, c.view.Height() + 4)};
         c.view.Draw(c.Random().OneIn(2) ? Record::Image2DI : Record::ImageDCI, c.pen, position, image);
     }},
    {"glyph blit", 2, true,
     [](CallContext& c) {
         CallValues& values = c.values;
         const int width = values.Count(1, 10);
         const int height = values.Count(1, 10);
         const int pitch = !values.Strike() ? std::max(width, 0)
                           : width > 0      ? c.Random().Between(-width, 0)
                                            : c.Random().Between(-4, 4);
         // As long as the rows say, whichever way they run.
         const size_t rows = static_cast<size_t>(std::max(height, 1));
         std::vector<uint8_t> coverage(rows * static_cast<size_t>(std::abs(pitch)) +
                                       static_cast<size_t>(std::max(width, 1)));
         for (uint8_t& byte : coverage)
             byte = static_cast<uint8_t>(c.Random().Next());
         const uint8_t* first = pitch < 0 ? coverage.data() + (rows - 1) * size_t(-pitch) : coverage.data();
         const ZT_RGB32 ink = values.Color(false);
         const ZT_Int_XY position{values.Integer(-4, c.view.Width()), values.Integer(0, c.view.Height() + 4)};
         c.view.Get(Options::BlitGlyph)(c.view.Device(), c.pen, position, &ink, width, height, pitch, first);
     }},
    {"read back", 1, true,
     [](CallContext& c) {
         CallValues& values = c.values;
         ZT_Shared_Image image;
         if (c.Random().OneIn(4)) {
             // The depth kept as an image target, which drawing its placeholder puts back.
             c.view.Draw(Record::CreateImageTarget, image);
             if (image && c.Random().OneIn(2))
                 c.view.Draw(Record::ImageDCI, c.pen, {0, c.view.Height() - 1}, image);
             return;
         }
         constexpr ZT_Raster_Format kFormats[] = {ZT_Raster_Format::RGB32, ZT_Raster_Format::Any,
                                                  ZT_Raster_Format::Bitonal, ZT_Raster_Format{99}};
         const ZT_DCI_Point first{values.Integer(0, c.view.Width() - 1), values.Integer(0, c.view.Height() - 1)};
         const ZT_DCI_Point second{values.Integer(0, c.view.Width() - 1), values.Integer(0, c.view.Height() - 1)};
         // Into memory, or kept on the GPU behind a placeholder.
         const ZT_Raster_Format format = values.IsHostile()    ? c.Random().Pick(std::span(kFormats))
                                         : c.Random().OneIn(2) ? ZT_Raster_Format::RGB32
                                                               : ZT_Raster_Format::Any;
         c.view.Draw(Record::ReadColorImageDCI, c.pen, first, second, format, image);
         // Drawn back over the region that it was read from. The rows of one read into memory count from the top.
         const auto [low, high] = std::minmax(first.y, second.y);
         const int64_t top = format == ZT_Raster_Format::RGB32 ? int64_t{c.view.Height()} - 1 - low : high;
         if (image && std::in_range<int32_t>(top) && c.Random().OneIn(2)) {
             c.view.Draw(c.Random().OneIn(2) ? Record::Image2DI : Record::ImageDCI, c.pen,
                         {first.x, static_cast<int32_t>(top)}, image);
         }
     },
     // What it draws back of a picture's lines, where it read them or, in logical coordinates that a resized view
     // maps elsewhere, beside them, is line pixels there as each API drew them, so a picture of the lines alone draws
     // it back too.
     false, false, true},
    {"keep region", 1, true,
     [](CallContext& c) {
         CallValues& values = c.values;
         const ZT_Int_XY lower{values.Integer(-2, c.view.Width()), values.Integer(-2, c.view.Height())};
         const ZT_Int_XY upper{values.Integer(-2, c.view.Width()), values.Integer(-2, c.view.Height())};
         if (!c.stream.PaintsKeptRegion()) {
             c.stream.NoteKeptForNextSection();
             c.view.Get(Options::CopyQuibBackBufferImage)(&c.view.Device(), lower, upper);
             return;
         }
         // Painted where the driver keeps it: its rows between the corners whichever way they lie, its columns from
         // the lower corner's to the upper's, and the lower corner's column alone where the upper one lies left of
         // it. A region painted larger, or within the section that keeps it, leaves out of the picture of what the
         // sections do not get back pixels where a section shows what was drawn before it on one API alone, as it
         // may.
         const ZT_Int_XY kept{std::max(lower.x, upper.x), upper.y};
         if (c.stream.InLongTermData())
             c.stream.PaintBeforeNextSection(lower, kept);
         else
             PaintInWindowColor(c.view, c.stream.WindowColor(), lower, kept);
     },
     // What it keeps of a picture's lines comes back in the next section's picture, so a picture of the lines alone
     // keeps it too: there those lines are among the later picture's.
     false, false, true},
    {"long-term data", 4, true, DrawLongTermData, false, true},
    // Outside long-term data these are refused, and drawn immediately; inside it they come more often.
    {"retained add", 2, true, AddRetained},
    {"draw by handle", 2, true, DrawRetained},
};

}  // namespace

bool LeftOutAsHostStrips(CallContext& context, const ZT_Rendition& pen) {
    const bool stripsForTheTexturedPath = pen.line_weight() > 1 && TakesOnlyTheTexturedPathInLongTermData(pen, false);
    return context.stream.InLongTermData() && stripsForTheTexturedPath && context.stream.MeetTexturedStrip();
}

std::span<const CallKind> CallKinds() {
    return kCallKinds;
}

// The stream

CallStream::CallStream(uint64_t seed, Hostility hostility, const PatternPool& patterns, bool bothApis,
                       bool callsOptions, bool records3D, bool shadowsAndLayer, bool nullHandles, bool staleHandles)
    : m_seed(seed),
      m_hostility(hostility),
      m_random(seed),
      m_patterns(patterns),
      m_callsOptions(callsOptions),
      m_shadows(shadowsAndLayer ? MakeShadowScene() : nullptr),
      m_nullHandles(nullHandles && hostility == Hostility::Hostile),
      m_kept(staleHandles && records3D && hostility == Hostility::Hostile ? MakeKeptHostObjects() : nullptr) {
    // Those of the shadow maps and the layer come last, so that a stream without them picks as it always did.
    for (std::span<const CallKind> kinds :
         {CallKinds(), callsOptions ? OptionCallKinds() : std::span<const CallKind>(),
          records3D ? Device3DCallKinds() : std::span<const CallKind>(),
          shadowsAndLayer ? ShadowAndLayerCallKinds() : std::span<const CallKind>()}) {
        for (const CallKind& kind : kinds) {
            if (bothApis && !kind.drawsOnBothApis)
                continue;
            const bool retained = kind.call == AddRetained || kind.call == DrawRetained;
            m_kinds.insert(m_kinds.end(), static_cast<size_t>(kind.weight), &kind);
            if (bothApis && !kind.alikeInLongTermData)
                continue;
            m_longTermKinds.insert(m_longTermKinds.end(),
                                   static_cast<size_t>(kind.weight * (retained ? kRetainedInLongTermData : 1)), &kind);
        }
    }
}

namespace {

constexpr Level kStreamLevels[] = {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced};

struct ViewSize {
    int width;
    int height;
};

ViewSize RandomSize(StreamRandom& random) {
    return {random.Between(8, 160), random.Between(8, 120)};
}

}  // namespace

void CallStream::Start(View& view) {
    RestoreSettings(view);
    if (RetainModeInterface* retained = Options::RetainMode.In(view.Device().offered_options()))
        retained->ClearAll();
    const ViewSize size = RandomSize(m_random);
    view.Resize(size.width, size.height);
    m_level = m_random.Pick(std::span(kStreamLevels));
    view.SetLevel(m_level);
    // The driver keeps the logical rectangles that it was last handed, and takes none while the retained mode is off:
    // mapped onto the window of the seed's own size, integer lines drawn before the stream maps them itself land where
    // they do whatever was played before, and so where the seed's pictures drawn again put them.
    MapLogicalOntoWindow(view);
}

void CallStream::ChangeView(View& view) {
    if (m_random.OneIn(3)) {
        const ViewSize size = RandomSize(m_random);
        view.Resize(size.width, size.height);
    }
    if (m_random.OneIn(4)) {
        m_level = m_random.Pick(std::span(kStreamLevels));
        view.SetLevel(m_level);
    }
    if (m_callsOptions) {
        CallValues values(m_random, m_hostility);
        ChangeSettings(view, values);
    }
    if (m_shadows) {
        CallValues values(m_random, m_hostility);
        CallContext context{*this, view, values, m_patterns, view.Pen(0xFFFFFFFF)};
        RenderShadowMaps(context, *m_shadows);
    }
    if (m_levelAfterChange)
        view.SetLevel(m_level);
}

Host::Picture CallStream::DrawPicture(View& view) {
    BeginPicture(view);
    return EndPicture(view);
}

void CallStream::BeginPicture(View& view) {
    m_paintsBeforeNextSection.clear();
    if (m_beforePicture)
        m_beforePicture(view, m_pictures);
    m_windowColor = static_cast<uint32_t>(m_random.Next()) | 0xFF000000;
    view.BeginPicture(m_windowColor);
    m_pictureFirst = m_calls;
    if (!m_retained.empty())
        RedrawKeptContent(view);
    m_pictureCallsLeft = m_random.Between(6, 30);
}

void CallStream::DrawPictureCalls(View& view, int count) {
    count = std::min(count, m_pictureCallsLeft);
    m_pictureCallsLeft -= count;
    DrawCalls(view, m_random, count);
}

Host::Picture CallStream::EndPicture(View& view) {
    DrawPictureCalls(view, m_pictureCallsLeft);
    ++m_pictures;
    return EndAndRead(view);
}

bool LinesFadeInLongTermData(const ZT_Device_Data& device) {
    const ZT_Option_Table& options = device.current_options();
    const int32_t level = options.find("LineFadingLevel")->value().as_int();
    return options.find("LineFading")->value().as_int() == 1 && level >= 1 && level <= 3;
}

uint32_t LayerColorOver(uint32_t windowColor) {
    constexpr uint32_t kHalf = 0x80000000;
    const auto channel = [windowColor](int shift) { return int((windowColor >> shift) & 0xFF); };
    const int brightest = std::max({channel(0), channel(8), channel(16)});
    const int darkest = std::min({channel(0), channel(8), channel(16)});
    return brightest >= 255 - darkest ? kHalf : kHalf | 0xFFFFFF;
}

bool IsDevice3D(const View& view) {
    return view.Find(Options::GetCurrentFrameData) != nullptr;
}

Host::Picture EndAndRead(View& view, const std::function<void()>& between) {
    // The 3D device is read from its colour target once the picture has ended; the 2D device before it is shown.
    if (IsDevice3D(view)) {
        view.EndPicture();
        if (between)
            between();
        const QRN::Devices::FrameData* frame = view.Get(Options::GetCurrentFrameData)(&view.Device());
        if (!frame)
            throw std::runtime_error("the 3D device gave no frame");
        return Host::Picture::FromRgba(frame->bytes.data(), frame->width, frame->height, frame->width * 4);
    }
    Host::Picture picture;
    try {
        picture = view.ReadPicture();
        if (between)
            between();
    } catch (...) {
        // The picture ends whatever the read gave, so that the host's brackets stay balanced for the next one.
        view.EndPicture();
        throw;
    }
    view.EndPicture();
    return picture;
}

void CallStream::PaintRegionsKeptForNextSection(View& view) {
    for (const auto& [lower, upper] : std::exchange(m_paintsBeforeNextSection, {}))
        PaintInWindowColor(view, m_windowColor, lower, upper);
}

void CallStream::RedrawKeptContent(View& view) {
    // Its numbers come from the seed and the calls so far, so that the stream's own stay as they are.
    StreamRandom random(m_seed ^ static_cast<uint64_t>(m_calls));
    CallValues values(random, m_hostility);
    CallContext context{*this, view, values, m_patterns, DrawUpPen(view, values)};
    m_inLongTermData = true;
    NoteSectionBegun();
    view.BeginLongTermData();
    RedrawRetained(context);
    view.EndLongTermData();
    m_inLongTermData = false;
}

ZT_Rendition CallStream::DrawUpPen(View& view, CallValues& values) {
    ZT_Rendition pen = view.Pen(values.Color(true).argb());
    for (const PenChange& change : kPenChanges) {
        if (values.Random().OneIn(change.odds))
            change.change(pen, values, view, m_patterns);
    }
    // After all the changes, so that the calls draw up the same numbers.
    if (m_withoutClipRegions)
        pen.set_complex_clip(ZT_Contour_Set());
    if (m_withoutContrastLines && pen.pattern_mode() == ZT_Pattern_Mode::Contrast)
        pen.set_pattern_mode(ZT_Pattern_Mode::Transparent);
    if (DrawsLayerHere()) {
        pen.set_color(ZT_RGB32::from_argb(LayerColorOver(m_windowColor)));
        pen.set_transparency(true);
        pen.set_material(ZT_Material());
        pen.set_face_mode(ZT_Face_Mode::Solid);
        pen.set_line_pattern(ZT_Line_Pattern::Solid);
    }
    return pen;
}

void CallStream::DrawCalls(View& view, StreamRandom& seeds, int count) {
    for (int i = 0; i < count; ++i) {
        StreamRandom random(seeds.Next());
        const int64_t number = m_calls++;
        CallValues values(random, m_hostility);
        const CallKind& kind = *random.Pick(m_inLongTermData ? m_longTermKinds : m_kinds);
        CallContext context{*this, view, values, m_patterns, DrawUpPen(view, values)};
        const bool retained = kind.call == AddRetained || kind.call == DrawRetained;
        const bool strokes = DrawsStrokes(kind);
        const bool leftOutAsNoStroke = m_strokesOnly && !strokes && !retained && !kind.holdsCalls && !kind.changesLines;
        const bool kept = !m_keep || m_keep(number);
        const bool leftOutForItsPen = kept && strokes && LeavesOutStrokes(context.pen, number);
        if (!kept || leftOutAsNoStroke || leftOutForItsPen) {
            // A section left out still numbers the calls that it holds, so that every later call keeps its number.
            if (kind.call == DrawLongTermData && !m_inLongTermData)
                m_calls += CallsInLongTermData(context.Random());
            if (!kept && m_takenUpEntries) {
                if (const auto drawn = m_takenUpEntries->find(number); drawn != m_takenUpEntries->end())
                    TakeUpRetainedEntries(context, drawn->second);
            }
            continue;
        }
        m_lastCall = kind.name;
        if (m_trace) {
            std::printf("%scall %lld: %s\n", m_traceName.c_str(), static_cast<long long>(number), kind.name);
            std::fflush(stdout);
        }
        if (number == m_paintWindowBefore)
            PaintInWindowColor(view, m_windowColor, {-1, -1}, {view.Width(), view.Height()});
        const bool opensSection = kind.call == DrawLongTermData && !m_inLongTermData;
        m_currentCall = number;
        m_callsWithin = 0;
        kind.call(context);
        if (!m_takenUpEntries && (retained || kind.holdsCalls))
            m_entriesAfter.insert_or_assign(number, m_retained);
        if (opensSection)
            m_sections.push_back({m_pictures, m_pictureFirst, number, m_calls - 1, std::exchange(m_sectionClear, -1),
                                  LinesFadeInLongTermData(view.Device()), m_sectionKeptFrom});
    }
}

bool CallStream::DrawsStrokes(const CallKind& kind) const {
    return kind.strokes || (m_dotsAreLines && kind.call == DrawDot);
}

bool CallStream::LeavesOutStrokes(const ZT_Rendition& pen, int64_t call) {
    if (LeavesOutStrokesOf(pen) || (m_onlyStrokesOf && call != *m_onlyStrokesOf))
        return true;
    if (pen.complex_clip() && (m_clippedStrokes.empty() || m_clippedStrokes.back().call != call))
        m_clippedStrokes.push_back({m_pictures, call});
    return false;
}

void CallStream::CallOneWithin(CallContext& context) {
    const std::pair<int64_t, int> place{m_currentCall, m_callsWithin++};
    const CallKind& kind = *context.Random().Pick(m_inLongTermData ? m_longTermKinds : m_kinds);
    const bool retained = kind.call == AddRetained || kind.call == DrawRetained;
    const bool strokes = DrawsStrokes(kind);
    const bool leftOut = kind.holdsCalls || (m_strokesOnly && !strokes && !retained && !kind.changesLines) ||
                         (strokes && LeavesOutStrokes(context.pen, m_currentCall));
    if (!leftOut) {
        if (m_trace) {
            std::printf("%s  within it: %s\n", m_traceName.c_str(), kind.name);
            std::fflush(stdout);
        }
        kind.call(context);
    }
    if (!m_takenUpWithin) {
        m_numbersAfterWithin.insert_or_assign(place, context.Random());
        return;
    }
    if (const auto drawn = m_takenUpWithin->find(place); drawn != m_takenUpWithin->end())
        context.Random() = drawn->second;
}

namespace {

void DrawLongTermData(CallContext& context) {
    // Sections do not nest.
    if (context.stream.InLongTermData())
        return;
    context.stream.PaintRegionsKeptForNextSection(context.view);
    context.stream.SetInLongTermData(true);
    context.stream.NoteSectionBegun();
    context.view.BeginLongTermData();
    const int count = CallsInLongTermData(context.Random());
    RedrawRetained(context);
    context.stream.DrawCalls(context.view, context.Random(), count);
    context.view.EndLongTermData();
    context.stream.SetInLongTermData(false);
}

}  // namespace

Host::Picture DrawOrdinaryFrame(View& view, const PatternPool& patterns) {
    constexpr uint64_t kOrdinarySeed = 0x5EED;
    CallStream stream(kOrdinarySeed, Hostility::Ordinary, patterns, true, false, IsDevice3D(view));
    return stream.DrawPicture(view);
}

}  // namespace Brivant::Graphics::Testing
