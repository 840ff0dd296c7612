// Lines of more points than one batch holds, wide and thin, opaque and translucent: a polyline goes on in the next
// batch fill from where the last one ended, with the neighbours of the segments beside the seam, and two-point lines
// fill batch after batch. Each line here is drawn beside a reference that fits one batch and must show the same.
#include <algorithm>
#include <string>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/instanced_line_batch.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// With the host's draw order on, under which the engine path takes wide lines, and the driver's smoothing on.
class LongLines : public OrderedLines {
protected:
    LongLines() : OrderedLines(/*smooth=*/true) {}

    /// Draws and empties the line batches, whose segment words otherwise fill on behind what a picture drew, so that
    /// the next line starts in batches as they are at the start of a frame.
    void EmptyBatches() {
        std::vector<VX_Buffers*> lines;
        for (const auto& [key, set] : Driver().BufferSets().Batches()) {
            const uint32_t kind = set->MaterialKind();
            if (kind == MaterialKind::kLineWeight || kind == MaterialKind::kLineInstanceAA)
                lines.push_back(static_cast<VX_Buffers*>(set));
        }
        for (VX_Buffers* set : lines)
            Driver().FlushBuffers(*set, false);
    }
};
INSTANTIATE_ON_EVERY_SETUP(LongLines);

/// Where a line is parked beyond the picture's right edge.
constexpr int kWidthBeyond = EnginePathTest::kWidth + 40;
/// Segments of a visible stretch of line, on either side of its middle.
constexpr size_t kHalfWindow = 10;
/// The point records of one batch fill.
constexpr size_t kRecords = 32768;
/// A wide polyline's first fill holds its first point and the next 32,734, and the records of the 33 points after its
/// closing point (the successor's, and as many as its last segments look on to across the seam); each further fill
/// the records of the 32 points before its first segment (the predecessor's, and as many as its segments look back
/// on), 32,702 segments and the 33 after.
constexpr size_t kWidePredecessors = 1 + kWideLookBackMost;
constexpr size_t kWideFollowers = 2 + kWideLookBackMost;
constexpr size_t kWideFirstFill = kRecords - 1 - kWideFollowers;
constexpr size_t kWideLaterFill = kRecords - 1 - kWideFollowers - kWidePredecessors;
/// A thin polyline's fills each hold 32,767 segments, the next starting again from the last point of the one before.
constexpr size_t kThinFill = kRecords - 1;

/// The first segments of the fills after the first, of a polyline of `count` points.
std::vector<size_t> Seams(size_t count, size_t firstFill, size_t laterFill) {
    std::vector<size_t> seams;
    for (size_t seam = firstFill; seam < count - 1; seam += laterFill)
        seams.push_back(seam);
    return seams;
}

/// The middles of the visible stretches of a line of `count` points: its seams, and its end where no seam's stretch
/// reaches it.
std::vector<size_t> Stretches(size_t count, std::vector<size_t> seams) {
    if (seams.empty() || seams.back() + kHalfWindow < count - 1)
        seams.push_back(count - 1);
    return seams;
}

