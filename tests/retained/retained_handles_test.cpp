// Handles, their refusals, the statistics and the report, through the host interface.
#include <algorithm>
#include <array>
#include <cstdio>
#include <format>
#include <functional>
#include <numbers>
#include <string>

#include "retained_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

// Exercises the retained mode from outside: primitives are added in one long-term picture, redrawn
// in the same or a later one, and judged by the handle that comes back, by what DrawHandle answers
// and by the pixels. The key of a handle selects a bucket by slot, kind and serial, and its datum
// is read by that bucket to find the records. Tests therefore forge, mix or outlive handles and
// look at what is refused. InFrame, Retained and CurrentView work on the view that OpenAt or Open
// made last, and handles live in locals outside the frame to reach the next one.
constexpr RMPoint kThreeDots[] = {{1000, 1000}, {1200, 1000}, {1400, 1100}};
// Four points that AddSegments reads in pairs, so std::size passes 4 points for 2 segments; calls
// that pass 2 take the first pair alone.
constexpr RMPoint kTwoSegments[] = {{500, 3000}, {2500, 3500}, {600, 3800}, {2600, 3100}};

/// The capacities of the renderers without settings, and the bytes of a texel of each record texture.
constexpr uint64_t kDotBucketBytes = 32768 * 12;
constexpr uint64_t kThinLineBucketBytes = 32768 * 12;
// Three record textures of 8, 16 and 8 bytes a texel make 32 bytes a record, so a bucket takes
// 32768 * 32 = 1048576 bytes.
constexpr uint64_t kWideLineBucketBytes = 32768 * (8 + 16 + 8);
constexpr uint64_t kLineTypedBucketBytes = 32768 * (8 + 16 + 8 + 16);
constexpr uint64_t kFlatTriangleBucketBytes = 16384 * 2 * 16;

class RetainedHandles : public RetainedTest {
protected:
    /// Runs `body` in a long-term picture under the add window.
    void InFrame(const std::function<void(RetainModeInterface&)>& body) { RetainedPicture(kAddWindow, body); }
    /// The same under the off-centre window of later frames, and its picture.
    Picture InFrameLater(const std::function<void(RetainModeInterface&)>& body) {
        return RetainedPicture(kLaterWindow, body);
    }

    RMHandle AddDots(RetainModeInterface& retained, int32_t weight = 0) {
        return retained.AddDots(LogicalPen(kRed, weight), std::size(kThreeDots), kThreeDots);
    }
};
INSTANTIATE_ON_EVERY_API(RetainedHandles);

// The upper 32 bits of the key. With kind 0 they are the bare slot number, so uint64_t{1} << 32 |
// 1 gives 1 here and serial 1 below.
uint64_t SlotAndKindOf(const RMHandle& handle) {
    return handle.key >> 32;
}
uint32_t SerialOf(const RMHandle& handle) {
    return static_cast<uint32_t>(handle.key);
}

