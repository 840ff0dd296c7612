// Primitives of every line batch crossing each other in the host's order: whatever batch each takes, the one drawn
// later lies over the one drawn earlier, with the host's draw order on or off, at every level, in long-term data, at a
// backing scale of 2, with the textured smooth lines and drawn into the incremental layer.
#include <algorithm>
#include <array>
#include <cmath>
#include <format>
#include <span>
#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class BatchWeave3D : public Actions3DTest {};
INSTANTIATE_ON_EVERY_SETUP(BatchWeave3D);

/// One kind of line, by the batch the engine path gives it.
struct LineKind {
    const char* name;
    int weight;
    bool smooth;
    bool translucent;
    bool polyline;  ///< Three points or more: the wide polylines' batch.
};

constexpr LineKind kKinds[] = {
    {"thin", 0, false, false, false},
    {"smooth", 0, true, false, false},
    {"wide two-point", 4, true, false, false},
    {"hard wide two-point", 4, false, false, false},
    {"wide polyline", 4, true, false, true},
    {"translucent thin", 0, false, true, false},
    {"translucent wide polyline", 4, true, true, true},
    {"translucent hard two-point", 3, false, true, false},
};
/// The thin lines alone, which no state change between them draws early: only the order of their batches keeps them
/// in the host's order.
constexpr LineKind kThinKinds[] = {
    {"thin", 0, false, false, false},
    {"smooth", 0, true, false, false},
    {"translucent thin", 0, false, true, false},
    {"translucent smooth", 0, true, true, false},
};
constexpr int kKindCount = std::size(kKinds);
constexpr int kStep = 8;
constexpr int kMargin = 6;
constexpr int kWidth = 2 * kMargin + kStep * (kKindCount - 1) + 1;
constexpr int kHeight = 2 * kMargin + kStep * (2 * kKindCount - 1) + 1;

ZT_Rendition PenOf(View3D& view, const LineKind& kind, uint32_t opaque) {
    const uint32_t color = kind.translucent ? (opaque & 0xFFFFFF) | 0x80000000 : opaque;
    ZT_Rendition pen(view.Device());
    pen.set_color(ZT_RGB32::from_argb(color));
    pen.set_transparency(kind.translucent);
    pen.set_anti_aliasing(kind.smooth);
    if (kind.weight > 0)
        pen.set_line_weight(kind.weight);
    return pen;
}

/// Host point on the centre of pixel (x, y).
ZT_Point At(double x, double y) {
    return {float(x + 0.5), float(y - 0.5), 0};
}

void DrawRow(View3D& view, const LineKind& kind, uint32_t color, int y) {
    const ZT_Rendition pen = PenOf(view, kind, color);
    if (kind.polyline) {
        // The hook at the far end keeps it a polyline of three points, away from the crossings.
        const ZT_Point points[] = {At(1, y), At(kWidth - 3, y), At(kWidth - 3, y + 2)};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, points);
    } else {
        const ZT_Point points[] = {At(1, y), At(kWidth - 2, y)};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, points);
    }
}

void DrawColumn(View3D& view, const LineKind& kind, uint32_t color, int x) {
    const ZT_Rendition pen = PenOf(view, kind, color);
    if (kind.polyline) {
        const ZT_Point points[] = {At(x, 1), At(x, kHeight - 3), At(x + 2, kHeight - 3)};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 3, points);
    } else {
        const ZT_Point points[] = {At(x, 1), At(x, kHeight - 2)};
        view->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, points);
    }
}

int RowOf(int pass, int i) {
    return kMargin + kStep * (pass == 0 ? i : kKindCount + i);
}
int ColumnOf(int j) {
    return kMargin + kStep * j;
}

/// The kind of column `j` and of row `i` of each pass: each pass cycles through the kinds from another one.
const LineKind& ColumnKind(std::span<const LineKind> kinds, int j) {
    return kinds[(j + 3) % kinds.size()];
}
const LineKind& RowKind(std::span<const LineKind> kinds, int pass, int i) {
    return kinds[(i + (pass == 0 ? 0 : 5)) % kinds.size()];
}

/// Red rows, then blue columns over them, then green rows over the columns.
void DrawWeave(View3D& view, std::span<const LineKind> kinds) {
    const int n = int(kinds.size());
    for (int i = 0; i < n; ++i)
        DrawRow(view, RowKind(kinds, 0, i), 0xFFFF0000, RowOf(0, i));
    for (int j = 0; j < n; ++j)
        DrawColumn(view, ColumnKind(kinds, j), 0xFF0000FF, ColumnOf(j));
    for (int i = 0; i < n; ++i)
        DrawRow(view, RowKind(kinds, 1, i), 0xFF00FF00, RowOf(1, i));
}

/// A line of one primary colour, the channel at `shift`, as it covers a pixel: how much of it the pixel holds, read
/// off that pixel of the line alone over white, where each other channel falls by as much.
struct Cover {
    int shift;
    double alpha;

    static Cover Of(uint32_t alone, int shift) {
        const int other = shift == 8 ? 16 : 8;
        return {shift, 1 - double(alone >> other & 0xFF) / 255};
    }
    /// The line over `below`.
    std::array<double, 3> Over(const std::array<double, 3>& below) const {
        std::array<double, 3> blended{};
        for (int c = 0; c < 3; ++c)
            blended[c] = (8 * c == shift ? 255 : 0) * alpha + below[c] * (1 - alpha);
        return blended;
    }
};