/// A polyline of `count` points that lies beyond the picture's left or right edge, at a parking point in each band
/// of rows, but for a stretch of 2 x kHalfWindow segments across that band about each of `middles`: a square wave of
/// 8-pixel steps, left to right in the first band, right to left in the second, and so on, so that the line passes
/// from band to band beyond the picture. The last stretch ends the line when the line has too few points after it.
/// With `collapsed`, every run of parked points is one point: the same line on the picture, in fewer points.
std::vector<ZT_Point> Serpentine(size_t count, const std::vector<size_t>& middles, bool collapsed) {
    // Two points below the picture lead in, so that the stretches' segments are neither the line's first nor its
    // second in either form of it, as a first or second segment draws its joins by rules of its own.
    std::vector<ZT_Point> points = {Centre(-40, -20), Centre(-40, -8)};
    size_t index = points.size();  // of the next point in the whole line
    const auto park = [&](const ZT_Point& at, size_t until) {
        // To and fro between the parking point and one two pixels further out, so that no point repeats the one
        // before (the wide writer gives a run of one point as one point, which would leave no seam in the parked run),
        // in steps too long for the wide writer to take as a dense straight run, which it draws as one segment, from
        // the parking point and back to it, so that the segments to and from the run are those of the collapsed line.
        const float outwards = at.x < 0 ? -1.0f : 1.0f;
        const size_t first = points.size();
        if (collapsed) {
            points.push_back(at);
        } else {
            for (size_t k = 0; index < until; ++index, ++k)
                points.push_back(k % 2 == 0 ? at : ZT_Point{at.x + 2 * outwards, at.y, at.z});
        }
        const size_t run = points.size() - first;
        if (run >= 3 && run % 2 == 0) {
            points[points.size() - 2] = {at.x + 4 * outwards, at.y, at.z};
            points.back() = at;
        }
        index = std::max(index, until);
    };
    for (size_t band = 0; band < middles.size(); ++band) {
        const bool rightwards = band % 2 == 0;
        const int y = 14 + 24 * static_cast<int>(band);
        const size_t first = std::min(middles[band] - kHalfWindow, count - 1 - 2 * kHalfWindow);
        park(Centre(rightwards ? -40 : kWidthBeyond, y), first);
        int x = rightwards ? 60 : 140;
        bool low = true;
        for (size_t step = 0; step <= 2 * kHalfWindow; ++step, ++index) {
            points.push_back(Centre(x, low ? y : y + 8));
            if (step % 2 == 0)
                x += rightwards ? 8 : -8;
            else
                low = !low;
        }
        if (index < count)
            park(Centre(rightwards ? kWidthBeyond : -40, y), band + 1 < middles.size() ? index + 1 : count);
    }
    return points;
}

const LineWeightBuffer* WideBatch(VX_Driver& driver, BatchType type) {
    for (const auto& [key, set] : driver.BufferSets().Batches()) {
        if ((key & static_cast<BatchKey>(type)) != 0 && set->MaterialKind() == MaterialKind::kLineWeight)
            return static_cast<const LineWeightBuffer*>(set);
    }
    return nullptr;
}

const InstancedLineBuffer* ThinBatch(VX_Driver& driver) {
    return BatchOfKind<const InstancedLineBuffer>(driver, MaterialKind::kLineInstanceAA);
}

/// The point records in the last fill of a polyline of `count` points: the predecessor's record where a wide line
/// has one, the segments of the fill and the closing point.
uint32_t LastFillRecords(size_t count, size_t firstFill, size_t laterFill, size_t predecessors) {
    size_t segments = count - 1;
    if (segments <= firstFill)
        return static_cast<uint32_t>(segments + 1);
    segments -= firstFill;
    while (segments > laterFill)
        segments -= laterFill;
    return static_cast<uint32_t>(segments + 1 + predecessors);
}

/// Pixels darker than white in green by more than a trace, in pixel rows y0..y1.
int InkIn(const Picture& picture, int y0, int y1) {
    int ink = 0;
    for (int y = std::max(0, y0); y <= std::min(picture.Height() - 1, y1); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            ink += Green(picture.AtDevice(x, y)) < 240;
    }
    return ink;
}

/// The lightest green that one blend of black of alpha 128 over white leaves, at the wide lines' peak coverage of 1.1
/// (114), less a margin; a pixel blended twice goes to 63 or below.
constexpr int kBlendedOnce = 100;

int BlendedTwice(const Picture& picture) {
    int twice = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            twice += Green(picture.AtDevice(x, y)) < kBlendedOnce;
    }
    return twice;
}

constexpr uint32_t kTranslucentBlack = 0x80000000;
const size_t kCounts[] = {32768, 32769, 65536 + 3, 100000};