// Follows one slot through its life: two adds share a bucket, two releases end it, a third add
// takes the slot again under another serial, and ClearAll ends that one too. The order matters,
// since the refusals depend on the count left by the steps before them.
TEST_P(RetainedHandles, NameASlotAndItsSerialAndGoStaleWithTheirBucket) {
    OpenAt(Level::Advanced);
    InFrame([&](RetainModeInterface& retained) {
        const RMHandle first = AddDots(retained);
        EXPECT_EQ(SlotAndKindOf(first), 0u) << "slot 0, kind 0";
        EXPECT_NE(SerialOf(first), 0u);
        EXPECT_EQ(first.datum, 3u) << "three dots from the first";
        const RMHandle second = AddDots(retained);
        // The upper 16 bits of the datum are the first record and the lower 16 the count: the
        // second three dots start at record 3, so 3 << 16 | 3 = 196611.
        EXPECT_EQ(second.datum, 3u << 16 | 3u);
        const ZT_Rendition pen = LogicalPen(kRed);

        // The three made-up keys fail for different reasons: slot 0 with another serial, a slot
        // number past the table, and slot 1, which is in the table but has no bucket because both
        // adds went into slot 0.
        const RMHandle wrongSerial{first.key + 1, first.datum};
        const RMHandle outsideTable{uint64_t{5000} << 32 | 1, first.datum};
        const RMHandle emptySlot{uint64_t{1} << 32 | 1, first.datum};
        for (const RMHandle& stale : {RMHandle{}, wrongSerial, outsideTable, emptySlot})
            EXPECT_FALSE(retained.DrawHandle(stale, pen)) << std::hex << stale.key;

        // A released handle stays good while its bucket lives; releasing counts each time.
        retained.ReleaseHandle(first);
        EXPECT_TRUE(retained.DrawHandle(first, pen));
        retained.ReleaseHandle(first);
        // Two adds gave the bucket a count of 2. Releasing the same handle twice brings it to 0,
        // although the second handle was never released itself.
        EXPECT_FALSE(retained.DrawHandle(second, pen)) << "the bucket went with its last handle";
        // Releases into a slot that is already empty. It has to change nothing, as the next add
        // expects to find slot 0 free.
        retained.ReleaseHandle(second);

        const RMHandle reused = AddDots(retained);
        EXPECT_EQ(SlotAndKindOf(reused), 0u) << "the freed slot";
        EXPECT_NE(SerialOf(reused), SerialOf(first)) << "a new bucket, with a serial of its own";
        // Slot 0 is occupied again, so only the serial tells this old handle from the new one.
        EXPECT_FALSE(retained.DrawHandle(first, pen));
        retained.ClearAll();
        EXPECT_FALSE(retained.DrawHandle(reused, pen));
    });
}

// Two drivers of one process, each with its first bucket in the first slot of its table: a handle of the one names a
// slot and a kind that the other has too, and a datum of more dots than the other's bucket holds.
TEST_P(RetainedHandles, OfAnotherDriverAreRefusedAndLeaveItsOwnAsTheyWere) {
    // Its handle's datum is 5 where the receiver's own is 3, so taking it for the receiver's would
    // reach past the three dots written there.
    constexpr RMPoint kFiveDots[] = {{3000, 3000}, {3200, 3000}, {3400, 3000}, {3600, 3000}, {3800, 3000}};
    struct Pairing {
        bool issuer3D;
        bool receiver3D;
        const char* name;
    };
    constexpr Pairing kPairings[] = {{false, false, "a 2D device's handle on another 2D device"},
                                     {true, true, "a 3D device's handle on another 3D device"},
                                     {true, false, "a 3D device's handle on a 2D device"},
                                     {false, true, "a 2D device's handle on a 3D device"}};
    const std::string api = GetParam().name;
    for (const Pairing& pairing : kPairings) {
        SCOPED_TRACE(pairing.name);
        // Open makes the receiver the fixture's current view, while the issuer is built directly.
        // InFrame and InFrameLater therefore keep drawing on the receiver, and the issuer's
        // pictures have to be opened and closed by hand.
        View& receiver = Open({.level = Level::Advanced, .device3D = pairing.receiver3D});
        receiver.Get(Options::Enable2DRetainMode)(true);
        View issuer(Module(), {.level = Level::Advanced,
                               .virtualDevice = std::wstring(api.begin(), api.end()),
                               .device3D = pairing.issuer3D});
        issuer.Get(Options::Enable2DRetainMode)(true);

        ZT_Rendition issuerPen = issuer.Pen(kRed);
        issuerPen.set_integer_coordinates(true);
        issuer.BeginPicture(kWindowColor);
        issuer.BeginLongTermData();
        RetainModeInterface& issuerRetained = issuer.Get(Options::RetainMode);
        EXPECT_TRUE(issuerRetained.UpdateLogicalCoordinates(kAddWindow, kWindow));
        const RMHandle foreign = issuerRetained.AddDots(issuerPen, std::size(kFiveDots), kFiveDots);
        issuer.EndLongTermData();
        issuer.EndPicture();
        // Fatal, because an empty handle would be refused by either driver and the checks below
        // would then hold without showing anything.
        ASSERT_TRUE(foreign);

        RMHandle own;
        InFrame([&](RetainModeInterface& retained) { own = AddDots(retained); });
        ASSERT_TRUE(own);
        // Slot and kind agree, so the refusals below have to come from the serial, the other half
        // of the key.
        EXPECT_EQ(SlotAndKindOf(own), SlotAndKindOf(foreign));

        const Picture expected = InFrameLater(
            [&](RetainModeInterface& retained) { EXPECT_TRUE(retained.DrawHandle(own, LogicalPen(kRed))); });
        EXPECT_EQ(std::ranges::count(expected.Pixels(), kRed), 3) << "the receiver's three dots";
        const Picture later = InFrameLater([&](RetainModeInterface& retained) {
            EXPECT_FALSE(retained.DrawHandle(foreign, LogicalPen(kRed)));
            EXPECT_FALSE(retained.DrawHandles(1, &foreign, LogicalPen(kRed)));
            // Releasing it must not count against the bucket of the receiver's own handle.
            retained.ReleaseHandle(foreign);
            EXPECT_TRUE(retained.DrawHandle(own, LogicalPen(kRed)));
        });
        // Equality covers two things: nothing of the foreign dots was drawn, and the receiver's
        // bucket survived the foreign release with its records unchanged.
        EXPECT_TRUE(SamePicture(later, expected));
        // And the issuer's handle is still its own.
        issuer.BeginPicture(kWindowColor);
        issuer.BeginLongTermData();
        EXPECT_TRUE(issuerRetained.DrawHandle(foreign, issuerPen));
        issuer.EndLongTermData();
        issuer.EndPicture();
    }
}

