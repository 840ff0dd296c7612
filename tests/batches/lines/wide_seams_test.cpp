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

}  // namespace
}  // namespace Brivant::Graphics::Testing