/// A wide polyline of 32,768 points and more, split over batch fills, shows what the same line in one fill shows,
/// with the segments about every seam drawn once each, joined as if the line were whole: smoothed, 5 pixels wide
/// (weight 4), opaque and translucent, where a translucent pixel blended twice would show.
TEST_P(LongLines, DrawAWidePolylineAcrossEverySeamAsInOneFill) {
    for (const uint32_t colour : {kBlack, kTranslucentBlack}) {
        for (const size_t count : kCounts) {
            SCOPED_TRACE(std::to_string(count) + (colour == kBlack ? " opaque" : " translucent"));
            const std::vector<size_t> stretches = Stretches(count, Seams(count, kWideFirstFill, kWideLaterFill));
            ZT_Rendition pen(Driver());
            pen.set_color(Rgb(colour));
            pen.set_line_weight(4);
            pen.set_anti_aliasing(true);
            const ZT_RGB32 rgb = pen.color();
            const std::vector<ZT_Point> line = Serpentine(count, stretches, false);
            ASSERT_EQ(line.size(), count);
            Begin();
            EmptyBatches();
            EnqueueLWPolyline(Driver(), static_cast<uint32_t>(count), line.data(), &rgb, pen, 0);
            const LineWeightBuffer* set = WideBatch(Driver(), BatchType::LineWeightPolylines);
            ASSERT_NE(set, nullptr);
            // The last fill holds what the seams say, so that each seam lies inside its stretch, and the line's last
            // point once more, where it ends.
            EXPECT_EQ(set->Points().Count(),
                      LastFillRecords(count, kWideFirstFill, kWideLaterFill, kWidePredecessors) + 1);
            const Picture split = EndAndRead();

            const std::vector<ZT_Point> whole = Serpentine(count, stretches, true);
            Begin();
            EnqueueLWPolyline(Driver(), static_cast<uint32_t>(whole.size()), whole.data(), &rgb, pen, 0);
            const Picture reference = EndAndRead();
            EXPECT_TRUE(SamePicture(split, reference, 2));
            for (size_t band = 0; band < stretches.size(); ++band) {
                const int y = 14 + 24 * static_cast<int>(band);
                // Ten 8-pixel steps across and ten down or up, 5 pixels wide, on the pixel rows from y - 1 to y + 7.
                EXPECT_GT(InkIn(split, y - 5, y + 11), 20 * 8 * 4) << "band " << band;
            }
            if (colour == kTranslucentBlack) {
                EXPECT_EQ(BlendedTwice(split), 0);
            }
        }
    }
}

/// A wide polyline that repeats a point once or twice about the seam between its first two batch fills, the repeat
/// ending the first fill or starting the second, shows what the same line in one fill shows, translucent pixels about
/// the point blended once.
TEST_P(LongLines, DrawAWidePolylineRepeatingAPointAboutASeamAsInOneFill) {
    constexpr size_t kCount = kRecords + 40;
    const std::vector<size_t> stretches = Stretches(kCount, Seams(kCount, kWideFirstFill, kWideLaterFill));
    ASSERT_EQ(stretches.front(), kWideFirstFill);
    for (const uint32_t colour : {kBlack, kTranslucentBlack}) {
        for (const size_t repeats : {size_t{1}, size_t{2}}) {
            // The first repeated segment lies from the fill's last two segments to the next fill's second.
            for (size_t dot = kWideFirstFill - 2; dot <= kWideFirstFill + 1; ++dot) {
                SCOPED_TRACE(std::to_string(repeats) + " repeats from segment " + std::to_string(dot) +
                             (colour == kBlack ? " opaque" : " translucent"));
                const auto repeated = [&](bool collapsed) {
                    const std::vector<ZT_Point> full = Serpentine(kCount - repeats, stretches, false);
                    std::vector<ZT_Point> line = collapsed ? Serpentine(kCount - repeats, stretches, true) : full;
                    // The stretch's points are all distinct: the repeated one is found by its place.
                    const auto at = std::find_if(line.begin(), line.end(), [&](const ZT_Point& point) {
                        return point.x == full[dot].x && point.y == full[dot].y;
                    });
                    line.insert(at, repeats, *at);
                    return line;
                };
                ZT_Rendition pen(Driver());
                pen.set_color(Rgb(colour));
                pen.set_line_weight(4);
                pen.set_anti_aliasing(true);
                const ZT_RGB32 rgb = pen.color();
                const std::vector<ZT_Point> line = repeated(false);
                ASSERT_EQ(line.size(), kCount);
                Begin();
                EmptyBatches();
                EnqueueLWPolyline(Driver(), static_cast<uint32_t>(kCount), line.data(), &rgb, pen, 0);
                const Picture split = EndAndRead();

                const std::vector<ZT_Point> whole = repeated(true);
                Begin();
                EnqueueLWPolyline(Driver(), static_cast<uint32_t>(whole.size()), whole.data(), &rgb, pen, 0);
                const Picture reference = EndAndRead();
                EXPECT_TRUE(SamePicture(split, reference, 2));
                // Ten 8-pixel steps across and ten down or up, 5 pixels wide, on the pixel rows from 13 to 21.
                EXPECT_GT(InkIn(split, 9, 25), 20 * 8 * 4);
                if (colour == kTranslucentBlack) {
                    EXPECT_EQ(BlendedTwice(split), 0);
                }
            }
        }
    }
}