// A host may hand a key with the datum of another handle, which only the key's bucket reads: a set of lines that it
// does not hold draws nothing, and what the frame queued of its own is drawn as before.
TEST_P(RetainedHandles, AKeyWithTheDatumOfAnotherBucketsLineSetDrawsNothingOfIt) {
    const RMPoint points[] = {{1000, 1000}, {3000, 1500}, {1000, 3000}, {3000, 3500}};
    const int32_t counts[] = {2, 2};
    for (const bool device3D : {false, true}) {
        SCOPED_TRACE(device3D ? "3D device" : "2D device");
        View& view = Open({.level = Level::Advanced, .device3D = device3D});
        view.Get(Options::Enable2DRetainMode)(true);
        // One set in an opaque bucket of wide lines, three in a translucent one.
        RMHandle own;
        // The datum of the third set names a position past the single set of the opaque bucket,
        // which is what the mixed handle needs.
        std::array<RMHandle, 3> translucent;
        InFrame([&](RetainModeInterface& retained) {
            own = retained.AddPolylines(LogicalPen(kRed, 3), 2, counts, points);
            for (RMHandle& handle : translucent)
                handle = retained.AddPolylines(LogicalPen(0x80FF0000, 3), 2, counts, points);
        });
        ASSERT_TRUE(own);
        // With equal keys the mixed handle would be a proper one; the alpha of 0x80 in the second
        // pen is what puts its sets in another bucket.
        ASSERT_NE(own.key, translucent[2].key);

        // The return value of the mixed draw is left unchecked, since the contract here is about
        // pixels: the lines queued before it must come out as if it had not been called.
        const Picture mixed = InFrameLater([&](RetainModeInterface& retained) {
            EXPECT_TRUE(retained.DrawHandle(own, LogicalPen(kRed, 3)));
            retained.DrawHandle(RMHandle{own.key, translucent[2].datum}, LogicalPen(kRed, 3));
        });
        const Picture alone = InFrameLater(
            [&](RetainModeInterface& retained) { EXPECT_TRUE(retained.DrawHandle(own, LogicalPen(kRed, 3))); });
        EXPECT_GT(std::ranges::count(alone.Pixels(), kRed), 20) << "the two wide lines";
        EXPECT_TRUE(SamePicture(mixed, alone));
    }
}

