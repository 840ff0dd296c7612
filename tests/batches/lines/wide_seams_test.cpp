// Wide polylines split between two fills of their batch: each fill ends with the record of the point after its last
// segment and the next begins with the record of the point before, so the line is drawn as if whole.
#include <gmock/gmock.h>

#include <zarvo/standard_draw.h>

#include <cmath>
#include <format>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/instanced_line_batch.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

class WideSeams : public OrderedLines {
protected:
    WideSeams() : OrderedLines(/*smooth=*/true) {}

    /// One line of the table: its points, a colour a point (one for all when `perPoint` is false) and its caps.
    struct Line {
        const char* name;
        std::vector<ZT_Point> points;
        std::vector<uint32_t> colors;
        ZT_Line_Cap start = ZT_Line_Cap::Round;
        ZT_Line_Cap end = ZT_Line_Cap::Round;
    };

    ZT_Rendition Pen(const Line& line, uint32_t argb) {
        ZT_Rendition pen(Driver());
        pen.set_color(ZT_RGB32::from_argb(argb));
        pen.set_transparency(true);
        pen.set_line_weight(8);
        pen.set_anti_aliasing(true);
        pen.set_line_caps(line.start, line.end);
        pen.set_line_join(ZT_Line_Join::Miter);
        return pen;
    }

    LineWeightBuffer* PolylineBatch() {
        for (const auto& [key, set] : Driver().BufferSets().Batches()) {
            if ((key & static_cast<BatchKey>(BatchType::LineWeightPolylines)) != 0)
                return static_cast<LineWeightBuffer*>(set);
        }
        return nullptr;
    }

    void Draw(const ZT_Rendition& pen, const Line& line) {
        const int n = static_cast<int>(line.points.size());
        if (line.colors.empty()) {
            Driver().DrawPolyline(pen, n, line.points.data(), kStandardDrawDC);
            return;
        }
        std::vector<ZT_RGB32> colors;
        for (const uint32_t argb : line.colors)
            colors.push_back(ZT_RGB32::from_argb(argb));
        Driver().DrawGouraudPolyline(pen, n, line.points.data(), colors.data(), &kStandardDrawDC);
    }

    /// The picture of `line` drawn with `pen`, after a line outside the window that leaves `room` point records in
    /// the wide polylines' batch (none: the line alone).
    Picture Drawn(const ZT_Rendition& pen, const Line& line, uint32_t room) {
        Begin();
        // Its instances, which each draw leaves in place, start again too, so that the records alone limit the room.
        if (LineWeightBuffer* set = PolylineBatch())
            Driver().FlushBuffers(*set, false);
        if (room != 0) {
            // An open line takes a record for each point and one for its last point once more.
            std::vector<ZT_Point> filler(kLinePointCapacity - room - 1);
            for (size_t i = 0; i < filler.size(); ++i)
                filler[i] = {i % 2 ? 30.0f : 10.0f, -200.0f - static_cast<float>(i % 7), 0};
            filler.back().y = -250;  // open
            Driver().DrawPolyline(pen, static_cast<int>(filler.size()), filler.data(), kStandardDrawDC);
            const LineWeightBuffer* set = PolylineBatch();
            EXPECT_TRUE(set && set->Points().Room() == room) << (set ? set->Points().Room() : 0);
        }
        Draw(pen, line);
        return EndAndRead();
    }
};
INSTANTIATE_ON_EVERY_SETUP(WideSeams);