/// A thin smooth polyline of 32,768 points and more, split over batch fills, shows what the same line in one fill
/// shows: each fill starts again from the last point of the one before, with no gap and no segment twice.
TEST_P(LongLines, DrawAThinPolylineAcrossEverySeamAsInOneFill) {
    for (const uint32_t colour : {kBlack, kTranslucentBlack}) {
        for (const size_t count : kCounts) {
            SCOPED_TRACE(std::to_string(count) + (colour == kBlack ? " opaque" : " translucent"));
            const std::vector<size_t> stretches = Stretches(count, Seams(count, kThinFill, kThinFill));
            const ZT_RGB32 rgb = Rgb(colour);
            const std::vector<ZT_Point> line = Serpentine(count, stretches, false);
            ASSERT_EQ(line.size(), count);
            Begin();
            EmptyBatches();
            EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(count), line.data(), &rgb, false, 0);
            const InstancedLineBuffer* set = ThinBatch(Driver());
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->Points().Count(), LastFillRecords(count, kThinFill, kThinFill, 0));
            const Picture split = EndAndRead();

            const std::vector<ZT_Point> whole = Serpentine(count, stretches, true);
            Begin();
            EnqueueInstanceAAPolyline(Driver(), static_cast<uint32_t>(whole.size()), whole.data(), &rgb, false, 0);
            const Picture reference = EndAndRead();
            EXPECT_TRUE(SamePicture(split, reference, 2));
            for (size_t band = 0; band < stretches.size(); ++band) {
                const int y = 14 + 24 * static_cast<int>(band);
                EXPECT_GT(InkIn(split, y - 5, y + 11), 20 * 8) << "band " << band;
            }
        }
    }
}

/// Two-point lines by the tens of thousands, wide and thin, fill batch after batch, two point records a line: every
/// one is drawn once, those on either side of each batch's end as well (the lines about each multiple of 16,384 are
/// short dashes in a band of their own, all others lie beyond the picture).
TEST_P(LongLines, DrawTwoPointLinesBatchAfterBatchEachOnce) {
    constexpr size_t kLinesAFill = kRecords / 2;
    for (const bool wide : {true, false}) {
        for (const uint32_t colour : {kBlack, kTranslucentBlack}) {
            for (const size_t count : {size_t{40000}, size_t{100000}}) {
                SCOPED_TRACE(std::to_string(count) + (wide ? " wide" : " thin") +
                             (colour == kBlack ? " opaque" : " translucent"));
                ZT_Rendition pen(Driver());
                pen.set_color(Rgb(colour));
                pen.set_line_weight(wide ? 4 : 0);
                pen.set_anti_aliasing(true);
                const ZT_RGB32 rgb = pen.color();
                // Line i as drawn, or parked beyond the picture.
                const auto lineOf = [&](size_t i) -> std::vector<ZT_Point> {
                    for (size_t end = kLinesAFill, band = 0; end < count; end += kLinesAFill, ++band) {
                        if (i + kHalfWindow >= end && i < end + kHalfWindow) {
                            const int x = 20 + 8 * static_cast<int>(i + kHalfWindow - end);
                            const int y = 8 + 15 * static_cast<int>(band);
                            return {Centre(x, y), Centre(x + 5, y)};
                        }
                    }
                    return {};
                };
                const auto draw = [&](const std::vector<ZT_Point>& points) {
                    if (wide)
                        EnqueueLWPolyline(Driver(), 2, points.data(), &rgb, pen, 0);
                    else
                        EnqueueInstanceAAPolyline(Driver(), 2, points.data(), &rgb, false, 0);
                };
                const std::vector<ZT_Point> parked = {Centre(-40, 50), Centre(-35, 50)};
                Begin();
                EmptyBatches();
                for (size_t i = 0; i < count; ++i) {
                    const std::vector<ZT_Point> line = lineOf(i);
                    draw(line.empty() ? parked : line);
                }
                const uint32_t lastFill = static_cast<uint32_t>(2 * (count % kLinesAFill));
                if (wide) {
                    const LineWeightBuffer* set = WideBatch(Driver(), BatchType::LineWeightSegments);
                    ASSERT_NE(set, nullptr);
                    EXPECT_EQ(set->Points().Count(), lastFill);
                } else {
                    const InstancedLineBuffer* set = ThinBatch(Driver());
                    ASSERT_NE(set, nullptr);
                    EXPECT_EQ(set->Points().Count(), lastFill);
                }
                const Picture split = EndAndRead();

                Begin();
                int drawn = 0;
                for (size_t i = 0; i < count; ++i) {
                    const std::vector<ZT_Point> line = lineOf(i);
                    if (!line.empty()) {
                        draw(line);
                        ++drawn;
                    }
                }
                const Picture reference = EndAndRead();
                EXPECT_EQ(static_cast<size_t>(drawn), 2 * kHalfWindow * ((count - 1) / kLinesAFill));
                EXPECT_TRUE(SamePicture(split, reference, 2));
                EXPECT_GT(InkIn(split, 0, kHeight - 1), drawn * 5);
                if (colour == kTranslucentBlack) {
                    EXPECT_EQ(BlendedTwice(split), 0);
                }
            }
        }
    }
}