// Weight decides whether a handle may be drawn: dots and thin lines take a pen of one pixel, which
// for thin lines is a weight of 0 or 1, while wide lines need the weight they were added with. The
// colour of the pen is no reason for refusal; green lines are drawn with red pens here.
TEST_P(RetainedHandles, AreDrawnOnlyWithTheirWeightAndWithinLongTermData) {
    OpenAt(Level::Advanced);
    RMHandle dots, thin, wide;
    InFrame([&](RetainModeInterface& retained) {
        dots = AddDots(retained);
        EXPECT_FALSE(AddDots(retained, 2)) << "dots are one pixel";
        thin = retained.AddSegments(LogicalPen(kGreen, 1), std::size(kTwoSegments), kTwoSegments);
        wide = retained.AddSegments(LogicalPen(kGreen, 4), std::size(kTwoSegments), kTwoSegments);

        EXPECT_TRUE(retained.DrawHandle(dots, LogicalPen(kRed, 1)));
        EXPECT_FALSE(retained.DrawHandle(dots, LogicalPen(kRed, 2)));
        EXPECT_TRUE(retained.DrawHandle(thin, LogicalPen(kRed, 0)));
        EXPECT_FALSE(retained.DrawHandle(thin, LogicalPen(kRed, 2)));
        EXPECT_TRUE(retained.DrawHandle(wide, LogicalPen(kRed, 4)));
        EXPECT_FALSE(retained.DrawHandle(wide, LogicalPen(kRed, 3)));
        // A wide line that never leaves its point is kept as the dot there, and is drawn with its own weight alone.
        const RMPoint spot[] = {{1000, 1000}, {1000, 1000}};
        const RMHandle wideSpot = retained.AddPolyline(LogicalPen(kGreen, 4), std::size(spot), spot);
        EXPECT_TRUE(retained.DrawHandle(wideSpot, LogicalPen(kRed, 4)));
        EXPECT_FALSE(retained.DrawHandle(wideSpot, LogicalPen(kRed, 1)));
        EXPECT_FALSE(retained.DrawHandle(wideSpot, LogicalPen(kRed, 3)));

        const RMHandle mixed[] = {dots, thin, wide};
        // The wide handle does not fit weight 1 and refuses the whole call. With a count of 2 the
        // array ends before it, and a count of 0 succeeds without an array.
        EXPECT_FALSE(retained.DrawHandles(3, mixed, LogicalPen(kRed, 1))) << "all or none";
        EXPECT_TRUE(retained.DrawHandles(2, mixed, LogicalPen(kRed, 1)));
        EXPECT_TRUE(retained.DrawHandles(0, nullptr, LogicalPen(kRed, 1)));
    });
    Render([&](View&) {
        EXPECT_FALSE(Retained().DrawHandle(dots, LogicalPen(kRed)));
        EXPECT_FALSE(AddDots(Retained())) << "outside long-term data";
    });
}