TEST_P(WideSeams, DrawALineSplitAtAnyOfItsPointsAsIfWhole) {
    const ZT_Point a = Centre(20, 30), b = Centre(60, 70), c = Centre(100, 30), d = Centre(140, 70),
                   e = Centre(180, 30), f = Centre(180, 80);
    const std::vector<Line> lines = {
        {"open", {a, b, c, d, e, f}, {}},
        {"closed", {Centre(30, 20), Centre(170, 20), Centre(170, 80), Centre(30, 80), Centre(30, 20)}, {}},
        {"caps differ", {a, b, c, d}, {}, ZT_Line_Cap::Square, ZT_Line_Cap::Round},
        {"two points, caps differ", {a, e}, {}, ZT_Line_Cap::Butt, ZT_Line_Cap::Round},
        {"colour a point", {a, b, c, d, e}, {0x80FF0000, 0x8000FF00, 0x800000FF, 0x80FF00FF, 0x8000FFFF}},
        {"repeats", {a, b, b, c, c, c, d, e}, {}},
        {"repeat changing colour", {a, b, b, c, d}, {0x80FF0000, 0x80FF0000, 0x800000FF, 0x800000FF, 0x800000FF}},
        {"first point repeated, changing colour",
         {a, a, c, d},
         {0x80FF0000, 0x800000FF, 0x800000FF, 0x800000FF},
         ZT_Line_Cap::Butt,
         ZT_Line_Cap::Butt},
    };
    for (const uint32_t argb : {0x80FF0000u, 0xFF0000FFu}) {
        for (const Line& line : lines) {
            const ZT_Rendition pen = Pen(line, argb);
            const Picture whole = Drawn(pen, line, 0);
            for (uint32_t room = 3; room <= line.points.size() + 2; ++room) {
                SCOPED_TRACE(std::format("colour {:08X}, {}, room {}", argb, line.name, room));
                const Picture split = Drawn(pen, line, room);
                int differing = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        const uint32_t p = whole.AtDevice(x, y);
                        const uint32_t q = split.AtDevice(x, y);
                        differing += std::abs(Red(p) - Red(q)) > 2 || std::abs(Green(p) - Green(q)) > 2 ||
                                     std::abs(Blue(p) - Blue(q)) > 2;
                    }
                EXPECT_EQ(differing, 0);
                if (differing != 0) {
                    KeepPicture(whole, std::format("{}_whole", line.name));
                    KeepPicture(split, std::format("{}_split_{}", line.name, room));
                }
            }
        }
    }
}

// A turn between segments far shorter than the line's width, split between two fills at each of the points about
// its corner: the segments on either side of the seam settle the pixels of the turn between them as in one fill, so
// a translucent line blends them once. An 80 x 40 rectangle of 4 x 100 points, weight 6, closed at a corner.
TEST_P(WideSeams, DrawATurnBetweenShortSegmentsSplitNearItsCornerAsIfWhole) {
    const ZT_Point corners[] = {Centre(60, 30), Centre(140, 30), Centre(140, 70), Centre(60, 70)};
    Line line{"rectangle", {}, {}};
    for (int side = 0; side < 4; ++side) {
        const ZT_Point& a = corners[side];
        const ZT_Point& b = corners[(side + 1) % 4];
        for (int i = 0; i < 100; ++i) {
            const float t = static_cast<float>(i) / 100.0f;
            line.points.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 0});
        }
    }
    line.points.push_back(corners[0]);
    ZT_Rendition pen = Pen(line, 0x80000000);
    pen.set_line_weight(6);
    pen.set_line_join(ZT_Line_Join::Round);
    const Picture whole = Drawn(pen, line, 0);
    // The closed line leads with its 32 points before the closing point, and the fill that splits it ends with its
    // closing point and the records after it (33, the points its last segments look on to across the seam): rooms
    // from 129 to 177 records put the seam on either side of its first corner, 100 points on, a point every 4.
    for (uint32_t room = 129; room <= 177; room += 4) {
        SCOPED_TRACE(room);
        const Picture split = Drawn(pen, line, room);
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differing += std::abs(Red(whole.AtDevice(x, y)) - Red(split.AtDevice(x, y))) > 2;
        EXPECT_EQ(differing, 0);
        if (differing != 0) {
            KeepPicture(whole.Enlarged(4), "turn_whole");
            KeepPicture(split.Enlarged(4), std::format("turn_split_{}", room));
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