/// A smooth dash run of a patterned line, of 40,000 and 100,000 steps, split over batch fills like a thin polyline:
/// about each seam its dashes and gaps go on in turn, the dash in progress closed in one fill and the next starting
/// from its end, as the same stretch of the run written in one fill shows (dashes from even steps, in bands as above).
TEST_P(LongLines, DrawASmoothDashRunAcrossEverySeamAsInOneFill) {
    for (const uint32_t colour : {kBlack, kTranslucentBlack}) {
        for (const size_t count : {size_t{40000}, size_t{100000}}) {
            SCOPED_TRACE(std::to_string(count) + (colour == kBlack ? " opaque" : " translucent"));
            const std::vector<size_t> seams = Seams(count, kThinFill, kThinFill);
            // Step i of the run: across the band of the seam it lies by, beyond the picture elsewhere.
            const auto stepAt = [&](size_t i) {
                for (size_t band = 0; band < seams.size(); ++band) {
                    if (i + kHalfWindow >= seams[band] && i <= seams[band] + kHalfWindow) {
                        const double x = 20.5 + 8.0 * static_cast<double>(i + kHalfWindow - seams[band]);
                        return ZT_Point_D{x, 14.5 + 24.0 * static_cast<double>(band), 0};
                    }
                }
                return ZT_Point_D{-40.5, 50.5, 0};
            };
            const ZT_RGB32 rgb = Rgb(colour);
            Begin();
            EmptyBatches();
            EnqueueInstanceAADashes(
                Driver(), static_cast<uint32_t>(count), [&](uint32_t i) { return stepAt(i); }, rgb, /*on=*/true);
            const InstancedLineBuffer* set = ThinBatch(Driver());
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->Points().Count(), LastFillRecords(count, kThinFill, kThinFill, 0));
            const Picture split = EndAndRead();

            Begin();
            // With the parked steps on either side, whose dash or gap joins the stretch.
            for (size_t seam : seams) {
                const size_t first = seam - kHalfWindow - 1;
                EnqueueInstanceAADashes(
                    Driver(), 2 * kHalfWindow + 3, [&](uint32_t i) { return stepAt(first + i); }, rgb,
                    /*on=*/first % 2 == 0);
            }
            const Picture reference = EndAndRead();
            EXPECT_TRUE(SamePicture(split, reference, 2));
            for (size_t band = 0; band < seams.size(); ++band) {
                const int y = 14 + 24 * static_cast<int>(band);
                // Ten dashes of 8 pixels.
                EXPECT_GT(InkIn(split, y - 3, y + 1), 10 * 8) << "band " << band;
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