// A primitive added or drawn in a frame is drawn in it, though the host lets its handle go, clears all or switches the
// retained mode off before the frame's flush: the bucket that goes with its last handle, or with the clear, draws what
// it has queued first, and with its line type, though the frame's flush has not yet handed the line type's new pattern
// to the GPU.
TEST_P(RetainedHandles, DrawWhatTheFrameQueuedBeforeTheirBucketGoes) {
    // Dashes and gaps of 6 pixels, of a pattern new to the process each time.
    const auto lineType = [] { return ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -6}), 100)}); };
    const RMPoint center{3100, 2400};
    const RMPoint radii{2000, 2000};
    const struct {
        const char* what;
        bool lineType;
        int32_t weight;
        std::function<RMHandle(RetainModeInterface&, const ZT_Rendition&)> add;
    } primitives[] = {
        {"dots", false, 0,
         [](RetainModeInterface& retained, const ZT_Rendition& pen) {
             return retained.AddDots(pen, std::size(kThreeDots), kThreeDots);
         }},
        {"a wide circle of a line type", true, 3,
         [&](RetainModeInterface& retained, const ZT_Rendition& pen) {
             return retained.AddEllipticalArc(pen, &center, &radii, 0, 2 * std::numbers::pi_v<float>, 0);
         }},
    };
    ForEachConfiguration([&](const Configuration& configuration) {
        for (const auto& primitive : primitives) {
            // The retained mode keeps line types at Advanced's renderers alone.
            if (primitive.lineType && configuration.level == Level::Medium)
                continue;
            SCOPED_TRACE(primitive.what);
            const ZT_Rendition solid = LogicalPen(kRed, primitive.weight);
            ZT_Rendition pen = solid;
            if (primitive.lineType)
                pen.set_line_type_set(lineType());
            // Holds pen by reference: each later set_line_type_set changes what the next call
            // adds, without rebuilding this lambda or the cases that use it.
            const auto add = [&](RetainModeInterface& retained) {
                const RMHandle handle = primitive.add(retained, pen);
                EXPECT_TRUE(handle);
                return handle;
            };
            Retained().ClearAll();
            // The reference picture: the handle is neither released nor cleared within the frame,
            // so its bucket lives until the flush.
            const Picture added = RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) { add(retained); });
            ASSERT_GT(std::ranges::count(added.Pixels(), kRed), 0);
            if (primitive.lineType) {
                Retained().ClearAll();
                // Calls primitive.add directly, because the lambda above would use the pen with
                // the line type. Fewer red pixels in the first picture then show that the gaps
                // were left open.
                const Picture plain =
                    RetainedPicture(kAddWindow, [&](RetainModeInterface& retained) { primitive.add(retained, solid); });
                EXPECT_LT(std::ranges::count(added.Pixels(), kRed), std::ranges::count(plain.Pixels(), kRed))
                    << "the gaps of the line type";
                // Drawn afresh with a pattern that the process has not yet seen.
                pen.set_line_type_set(lineType());
            }
            // Three ways to lose the bucket between the add and the flush. Each has to leave the
            // same picture as the reference.
            const struct {
                const char* what;
                std::function<void(RetainModeInterface&)> draw;
            } cases[] = {
                {"added, then released", [&](RetainModeInterface& retained) { retained.ReleaseHandle(add(retained)); }},
                {"added, then all cleared",
                 [&](RetainModeInterface& retained) {
                     add(retained);
                     retained.ClearAll();
                 }},
                {"added, then the retained mode switched off",
                 [&](RetainModeInterface& retained) {
                     add(retained);
                     CurrentView().Get(Options::Enable2DRetainMode)(false);
                 }},
            };
            for (const auto& [what, draw] : cases) {
                SCOPED_TRACE(what);
                // Each adds into a bucket of its own, which its last handle takes with it.
                Retained().ClearAll();
                // A line type's pattern is a new one here, yet the pictures can be equal because
                // each pattern has the same dashes of 6 and gaps of 6.
                EXPECT_EQ(RetainedPicture(kAddWindow, draw), added);
                // The third case leaves the mode off; without this the next primitive would start
                // with it disabled.
                CurrentView().Get(Options::Enable2DRetainMode)(true);
                if (primitive.lineType)
                    pen.set_line_type_set(lineType());
            }
        }
    });
}

TEST_P(RetainedHandles, RefuseWhatTheGpuPathCannotKeep) {
    OpenAt(Level::Advanced);
    InFrame([&](RetainModeInterface& retained) {
        const ZT_Rendition pen = LogicalPen(kGreen);
        const RMPoint one[] = {{100, 100}};
        EXPECT_FALSE(retained.AddPolyline(pen, 1, one));
        EXPECT_FALSE(retained.AddSegments(pen, 1, one));
        EXPECT_FALSE(retained.AddSegments(pen, -3, one));
        const RMPoint five[] = {{100, 100}, {900, 100}, {100, 500}, {900, 500}, {300, 300}};
        // The lower 16 bits count segments, not points: five points give 5 / 2 = 2, and the fifth
        // is dropped.
        EXPECT_EQ(retained.AddSegments(pen, 5, five).datum & 0xFFFF, 2u) << "the odd point is ignored";

        ZT_Rendition patterned = LogicalPen(kGreen);
        patterned.set_line_pattern(ZT_Line_Pattern::Dashed);
        EXPECT_FALSE(retained.AddSegments(patterned, 4, kTwoSegments)) << "pixel patterns are the host's";

        ZT_Rendition shortSet = LogicalPen(kGreen);
        shortSet.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -4}), 100)}));
        const RMPoint three[] = {{100, 100}, {2000, 100}, {2000, 2000}};
        EXPECT_FALSE(retained.AddPolyline(shortSet, 3, three)) << "one entry cannot serve two segments";

        ZT_Rendition stipple = LogicalPen(kGreen);
        stipple.set_face_mode(ZT_Face_Mode::Stipple);
        EXPECT_FALSE(retained.AddTriangleStrip(stipple, 3, three, nullptr));

        EXPECT_FALSE(retained.AddSegments(LogicalPen(kGreen, 16384), 4, kTwoSegments)) << "too wide for a handle";
    });
}