double Distance(uint32_t pixel, const std::array<double, 3>& expected) {
    double most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(double(pixel >> 8 * c & 0xFF) - expected[c]));
    return most;
}

/// Ink of a pixel: how far it is from white.
int Ink(uint32_t pixel) {
    return 3 * 255 - int(pixel & 0xFF) - int(pixel >> 8 & 0xFF) - int(pixel >> 16 & 0xFF);
}

/// The device row (or column, with `across`) nearest to `at` window pixels where a line's core lies, read at `along`
/// between the crossings: the lines of one path may lie a pixel off another's.
int CoreOf(const Picture& picture, int scale, int at, int along, bool across) {
    int best = at * scale, most = -1;
    for (int d = (at - 2) * scale; d < (at + 3) * scale; ++d) {
        const int ink = across ? Ink(picture.AtDevice(d, along * scale)) : Ink(picture.AtDevice(along * scale, d));
        if (ink > most) {
            most = ink;
            best = d;
        }
    }
    return best;
}

int MisorderedCrossings(const Picture& picture, int scale, std::span<const LineKind> kinds) {
    const int n = int(kinds.size());
    int misordered = 0;
    const int rowAlone = (ColumnOf(0) + kStep / 2) * scale;
    const int columnAlone = (RowOf(0, 0) + kStep / 2) * scale;
    for (int j = 0; j < n; ++j) {
        const int x = CoreOf(picture, scale, ColumnOf(j), RowOf(0, 0) - kStep / 2, true);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < n; ++i) {
                const int y = CoreOf(picture, scale, RowOf(pass, i), ColumnOf(0) + kStep / 2, false);
                const uint32_t pixel = picture.AtDevice(x, y);
                // Each line alone, beside the crossing; the pixel must show the later one over the earlier one.
                const Cover row = Cover::Of(picture.AtDevice(rowAlone, y), pass == 0 ? 16 : 8);
                const Cover column = Cover::Of(picture.AtDevice(x, columnAlone), 0);
                constexpr std::array<double, 3> kPaper = {255, 255, 255};
                const auto right = pass == 0 ? column.Over(row.Over(kPaper)) : row.Over(column.Over(kPaper));
                const auto wrong = pass == 0 ? row.Over(column.Over(kPaper)) : column.Over(row.Over(kPaper));
                if (Distance(pixel, right) <= 12 && Distance(pixel, right) < Distance(pixel, wrong))
                    continue;
                ++misordered;
                ADD_FAILURE() << std::format("{} column over {} row {}: {:08x} at ({}, {})", ColumnKind(kinds, j).name,
                                             RowKind(kinds, pass, i).name, pass == 0 ? "beneath" : "above", pixel, x,
                                             y);
            }
        }
    }
    return misordered;
}

/// One way of drawing the weave.
struct WeaveSetting {
    Level level;
    float scale = 1;
    bool longTerm = false;
    int32_t geometry = 0;        ///< The geometry flags: 8 takes the textured smooth lines.
    bool incrementally = false;  ///< Into the incremental layer, merged into the picture after.
};

TEST_P(BatchWeave3D, DrawsEachLineOverTheLinesDrawnBeforeItWhateverItsBatch) {
    const WeaveSetting settings[] = {
        {Level::Basic},
        {Level::Medium},
        {Level::Advanced},
        {Level::Fallback},
        {Level::Advanced, 1, /*longTerm=*/true},
        {Level::Medium, 2},
        {Level::Advanced, 1, false, /*geometry=*/8},
        {Level::Fallback, 1, false, /*geometry=*/8},
        {Level::Medium, 1, false, 0, /*incrementally=*/true},
        {Level::Advanced, 1, false, 0, /*incrementally=*/true},
        {Level::Fallback, 2, false, 0, /*incrementally=*/true},
    };
    for (const std::span<const LineKind> kinds :
         {std::span<const LineKind>(kKinds), std::span<const LineKind>(kThinKinds)}) {
        for (const bool ordered : {true, false}) {
            drawOrder = ordered;
            for (const WeaveSetting& setting : settings) {
                const std::string label = std::format(
                    "{}_{}_{}_x{}{}{}_g{}", kinds.size() == std::size(kKinds) ? "every" : "thin",
                    ordered ? "ordered" : "unordered", NameOf(setting.level), int(setting.scale),
                    setting.longTerm ? "_longterm" : "", setting.incrementally ? "_incremental" : "", setting.geometry);
                SCOPED_TRACE(label);
                View3D& view = OpenAt(setting.level, /*quibMode=*/false);
                view.SetSize(kWidth, kHeight, setting.scale);
                SetGeometryFlags(view, setting.geometry);
                Reestablish(view);
                view.Begin(kWhite);
                if (setting.incrementally)
                    view.Get(Options::SetDrawingIncrementally)(&view.Device(), true);
                view.InLongTermDataIf(setting.longTerm, [&] { DrawWeave(view, kinds); });
                if (setting.incrementally) {
                    view.Get(Options::SetDrawingIncrementally)(&view.Device(), false);
                    view.MergeIncrementalData(kWhite);
                }
                view.EndAndShow();
                const Picture picture = view.Read();
                KeepPicture(picture.Enlarged(4 / int(setting.scale)), label);
                EXPECT_EQ(MisorderedCrossings(picture, int(setting.scale), kinds), 0);
                Close(view);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
