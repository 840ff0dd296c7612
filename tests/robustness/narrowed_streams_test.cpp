// The smallest call lists of the hostile seeds that once crashed or hung a player, played again on the configurations
// where they did. Each is the seed's stream cut down to the calls that still showed the fault.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <format>
#include <span>
#include <string>

#include "mixed_stream.h"
#include "stream_player.h"

namespace Brivant::Graphics::Testing {
namespace {

struct NarrowedSeed {
    /// What the stream did before the driver or its host was mended.
    const char* fault;
    Api api;
    bool device3D;
    uint64_t seed;
    /// The calls that still showed the fault, or empty for the whole seed; of the mixed stream, the turns.
    const char* calls;
    /// The mixed stream of 2D and 3D views in place of one device, with the calls that each view made.
    bool mixed = false;
    const char* viewCalls = "";
    /// The last seed played, from `seed` on, where the fault needs what the seeds before it left; 0 for `seed` alone.
    uint64_t lastSeed = 0;
    /// Whether the 3D device's stream drew shadow maps and into the incremental layer when the fault showed.
    bool shadowsAndLayer = false;
    /// Whether the hostile stream through the 3D device handed it empty handles, and kept host objects from call to
    /// call, when the fault showed.
    bool nullAndStaleHandles = false;
};

/// Whole seeds of the 3D device, each some tens of seconds on a loaded machine: a table of their own.
const NarrowedSeed kConsolidatedStripSeeds[] = {
    // Line strips in a consolidation bracket whose lists held entries after their ends, up to the integer limit.
    {"crashed on a consolidated strip's list", kDx11, true, 1007, ""},
    {"crashed on a consolidated strip's list", kDx12, true, 1007, ""},
    {"crashed on a consolidated strip's list", kDx11, true, 2459, ""},
};

const NarrowedSeed kNarrowedSeeds[] = {
    // A textured filled ellipse at Advanced, all of it 2^24 pixels to the right, whose strip the band round the window
    // cut to nothing after its batch was taken: the ordinary frame after it lost its small image.
    {"lost an image of the ordinary frame after a strip cut to nothing", kDx11, true, 148529, "45", false, "", 0, true,
     true},
    {"lost an image of the ordinary frame after a strip cut to nothing", kDx12, true, 148529, "45", false, "", 0, true,
     true},
    // A view of no width and 2^24 pixels high, and a Gouraud strip of a face pattern that the host draws, row by
    // row, through every row of that window.
    {"hung in a host's strip through a window of no width", kDx11, true, 391, "38"},
    {"hung in a host's strip through a window of no width", kDx12, true, 391, "38"},
    // A translucent 3D strip in long-term data that fills the per-pixel lists, and a query that asks the driver
    // whether the screen is to be drawn again, which turns it to its fallback for such data from then on.
    {"left the ordinary frame unlike the one before the fallback", kDx11, true, 1093, "34,37,51"},
    // A long translucent polyline of a dotted line type in long-term data at Medium, cut into dashes and dots on the
    // processor: every dot after a dash flushed what was batched. On Direct3D 11 the same took two minutes and a
    // quarter, within the watcher's time, against ten seconds now.
    {"hung in a dotted polyline in long-term data", kDx12, false, 2157, "102,108"},
    // A polyline at Medium of weight 2^30, butt caps and a line type, with a point 2^24 pixels up: cut on the
    // processor into a million dashes, each a wide polyline whose two caps sent the whole window through the pixel
    // program. Two and a half minutes a seed on either API, against six seconds now.
    {"hung in a million wide dashes whose caps each covered the window", kDx11, false, 11483, "43"},
    {"hung in a million wide dashes whose caps each covered the window", kDx12, false, 11483, "43"},
    // An incremental drawing at Advanced whose 3D polyline reached the host as a wide line in pixels, under a clip
    // rectangle whose right edge lay 16,777,217 pixels left of its left: the host's round caps, flattened finely only
    // within the visible box, measured the distance to that box as if it had an inside.
    {.fault = "crashed in the round caps of a wide line clipped to a rectangle turned inside out",
     .api = kDx11,
     .device3D = true,
     .seed = 93637,
     .calls = "53",
     .shadowsAndLayer = true,
     .nullAndStaleHandles = true},
    // At Fallback, a long-term section, and then a region kept for the next section in long-term mode, with no section
    // after it in the seed: the ordinary frame's own section began over the kept region, a column of the seed's
    // picture, as the driver is asked to. The host now takes what it kept before the ordinary frame.
    {"left the ordinary frame drawn over a region kept for a section that never came", kDx11, true, 244064, "69,71",
     false, "", 0, true, true},
    {"left the ordinary frame drawn over a region kept for a section that never came", kDx12, true, 244064, "69,71",
     false, "", 0, true, true},
    // At Fallback, a translucent polyline in long-term data that overflows the per-pixel lists, and a query that asks
    // the driver whether the screen is to be drawn again: its fallback lasts only until a level without the lists
    // reads the memory budget again. The host took its Fallback reference under the fallback and then, at Basic,
    // ended it: every later ordinary frame at Fallback, drawn through the lists again, was 5 pixels off that one.
    {"left the ordinary frame unlike a reference taken under a fallback that had since ended", kDx11, true, 279614,
     "12,15,43", false, "", 0, true},
    // At Advanced on Direct3D 11, a 3D line strip in long-term data: each of its glow pieces took the section up again
    // before it (a flush, the glow properties uploaded again) and set it aside again for its own run past the section.
    {.fault = "hung in the glow pieces of a 3D line strip in long-term data",
     .api = kDx11,
     .device3D = true,
     .seed = 283699,
     .calls = "30,35",
     .shadowsAndLayer = true,
     .nullAndStaleHandles = true},
};

/// Seeds of the mixed stream of 2D and 3D views: a table of their own, since each plays several views.
const NarrowedSeed kMixedViewSeeds[] = {
    // Two 2D views and a 3D one, the second 2D view given the 3D view's native device ("Get GPU Device"), pictures of
    // the first 2D view nested in the second's at another level, and no calls. The second view got a device of its own
    // over the same native device, and started the renderers on it for its level: the first view's targets were then
    // out of their reach, and its ordinary frame showed the window colour alone.
    {"left a 2D view's ordinary frame blank beside a view on the 3D device's native device", kDx12, false, 26,
     "0-1,3-5,9-10", true, "1:none/3:none"},
    // A seed whose views were all deleted, the renderers going down with the last, and then a 2D view and a 3D one
    // made afresh, and two pictures of the 3D view at two levels, with no calls. The 2D view made a native device of
    // its own while the renderers were down, and the 3D view started them again on the engine's: the 2D view's targets
    // were then out of their reach, and its ordinary frame showed the window colour alone.
    {"left a 2D view's ordinary frame blank after the renderers went down", kDx11, false, 50, "0,2,12,15-17,20", true,
     "1:none/2:none", 51},
    {"left a 2D view's ordinary frame blank after the renderers went down", kDx12, false, 50, "0,2,12,15-17,20", true,
     "1:none/2:none", 51},
    // A seed that lost the device with 2D views alone alive, and the next seed's 3D view with a DPI scale of 1e19,
    // which drew the module's first dashed line since it was loaded afresh: that fixed the 3D device's dash length at
    // 3e19 for as long as the module stayed loaded, and the glow line that the ordinary frame dashes in long-term data
    // was drawn whole, unlike its reference. The player now draws the ordinary frame on a view of each kind at every
    // level in the module loaded afresh before the next seed begins, as it did before the first.
    {"left a 3D view's dashes as long as a hostile DPI scale after the module was loaded afresh", kDx11, false, 5631,
     "0,9,10,13,16-23", true, "", 5632},
    {"left a 3D view's dashes as long as a hostile DPI scale after the module was loaded afresh", kDx12, false, 5631,
     "0,9,10,13,16-23", true, "", 5632},
    // A 3D view that had drawn shadow maps and handed their set to its device, deleted with a 2D view after it: the
    // 2D view moved into its place, which let go of the 3D view's device before its stream, whose maps then gave
    // their null values to a device that was gone.
    {.fault = "crashed as a 3D view with shadow maps was deleted before another view",
     .api = kDx11,
     .device3D = false,
     .seed = 6926,
     .calls = "0,2,3,7",
     .mixed = true,
     .shadowsAndLayer = true},
};

/// Seeds whose host cut a line of a long pattern into millions of dashes: a table of its own, since each takes seconds.
const NarrowedSeed kLongPatternSeeds[] = {
    // A coloured polyline of weight 2^24 and a line type of 1,000 entries in a window of 2^24 pixels: the host laid
    // the pattern 40,784 times along it, twenty million dashes, each a wide coloured piece; Direct3D 11 ran out of
    // memory before the watcher's time. Three to five seconds now.
    {"hung in twenty million dashes of a line type of many entries", kDx11, false, 32102, "109"},
    {"hung in twenty million dashes of a line type of many entries", kDx12, false, 32102, "109"},
    // On the 3D device at Fallback, a line of such a line type, laid 14,092 times: seven million dashes, each a strip.
    {.fault = "hung in seven million dashes of a line type of many entries",
     .api = kDx12,
     .device3D = true,
     .seed = 41668,
     .calls = "",
     .shadowsAndLayer = true},
    // A retained polyline in logical coordinates, 2^31 long, of a custom pattern of six entries laid 32,750 times: a
    // hundred thousand dashes a drawing, each a primitive of a screen-mode view and so a fence of its own; noting what
    // each draw read, Direct3D 12 also asked after every fence in flight.
    {.fault = "hung in a hundred thousand dashes, a fence each",
     .api = kDx12,
     .device3D = true,
     .seed = 40801,
     .calls = "",
     .shadowsAndLayer = true},
    // A retained add of logical segments that the driver refused, drawn at once at Advanced: lines 2^31 long of a
    // custom pattern, each laid tens of thousands of times, two million dashes, each a logical polyline whose last
    // pixel went to the logical point batch. Each dash drew the other batch first, two draws a dash, and on Direct3D
    // 12 each draw waited on a buffer of the rings: past the watcher's three minutes, against twenty seconds now.
    {.fault = "hung in two million logical dashes, each drawing the other batch first",
     .api = kDx12,
     .device3D = true,
     .seed = 62853,
     .calls = "20-21",
     .shadowsAndLayer = true,
     .nullAndStaleHandles = true},
};

/// Seeds whose host dotted a thin line far longer than any window a pixel at a time: each dot a primitive of the
/// driver.
const NarrowedSeed kLongThinLineSeeds[] = {
    // A retained add that the driver refused, drawn at once at Medium as an elliptical arc that the host flattened
    // into 4,096 segments of logical points, each dotted along up to 65,536 pixels: hundreds of millions of dots, each
    // a primitive of a screen-mode view. Five seconds now.
    {.fault = "hung in hundreds of millions of dots of one arc",
     .api = kDx11,
     .device3D = true,
     .seed = 44914,
     .calls = "13",
     .shadowsAndLayer = true},
    {.fault = "hung in hundreds of millions of dots of one arc",
     .api = kDx12,
     .device3D = true,
     .seed = 44914,
     .calls = "13",
     .shadowsAndLayer = true},
};

std::filesystem::path FolderOf(const NarrowedSeed& narrowed) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return std::filesystem::path(program).parent_path() / "streams" /
           std::format("narrowed.{}.{}.{}",
                       narrowed.mixed      ? "mixed"
                       : narrowed.device3D ? "3d"
                                           : "2d",
                       narrowed.api.name, narrowed.seed);
}

void PlayAgain(std::span<const NarrowedSeed> seeds) {
    for (const NarrowedSeed& narrowed : seeds) {
        SCOPED_TRACE(std::format("{} seed {} on {}{} (it {})",
                                 narrowed.mixed      ? "mixed"
                                 : narrowed.device3D ? "3D"
                                                     : "2D",
                                 narrowed.seed, narrowed.api.name,
                                 *narrowed.calls ? std::format(", calls {}", narrowed.calls) : "", narrowed.fault));
        const PlayerReport report = Play({.api = narrowed.api,
                                          .hostility = Hostility::Hostile,
                                          .firstSeed = narrowed.seed,
                                          .lastSeed = narrowed.lastSeed ? narrowed.lastSeed : narrowed.seed,
                                          .frames = narrowed.mixed ? kMixedTurns : 4,
                                          .device3D = narrowed.device3D,
                                          .mixedDevices = narrowed.mixed,
                                          .shadowsAndLayer = narrowed.shadowsAndLayer,
                                          .nullHandles = narrowed.nullAndStaleHandles,
                                          .staleHandles = narrowed.nullAndStaleHandles,
                                          .folder = FolderOf(narrowed),
                                          .calls = narrowed.calls,
                                          .viewCalls = narrowed.viewCalls});
        for (const std::string& finding : report.findings)
            ADD_FAILURE() << finding;
        EXPECT_EQ(report.seeds, static_cast<int64_t>(narrowed.lastSeed ? narrowed.lastSeed - narrowed.seed + 1 : 1));
    }
}

TEST(NarrowedHostileSeeds, NeitherCrashOnTheListsOfConsolidatedStripsAndLeaveTheNextOrdinaryFrameRight) {
    PlayAgain(kConsolidatedStripSeeds);
}

TEST(NarrowedHostileSeeds, NeitherCrashNorHangAndLeaveTheNextOrdinaryFrameRight) {
    PlayAgain(kNarrowedSeeds);
}

TEST(NarrowedHostileSeeds, NeitherCrashNorHangWithViewsSideBySideAndLeaveTheNextOrdinaryFrameRight) {
    PlayAgain(kMixedViewSeeds);
}

TEST(NarrowedHostileSeeds, NeitherHangInTheDashesOfLongPatternsAndLeaveTheNextOrdinaryFrameRight) {
    PlayAgain(kLongPatternSeeds);
}

TEST(NarrowedHostileSeeds, NeitherHangInTheDotsOfAThinLineFarLongerThanTheWindowAndLeaveTheNextOrdinaryFrameRight) {
    PlayAgain(kLongThinLineSeeds);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