// Whether an arc is a circle depends on the view's scales, not on equal radii: the x radius is
// brought to the y scale and compared with the y radius. Circles may be wide or patterned;
// ellipses are kept only as thin plain arcs and within a range of ratios.
TEST_P(RetainedHandles, ArcsAreCirclesByHowTheyLookInTheView) {
    OpenAt(Level::Advanced);
    const RMPoint center{3000, 2000};
    const auto arc = [&](RMPoint radii, const ZT_Rendition& pen) {
        return Retained().AddEllipticalArc(pen, &center, &radii, 0.5f, 2.0f, 0);
    };
    RenderLongTerm([&](View&) { EXPECT_FALSE(arc({1000, 1000}, LogicalPen(kRed))) << "no logical window yet"; });

    ZT_Rendition dashed = LogicalPen(kRed);
    dashed.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -4}), 100)}));
    // x is scaled by 63/2000 and y by 47/1000, so a logical radius along x looks 0.6702 times as long.
    RenderLongTerm([&](View&) {
        EXPECT_TRUE(Retained().UpdateLogicalCoordinates({0, 2000, 0, 1000}, kWindow));
        EXPECT_TRUE(arc({1000, 1000}, LogicalPen(kRed))) << "an ellipse of ratio 0.67";
        EXPECT_FALSE(arc({1000, 1000}, LogicalPen(kRed, 3))) << "a wide ellipse";
        EXPECT_FALSE(arc({1000, 1000}, dashed)) << "a patterned ellipse";
        EXPECT_TRUE(arc({1492, 1000}, LogicalPen(kRed, 3))) << "1492 x 0.6702 = 999.96 is within half a unit";
        EXPECT_TRUE(arc({1492, 1000}, dashed));
        // 3100 x 0.6702 is about 2078 against 1000, and in the next call 700 x 0.6702 is about
        // 469. Both ratios are outside what is kept, even for a thin plain pen.
        EXPECT_FALSE(arc({3100, 1000}, LogicalPen(kRed))) << "ratio 2.08";
        EXPECT_FALSE(arc({700, 1000}, LogicalPen(kRed))) << "ratio 0.47";
        EXPECT_NE(arc({1492, 1000}, LogicalPen(kRed)).key, arc({1000, 1000}, LogicalPen(kRed)).key)
            << "circles and ellipses have buckets of their own";
    });
    // Below an x scale of 0.01 (here 63/10000) a radius may be ten units off: 7500 x 0.134 = 1005.3.
    RenderLongTerm([&](View&) {
        EXPECT_TRUE(Retained().UpdateLogicalCoordinates({0, 10000, 0, 1000}, kWindow));
        // Off by 5.3, which the half unit of the larger scale would not allow. The wide pen makes
        // sure that the arc passed as a circle, since a wide ellipse is refused.
        EXPECT_TRUE(arc({7500, 1000}, LogicalPen(kRed, 3)));
        EXPECT_FALSE(arc({7600, 1000}, LogicalPen(kRed, 3))) << "1018.7 is too far from 1000";
    });

    OpenAt(Level::Medium);
    RenderLongTerm([&](View&) {
        // The window is set first, so that the refusal below is due to the level and not to a
        // missing window.
        EXPECT_TRUE(Retained().UpdateLogicalCoordinates(kAddWindow, kWindow));
        EXPECT_FALSE(arc({1000, 1000}, LogicalPen(kRed))) << "Medium keeps no arcs";
    });
}

// At Medium a pen with a see-through colour is refused outright. With the transparency switch on,
// the colours given for the vertices are looked at too, but for no more than four vertices; above
// that the add is refused whatever the colours are.
TEST_P(RetainedHandles, MediumKeepsOnlyWhatIsOpaque) {
    OpenAt(Level::Medium);
    const RMPoint five[] = {{100, 100}, {900, 100}, {100, 900}, {900, 900}, {1500, 500}};
    const ZT_RGB32 opaque = Rgb(kRed);
    const ZT_RGB32 seeThrough = Rgb(0x80FF0000);
    // The switch on with opaque colours, as a host sets it for a layer that may hold transparency.
    ZT_Rendition switchOn = LogicalPen(kBlue);
    switchOn.set_transparency(true);
    const ZT_Rendition transparent = LogicalPen(0x800000FF);
    InFrame([&](RetainModeInterface& retained) {
        EXPECT_FALSE(retained.AddDots(transparent, 2, five));
        EXPECT_FALSE(retained.AddSegments(transparent, 2, five));
        EXPECT_FALSE(retained.AddPolyline(transparent, 3, five));
        EXPECT_FALSE(retained.AddTriangleStrip(transparent, 3, five, nullptr));
        EXPECT_TRUE(retained.AddTriangleStrip(switchOn, 3, five, nullptr));

        // Nine entries, more than the name tells, so that the calls with five and six points have
        // a colour for each point as well.
        const ZT_RGB32 fourOpaque[] = {opaque, opaque, opaque, opaque, opaque, opaque, opaque, opaque, opaque};
        const ZT_RGB32 lastOfFourSeeThrough[] = {opaque, opaque, opaque, seeThrough, opaque, opaque};
        EXPECT_TRUE(retained.AddTriangleStrip(switchOn, 4, five, fourOpaque));
        EXPECT_FALSE(retained.AddTriangleStrip(switchOn, 4, five, lastOfFourSeeThrough));
        EXPECT_FALSE(retained.AddTriangleStrip(switchOn, 5, five, fourOpaque)) << "more than four are not looked at";
        EXPECT_TRUE(retained.AddTriangleStrip(LogicalPen(kBlue), 5, five, fourOpaque)) << "without the switch";

        const int32_t twoStrips[] = {3, 3};
        const int32_t oneStrip[] = {4};
        const RMPoint six[] = {{100, 100}, {900, 100}, {100, 900}, {1100, 100}, {1900, 100}, {1100, 900}};
        // The limit of four applies to the sum over the strips, so two strips of three are refused
        // although their colours are opaque.
        EXPECT_FALSE(retained.AddTriangleStrips(switchOn, 2, twoStrips, six, fourOpaque)) << "3 + 3 is past four";
        EXPECT_TRUE(retained.AddTriangleStrips(switchOn, 1, oneStrip, five, fourOpaque));
        // Without counts only the first triangle's three colours are looked at.
        const ZT_RGB32 secondSeeThrough[] = {opaque, opaque, opaque, opaque, seeThrough, opaque};
        EXPECT_TRUE(retained.AddTriangleStrips(switchOn, 2, nullptr, six, secondSeeThrough));
        // Stepping one entry on moves the see-through colour from index 3 to index 2, the last
        // corner of the first triangle, where it is seen.
        EXPECT_FALSE(retained.AddTriangleStrips(switchOn, 2, nullptr, six, lastOfFourSeeThrough + 1));
    });
}

TEST_P(RetainedHandles, AreOfferedUnderBothNames) {
    OpenAt(Level::Advanced);
    LogicalCoordinatesUpdater& updater = CurrentView().Get(Options::CoordinatesUpdater);
    EXPECT_EQ(&updater, static_cast<LogicalCoordinatesUpdater*>(&Retained()));
}

// Builds five buckets, one of them empty, and checks the numbers through QueryStatistics and
// through the written report. The empty bucket adds its bytes to the sizes but is left out of the
// bucket counts, hence a total of 4 beside the bytes of five.
TEST_P(RetainedHandles, StatisticsAndTheReportCountBucketsHandlesAndBytes) {
    OpenAt(Level::Advanced);
    CurrentView().Get(Options::Set2DRetainModeLevel)(3);
    const RMPoint strip[] = {{100, 100}, {900, 100}, {100, 900}, {900, 900}};
    RMHandle dots, thin;
    InFrame([&](RetainModeInterface& retained) {
        dots = AddDots(retained);
        thin = retained.AddSegments(LogicalPen(kGreen), std::size(kTwoSegments), kTwoSegments);
        retained.AddPolyline(LogicalPen(kGreen, 3), 2, kTwoSegments);
        retained.AddTriangleStrip(LogicalPen(kBlue), 4, strip, nullptr);
        retained.ReleaseHandle(thin);
        // The release just before ended the bucket of two thin segments, so this add makes a new
        // one with a single segment. The report therefore counts 1 primitive for thin lines and
        // not 3.
        retained.AddSegments(LogicalPen(kGreen), 2, kTwoSegments);
        // Refused by the bucket made for it, which stays, empty.
        ZT_Rendition shortSet = LogicalPen(kGreen);
        shortSet.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -4}), 100)}));
        EXPECT_FALSE(retained.AddPolyline(shortSet, 3, strip));
    });

    uint64_t first = 7, bytes = 0, handles = 0;
    Retained().QueryStatistics(first, bytes, handles);
    EXPECT_EQ(first, 0u);
    // One bucket of each sort: 393216 + 393216 + 1048576 + 1572864 + 524288 = 3932160 bytes.
    constexpr uint64_t kTotal = kDotBucketBytes + kThinLineBucketBytes + kWideLineBucketBytes + kLineTypedBucketBytes +
                                kFlatTriangleBucketBytes;
    EXPECT_EQ(bytes, kTotal);
    // Dots, the second add of thin segments, the wide line and the strip; the released handle and
    // the refused add do not count.
    EXPECT_EQ(handles, 4u);

    // The report of the 2D device, written by a 3D device's command.
    const Host::DevicePtr device3D = Module().Create3DDevice();
    auto* dump = Options::Dump2DRetainMode.In(device3D->offered_options());
    ASSERT_NE(dump, nullptr);
    const auto report = [&] {
        std::FILE* file = std::tmpfile();
        EXPECT_NE(file, nullptr);
        // A fatal assertion cannot be used in a lambda that returns a value, so a null file is
        // handled by returning an empty string, which then fails the comparison.
        if (!file)
            return std::string();
        dump(&CurrentView().Device(), file);
        std::rewind(file);
        std::string text;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            text.push_back(char(c));
        std::fclose(file);
        return text;
    };

    // Each number takes six spaces and a right-aligned field of 12, 18 characters in all, as long
    // as it has at most 12 digits; the fold appends them from left to right.
    const auto row = [](const char* label, auto... numbers) {
        std::string line = label;
        ((line += std::format("      {:>12}", numbers)), ...);
        return line + "\n";
    };
    // In the totals a type without buckets still gets a row of zeros, while the details have one
    // row for each bucket, the empty one included.
    std::string expected =
        "-------------------------------Retained Bucket Total Begin----------------------------------\n"
        "Retained Mode Level:                  3\n"
        "Bucket Total Count:                   4\n"
        "Bucket Total Handle Count:            4\n" +
        std::format("Total Retained Buffer Size:{:>12}\n\n", kTotal) +
        "Retained Bucket Type      Bucket Count   Primitive Count      Handle Count       Buffer Size\n" +
        row("Dot Bucket          ", 1, 3, 1, kDotBucketBytes) +
        row("Line Bucket         ", 2, 2, 2, kThinLineBucketBytes + kWideLineBucketBytes + kLineTypedBucketBytes) +
        row("Hatch Bucket        ", 0, 0, 0, 0) + row("Ellipse Bucket      ", 0, 0, 0, 0) +
        row("Triangle Bucket     ", 1, 2, 1, kFlatTriangleBucketBytes) +
        "-------------------------------Retained Bucket Total End------------------------------------\n\n\n"
        "-------------------------------Retained Bucket Details Begin--------------------------------\n"
        "Retained Primitive Type   Primitive Count      Handle Count       Buffer Size\n" +
        row("Dot Bucket             ", 3, 1, kDotBucketBytes) +
        row("Line Bucket(NoLW, NoLT)", 1, 1, kThinLineBucketBytes) +
        row("Line Bucket(LW, NoLT)  ", 1, 1, kWideLineBucketBytes) +
        row("Triangle Bucket        ", 2, 1, kFlatTriangleBucketBytes) +
        row("Line Bucket(NoLW, LT)  ", 0, 0, kLineTypedBucketBytes) +
        "-------------------------------Retained Bucket Details End--------------------------\n\n\n";
    EXPECT_EQ(report(), expected);

    Retained().ClearAll();
    Retained().QueryStatistics(first, bytes, handles);
    EXPECT_EQ(bytes + handles, 0u);
    EXPECT_EQ(report(),
              "-------------------------------Retained Bucket Total Begin----------------------------------\n"
              "Retained Mode Level:                  3\n"
              "Bucket Total Count:                   0\n"
              "Bucket Total Handle Count:            0\n"
              "Total Retained Buffer Size:           0\n\n"
              "-------------------------------Retained Bucket Total End------------------------------------\n\n\n")
        << "an empty manager writes the totals only";
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
