// Seeded streams of calls through the module's entry points, its action table and its named options.
//
// Each test plays a short fixed set of seeds, and a long campaign names its own. Under `./dev test` a test stops at
// 240 s, and 40 seeds of a hostile stream take about a minute (a few seeds take minutes alone), so there a campaign
// plays ranges of that size one after another:
//
//     BRIVVX_STREAM_SEEDS=1-40 ./dev test -L robustness -R HostileCalls -E ByTurns
//
// A campaign outside CI plays chunks of seeds new to each stream, one stream and API a process and a Wine server,
// against a copy of the checked build's programs (COPY), so that rebuilds do not change them under it:
//
//     for first in $(seq 20000 25 29975); do
//         export BRIVVX_STREAM_SEEDS=$first-$((first + 24)) LP_NUM_THREADS=1
//         ./dev run wine COPY/robustness_tests.exe --gtest_filter='HostileCalls.*ThroughThe3DDevice*/Dx12'
//     done
//
// with the other hostile tests and APIs in processes of their own beside it (the mixed stream in chunks of 10 seeds),
// and the player's "N seeds, N frames, N calls" lines summed over the chunks. Processes side by side need a copy each,
// since a player keeps its progress and pictures in a folder beside its program. A player that writes no progress for
// three minutes is stopped as hung, and its finding gives the stacks of all its threads as Wine's debugger read them
// first; a frame in one of the build's own modules ("in robustness_tests (+0x1a2b)") lies at the module's image base
// plus that offset, for MinGW's addr2line.
//
// Through the 3D device the compared and hostile streams also draw shadow maps and into the incremental layer, and so
// do the 3D views of the hostile mixed stream; BRIVVX_STREAM_SHADOWS_AND_LAYER=0 leaves them out, and so plays a seed
// as the streams did before they had them.
// The hostile streams through a 3D device, alone or beside 2D views, also hand it empty handles now and then in place
// of its geometry, render buffers, lights and textures; BRIVVX_STREAM_NULL_HANDLES=0 leaves them out likewise. And they
// keep some of those objects from call to call, hand them again, change them in place and let go of them, so that what
// the device made of them goes stale; BRIVVX_STREAM_STALE_HANDLES=0 leaves that out likewise. The compared streams
// through a 3D device, alone or beside 2D views, play its own 3D records as the hostile ones do, but outside long-term
// sections; BRIVVX_STREAM_COMPARED_3D_RECORDS=0 leaves them out likewise. Most narrowed seeds below were found without
// them and play without them; those marked `records3D` were found with them and play with them.
//
// The streams: a compared one, played to both APIs and compared; a hostile one, after each seed of which the ordinary
// frame must look as it did before any; each through the 2D device and through the 3D one. And a mixed one, hostile,
// of 2D and 3D views side by side in one process (`MixedStream`): every view alive at a seed's end must draw the
// ordinary frame of its kind as a view of that kind did before any seed. A seed of it that loses the device ends with
// that turn, and then new views, in the module loaded afresh, must draw it so: one of each kind at every level, before
// any hostile call fixes what the module keeps from its first calls, and one of each kind and level alive.
//
// Every failure names its seed, so that the one seed can be played again.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <format>
#include <functional>
#include <future>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/driver_module.h"
#include "host/view.h"

#include "mixed_stream.h"
#include "stream_player.h"
#include "support/colors.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Picture;

constexpr SeedRange kComparedSeeds{1, 4};
constexpr SeedRange kHostileSeeds{1, 6};
constexpr int kFrames = 4;
/// The mixed stream's seeds: a few seconds on each API, seed 7 losing the device in its turn 8. Seeds 1 and 2 hand the
/// host a large 3D strip, whose rows its own rasteriser draws for most of a minute.
constexpr SeedRange kMixedSeeds{6, 7};
/// The ordinary mixed stream's seeds, compared between the APIs: seed 7 draws nine pictures, six of them on 3D views.
constexpr SeedRange kMixedComparedSeeds{7, 7};

/// The largest difference in a channel that rounding makes between the two APIs: anti-aliased edges and blends are
/// computed with other precisions by the two rasterisers.
constexpr int kRounding = 16;
static_assert(kRounding == kFaintLineDistance);
std::filesystem::path WorkFolder(const std::string& name) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return std::filesystem::path(program).parent_path() / "streams" / name;
}

/// Whether the pixel (x, y) itself is among those that `PixelsAround` looks at.
enum class Centre : uint8_t { Included, LeftOut };

/// How many pixels within one pixel of (x, y), inside a picture of `width` by `height`, pass `test(column, row)`.
template <typename Test>
int PixelsAround(int width, int height, int x, int y, Centre centre, Test test) {
    int count = 0;
    for (int row = std::max(y - 1, 0); row <= std::min(y + 1, height - 1); ++row) {
        for (int column = std::max(x - 1, 0); column <= std::min(x + 1, width - 1); ++column) {
            if (centre == Centre::Included || column != x || row != y)
                count += test(column, row) ? 1 : 0;
        }
    }
    return count;
}

/// Whether `color` is within rounding of a pixel of `picture` next to (x, y), or at it.
bool NearAPixelOf(const Picture& picture, int x, int y, uint32_t color) {
    return PixelsAround(picture.Width(), picture.Height(), x, y, Centre::Included, [&](int column, int row) {
               return Host::ColorDistance(picture.At(column, row), color) <= kRounding;
           }) > 0;
}

/// Where the lines of a Basic picture lie on both APIs; empty at the other levels.
struct StrokesOfPicture {
    Picture dx11;
    Picture dx12;
    /// The same lines without their clip regions.
    Picture dx11Unclipped;
    Picture dx12Unclipped;
    /// The lines with their clip regions as they are drawn over the window colour, each line in its pen's colour.
    Picture dx11Colors;
    Picture dx12Colors;
    /// Where the lines of translucent pens lie among them, and those whose dashes are drawn over a line of the
    /// contrast colour.
    Picture dx11Translucent;
    Picture dx12Translucent;
    Picture dx11TranslucentOverContrast;
    Picture dx12TranslucentOverContrast;
    /// Each line that a complex clip region cuts, alone without its region (`PlayedKind::UnclippedStrokesByCall`):
    /// where another line's pixels lie over it in the pictures without clip regions, these still tell it apart.
    Picture dx11UnclippedByCall;
    Picture dx12UnclippedByCall;
    /// Where the lines lie without clip regions and without the lines of the contrast colour beneath their patterns'
    /// dashes (`PlayedKind::UnclippedDashes`): where the dashes lie.
    Picture dx11UnclippedDashes;
    Picture dx12UnclippedDashes;
    /// Where the lines lie within rounding of the window colour (`PlayedKind::FaintStrokes`).
    Picture dx11Faint;
    Picture dx12Faint;

    bool OnALine(int x, int y) const { return dx11.Width() > 0 && (dx11.At(x, y) == kLine || dx12.At(x, y) == kLine); }
};

/// How many pixels (x, y) has in `lines` within one pixel of it, itself excluded.
int LinePixelsAround(const Picture& lines, int x, int y) {
    return PixelsAround(lines.Width(), lines.Height(), x, y, Centre::LeftOut,
                        [&](int column, int row) { return lines.At(column, row) == kLine; });
}

/// Whether the other API's rasteriser leaves (x, y) out of a line that it draws beside it, as Direct3D 11 does with a
/// pixel that Direct3D 12 adds at a step. A clip region that keeps only such pixels of a line, as a sliver along it
/// can, shows them on one API and nothing near them on the other. The pixel must lie on its own API's unclipped line
/// too: a clip region only takes pixels away.
bool LeftOutByTheOther(const Picture& ownUnclipped, const Picture& otherUnclipped, int x, int y) {
    return ownUnclipped.At(x, y) == kLine && otherUnclipped.At(x, y) != kLine &&
           LinePixelsAround(otherUnclipped, x, y) > 0;
}

/// The same of each line alone that a complex clip region cuts (`StrokesOfPicture::dx11UnclippedByCall`): the pixel
/// lies on one such line of its own API without the region, and the other API's same line lies beside it but not on
/// it, whatever other lines lie there.
bool LeftOutOfItsLineByTheOther(const Picture& ownByCall, const Picture& otherByCall, int x, int y) {
    if (ownByCall.Width() == 0 || otherByCall.Width() == 0)
        return false;
    const uint32_t lines = ownByCall.At(x, y) & ~otherByCall.At(x, y);
    return lines != 0 &&
           PixelsAround(otherByCall.Width(), otherByCall.Height(), x, y, Centre::LeftOut,
                        [&](int column, int row) { return (otherByCall.At(column, row) & lines) != 0; }) > 0;
}

/// Whether the line pixel (x, y) of `unclipped` and the one line pixel beside it are the whole of a line there, with
/// no pixel of `otherUnclipped` at or beside either. A line of about a pixel and a half that starts and ends within the
/// two pixels that it crosses is drawn as those two by Direct3D 12's rasteriser, and not at all by Direct3D 11's, which
/// draws a pixel only where a line leaves the diamond inscribed in it. A dash of a line pattern that the end of a line
/// type's dash cuts short is such a line. A fault that lost a whole line of two pixels on Direct3D 11 alone would pass
/// here unseen, as a lost line shorter than a pixel does.
bool ATwoPixelLine(const Picture& unclipped, const Picture& otherUnclipped, int x, int y) {
    if (unclipped.At(x, y) != kLine || LinePixelsAround(unclipped, x, y) != 1 || otherUnclipped.At(x, y) == kLine ||
        LinePixelsAround(otherUnclipped, x, y) != 0)
        return false;
    // The one line pixel beside it.
    return PixelsAround(unclipped.Width(), unclipped.Height(), x, y, Centre::LeftOut, [&](int column, int row) {
               return unclipped.At(column, row) == kLine && LinePixelsAround(unclipped, column, row) == 1 &&
                      otherUnclipped.At(column, row) != kLine && LinePixelsAround(otherUnclipped, column, row) == 0;
           }) == 1;
}

/// Whether the line pixel (x, y) of Direct3D 11 (`dx11`, of the lines without clip regions) is the first of the two
/// pixels that a dash about one pixel long crosses, which Direct3D 11's rasteriser draws, since the dash leaves the
/// diamond inscribed in each, and Direct3D 12's draws none of, since no pixel centre lies in the dash's rectangle one
/// pixel wide. An open line ends in one more line of one pixel, along the row from its last point: beside the second
/// pixel Direct3D 12 draws that line's one pixel, alone, and Direct3D 11 draws it there or at the second pixel
/// itself. The host cuts a pattern into such dashes, each a line of its own. So (x, y) has no pixel of Direct3D 12 at
/// or beside it, its one neighbour on Direct3D 11 is on no line of Direct3D 12, and Direct3D 11 draws nothing
/// beyond but the end pixel. A fault that lost a dash of one pixel on Direct3D 12 alone would pass here unseen.
bool AOnePixelDash(const Picture& dx11, const Picture& dx12, int x, int y) {
    if (dx11.At(x, y) != kLine || dx12.At(x, y) == kLine || LinePixelsAround(dx12, x, y) != 0 ||
        LinePixelsAround(dx11, x, y) != 1)
        return false;
    const auto neighbours = [](const Picture& lines, int column, int row) {
        std::vector<std::pair<int, int>> found;
        PixelsAround(lines.Width(), lines.Height(), column, row, Centre::LeftOut, [&](int c, int r) {
            if (lines.At(c, r) == kLine)
                found.emplace_back(c, r);
            return false;
        });
        return found;
    };
    const auto [secondX, secondY] = neighbours(dx11, x, y).front();
    if (dx12.At(secondX, secondY) == kLine)
        return false;
    const std::vector<std::pair<int, int>> ends = neighbours(dx12, secondX, secondY);
    if (ends.size() != 1 || LinePixelsAround(dx12, ends[0].first, ends[0].second) != 0)
        return false;
    const std::pair<int, int> first{x, y};
    for (const std::pair<int, int>& beyond : neighbours(dx11, secondX, secondY)) {
        if (beyond != first && beyond != ends[0])
            return false;
    }
    // Direct3D 11's end pixel, where it draws one apart from the second pixel, ends its line there.
    return dx11.At(ends[0].first, ends[0].second) != kLine ||
           LinePixelsAround(dx11, ends[0].first, ends[0].second) == 1;
}

/// Whether the line pixel (x, y) of `own` stands alone where the dashes lie (`PlayedKind::UnclippedDashes`), with no
/// dash of `other` at or beside it: a line shorter than a pixel, as the line of one pixel at a dash's end is, which one
/// rasteriser draws and the other not, where the line of its pattern's contrast colour beneath it hides that it stands
/// alone.
bool AloneAmongTheDashes(const Picture& own, const Picture& other, int x, int y) {
    return own.Width() > 0 && other.Width() > 0 && own.At(x, y) == kLine && LinePixelsAround(own, x, y) == 0 &&
           other.At(x, y) != kLine && LinePixelsAround(other, x, y) == 0;
}

/// Whether the line pixel (x, y) lies within rounding of the window colour on its own API (`PlayedKind::FaintStrokes`):
/// a line so translucent there, as a colour of a colorized line can be, that one API's blend leaves the window as it
/// was where the other's moves it by a level. It cannot be told from no line at all.
bool FaintOnItsOwnApi(const Picture& faint, int x, int y) {
    return faint.Width() > 0 && faint.At(x, y) == kLine;
}

/// The lines themselves must lie in the same places: a line pixel of one API has one of the other's next to it or on
/// it, unless it stands alone, as a line shorter than a pixel does, which one rasteriser draws as a pixel and the
/// other not at all, also where only the contrast line beneath a dash is beside it (`AloneAmongTheDashes`), or the
/// other's rasteriser leaves it out of the same line, or it lies within rounding of the window colour on its own API
/// (`FaintOnItsOwnApi`). Direct3D 12 may also show a line of two pixels that Direct3D 11 leaves out whole, and
/// Direct3D 11 a dash of about one pixel of which Direct3D 12 shows only the end pixel (`AOnePixelDash`).
::testing::AssertionResult LinesLieAlike(const StrokesOfPicture& strokes, const Picture& cleared) {
    const auto stray = [](const Picture& lines, const Picture& other, const Picture& ownUnclipped,
                          const Picture& otherUnclipped, const Picture& ownByCall, const Picture& otherByCall,
                          const Picture& ownDashes, const Picture& otherDashes, const Picture& ownFaint, int x, int y) {
        return lines.At(x, y) == kLine && other.At(x, y) != kLine && LinePixelsAround(other, x, y) == 0 &&
               LinePixelsAround(lines, x, y) > 0 && !LeftOutByTheOther(ownUnclipped, otherUnclipped, x, y) &&
               !LeftOutOfItsLineByTheOther(ownByCall, otherByCall, x, y) &&
               !AloneAmongTheDashes(ownDashes, otherDashes, x, y) && !FaintOnItsOwnApi(ownFaint, x, y);
    };
    int wrong = 0;
    std::string first;
    for (int y = 0; y < strokes.dx11.Height(); ++y) {
        for (int x = 0; x < strokes.dx11.Width(); ++x) {
            if (cleared.Width() > 0 && cleared.At(x, y) == kLine)
                continue;
            const bool on11 =
                stray(strokes.dx11, strokes.dx12, strokes.dx11Unclipped, strokes.dx12Unclipped,
                      strokes.dx11UnclippedByCall, strokes.dx12UnclippedByCall, strokes.dx11UnclippedDashes,
                      strokes.dx12UnclippedDashes, strokes.dx11Faint, x, y) &&
                !AOnePixelDash(strokes.dx11Unclipped, strokes.dx12Unclipped, x, y);
            if (!on11 && (!stray(strokes.dx12, strokes.dx11, strokes.dx12Unclipped, strokes.dx11Unclipped,
                                 strokes.dx12UnclippedByCall, strokes.dx11UnclippedByCall, strokes.dx12UnclippedDashes,
                                 strokes.dx11UnclippedDashes, strokes.dx12Faint, x, y) ||
                          ATwoPixelLine(strokes.dx12Unclipped, strokes.dx11Unclipped, x, y)))
                continue;
            if (wrong++ == 0)
                first = std::format("column {} of row {} is on a line on Direct3D {} and on none near it on the other",
                                    x, y, on11 ? 11 : 12);
        }
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::format("the lines alone: {} pixels differ; the first, {}", wrong,
                                                        first);
}

/// Whether (x, y) lies on a plain stretch of a line on both APIs: both draw a line there, both draw the same of the
/// pixels around it, and those hold at most two line pixels, its neighbours along the line. No step of the line and no
/// other line that either picture shows is beside it.
bool OnTheSamePlainStretch(const StrokesOfPicture& strokes, int x, int y) {
    if (strokes.dx11.At(x, y) != kLine || strokes.dx12.At(x, y) != kLine || LinePixelsAround(strokes.dx11, x, y) > 2)
        return false;
    return PixelsAround(strokes.dx11.Width(), strokes.dx11.Height(), x, y, Centre::Included, [&](int column, int row) {
               return (strokes.dx11.At(column, row) == kLine) != (strokes.dx12.At(column, row) == kLine);
           }) == 0;
}

/// Whether (x, y) is seen on either API through a translucent line over what the pictures of where lines lie cannot
/// show. A translucent line with a pattern in the contrast mode is drawn whole in the contrast colour and then dash by
/// dash over it, each piece a line of its own, and the two rasterisers put the pieces' end pixels differently: where
/// one API shows a dash blended once over the contrast colour, the other can show it blended twice, over the window,
/// or not at all. A translucent line with a line of an opaque pen beside it can run over that line, whose steps beneath
/// it either API can show. Either way the blend on one API is found nowhere near in the other picture. What the driver
/// draws of the lines that it keeps counts as both.
bool UnderATranslucentLine(const StrokesOfPicture& strokes, int x, int y) {
    if (strokes.dx11TranslucentOverContrast.At(x, y) == kLine || strokes.dx12TranslucentOverContrast.At(x, y) == kLine)
        return true;
    if (strokes.dx11Translucent.At(x, y) != kLine && strokes.dx12Translucent.At(x, y) != kLine)
        return false;
    const auto opaqueLine = [](const Picture& lines, const Picture& translucent, int column, int row) {
        return lines.At(column, row) == kLine && translucent.At(column, row) != kLine;
    };
    return PixelsAround(strokes.dx11.Width(), strokes.dx11.Height(), x, y, Centre::Included, [&](int column, int row) {
               return opaqueLine(strokes.dx11, strokes.dx11Translucent, column, row) ||
                      opaqueLine(strokes.dx12, strokes.dx12Translucent, column, row);
           }) > 0;
}

/// Whether (x, y) is the first pixel of a dash about one pixel long that Direct3D 11 draws over the line of its
/// pattern's contrast colour and Direct3D 12 leaves out but for its end pixel (`AOnePixelDash` of where the dashes
/// lie): there Direct3D 12 shows the contrast colour, and beside it its second pixel does too.
bool AOnePixelDashOverItsContrastLine(const StrokesOfPicture& strokes, int x, int y) {
    return strokes.dx11UnclippedDashes.Width() > 0 &&
           AOnePixelDash(strokes.dx11UnclippedDashes, strokes.dx12UnclippedDashes, x, y);
}

/// Whether (x, y) is on the same plain stretch of a line on both APIs, in colours of the lines alone that differ by
/// more than rounding, neither found beside it in the other picture of the lines, not under a translucent line and not
/// the first pixel of a dash of about one pixel over its contrast line.
bool ColoredUnlike(const StrokesOfPicture& strokes, int x, int y) {
    const uint32_t a = strokes.dx11Colors.At(x, y);
    const uint32_t b = strokes.dx12Colors.At(x, y);
    return Host::ColorDistance(a, b) > kRounding && OnTheSamePlainStretch(strokes, x, y) &&
           !(NearAPixelOf(strokes.dx12Colors, x, y, a) && NearAPixelOf(strokes.dx11Colors, x, y, b)) &&
           !UnderATranslucentLine(strokes, x, y) && !AOnePixelDashOverItsContrastLine(strokes, x, y);
}

/// The lines must be drawn in the same colours, which the pixels that the Basic comparison passes as a line's do not
/// show. Two pixels side by side on a plain stretch of a line must not both differ: a line drawn in a wrong colour or
/// blended wrongly differs at every pixel of it. One such pixel alone passes. A line shorter than a pixel, which one
/// rasteriser draws and the other not, can lie on another line, and the end pixel of a line that Direct3D 11 leaves
/// out can too; neither changes where the lines lie. A line of a pattern's colour and its contrast colour shows either
/// at a pixel where the two rasterisers put a dash's end apart, and beside it the other. Where lines cross or tangle,
/// the steps let different lines cover a pixel on the two APIs, so a wrong colour within a tangle goes unseen, as does
/// a wrong line shorter than three pixels. So does a wrong colour on a translucent line in the contrast mode of a
/// pattern or beside an opaque line; a translucent line alone over the window, as most are, is compared, and so is one
/// drawn opaque. A dash of about one pixel over its contrast line shows its colour at the two pixels that it crosses
/// on Direct3D 11 and the contrast colour there on Direct3D 12 (`AOnePixelDashOverItsContrastLine`); the second of the
/// two then differs alone. Pixels marked in `unrelated` are not compared: where a clear within a long-term section
/// wiped its lines on one API alone, and where a line drawn before a section shows through the section's data on
/// Direct3D 12 alone in the pictures of the lines (`OnlyMarkedOnDirect3D12`), as one beneath a translucent line of the
/// section does, which Direct3D 11 blends over the section's background; and where more long-term data lies on a
/// pixel than the per-pixel lists keep, or two layers of it while the lines fade, which Direct3D 11's resolve blends
/// otherwise than Direct3D 12's straight blend, as a line that runs back over itself in a section does
/// (`crowdedInLongTermData`).
::testing::AssertionResult LinesColoredAlike(const StrokesOfPicture& strokes, const Picture& unrelated) {
    int wrong = 0;
    std::string first;
    for (int y = 0; y < strokes.dx11.Height(); ++y) {
        for (int x = 0; x < strokes.dx11.Width(); ++x) {
            if ((unrelated.Width() > 0 && unrelated.At(x, y) == kLine) || !ColoredUnlike(strokes, x, y))
                continue;
            const bool paired =
                PixelsAround(strokes.dx11.Width(), strokes.dx11.Height(), x, y, Centre::LeftOut,
                             [&](int column, int row) { return ColoredUnlike(strokes, column, row); }) > 0;
            if (paired && wrong++ == 0)
                first = std::format("column {} of row {} is {:08X} on Direct3D 11 and {:08X} on Direct3D 12", x, y,
                                    strokes.dx11Colors.At(x, y), strokes.dx12Colors.At(x, y));
        }
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::format(
               "the lines alone: {} pixels of plain stretches of line differ in colour; the first, {}", wrong, first);
}

/// Where Direct3D 12 shows what a picture drew before a long-term section through the section's data and Direct3D 11
/// does not: `dx12` and `dx11` are the two APIs' own pictures of where that shows (`PlayedKind::UnderLongTermData`).
/// Where both show it, as where neither draws the section into the per-pixel lists, the two must agree.
Picture OnlyUnderOnDirect3D12(const Picture& dx12, const Picture& dx11) {
    Picture only = dx12;
    for (size_t i = 0; i < only.Pixels().size(); ++i) {
        if (dx11.Pixels()[i] == kLine)
            only.Pixels()[i] = kNoLine;
    }
    return only;
}

/// Passes when the pictures agree but for rounding and edge ties: a pixel that differs by more than rounding must
/// find its colour beside it in the other picture, as where the two rasterisers put an edge through a pixel's centre
/// on different sides. They do so on an edge that leaves the window: Direct3D 11's rasteriser cuts the fill at the
/// window's edge and puts the corners of the cut on its grid of 1/256 pixel, Direct3D 12's keeps the whole triangle
/// (`FillEdges.BreakATieOnAnEdgeThatLeavesTheWindowAsEachApiCutsIt`). Where the other colour lies further off, as
/// along a sliver, such a pixel fails: no rule here knows the fills' edges.
/// At the Basic level lines are drawn as the APIs' own aliased lines, whose pixels the two software rasterisers choose
/// by rules of their own: for the same native line list between the same points they differ in which end pixel is
/// left out and in the pixels at a step of the line. Where such lines cross, the pixel shows another line's colour,
/// found nowhere near in the other picture. So at Basic a pixel that differs is passed where either API drew a line of
/// the same picture (`PlayedKind::Strokes`), and only there.
/// On the 3D device Direct3D 11 draws long-term data into the per-pixel lists, which the section composites over its
/// background, and Direct3D 12 draws the engine path's straight onto the picture, over what the picture drew before
/// the section. So a pixel that differs is passed too where that earlier drawing shows through a section's data on
/// Direct3D 12 and not on Direct3D 11 (`underLongTermData`, `OnlyMarkedOnDirect3D12`), and only there, section by
/// section: what an earlier section hid on Direct3D 11 alone stays so beneath a later one through which both APIs
/// show what lies beneath it, each its own. A copy of the long-term image or a clear of the section's targets within
/// a section clears the lists' targets, and with them what they held of the section's opaque data so far, where
/// Direct3D 12 keeps what it drew onto the picture: so that data counts as beneath the section too, where it shows on
/// Direct3D 12 alone, all of it or one call's alone. The lists keep the translucent data of the same calls, which so
/// shows on both APIs, over what each API kept beneath it. And the lists keep four fragments at a pixel, and
/// approximate those beyond them by the farthest kept one with the mean opacity of all: where more long-term data
/// lies on a pixel, Direct3D 11 blends it otherwise than Direct3D 12, which blends each in the order drawn. While the
/// device's line fading is on, their resolve also fades every fragment of a pixel but the nearest, by the fading power
/// raised to the fragments' count over the fading level, which Direct3D 12's straight blend knows nothing of: there a
/// pixel of two layers or more blends otherwise. Such pixels pass too (`crowdedInLongTermData`), and only there.
::testing::AssertionResult AgreeButForRoundingAndEdgeTies(const Picture& dx11, const Picture& dx12,
                                                          const StrokesOfPicture& strokes,
                                                          const Picture& underLongTermData = {},
                                                          const Picture& clearedInLongTermData = {}) {
    if (dx11.Width() != dx12.Width() || dx11.Height() != dx12.Height() || dx11.Width() == 0)
        return ::testing::AssertionFailure() << std::format("the pictures are {} x {} and {} x {}", dx11.Width(),
                                                            dx11.Height(), dx12.Width(), dx12.Height());
    int wrong = 0;
    std::string first;
    for (int y = 0; y < dx11.Height(); ++y) {
        for (int x = 0; x < dx11.Width(); ++x) {
            const uint32_t a = dx11.At(x, y);
            const uint32_t b = dx12.At(x, y);
            if (Host::ColorDistance(a, b) <= kRounding ||
                (NearAPixelOf(dx12, x, y, a) && NearAPixelOf(dx11, x, y, b)) || strokes.OnALine(x, y) ||
                (underLongTermData.Width() > 0 && underLongTermData.At(x, y) == kLine) ||
                (clearedInLongTermData.Width() > 0 && clearedInLongTermData.At(x, y) == kLine))
                continue;
            if (wrong++ == 0)
                first =
                    std::format("column {} of row {} is {:08X} on Direct3D 11 and {:08X} on Direct3D 12", x, y, a, b);
        }
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::format("{} pixels differ; the first, {}", wrong, first);
}

/// One frame of a compared stream on both APIs, with the pictures that the rules read.
struct FrameOnBothApis {
    Host::Level level = Host::Level::Basic;
    Picture dx11;
    Picture dx12;
    /// Where the APIs' own aliased lines may be drawn, at Basic or on the 3D device; empty elsewhere.
    StrokesOfPicture strokes;
    /// On the 3D device: `OnlyMarkedOnDirect3D12` of where what a picture drew before a section shows through it
    /// (`PlayedKind::UnderLongTermData`).
    Picture underLongTermData;
    /// The same of the lines alone (`PlayedKind::LinesUnderLongTermData`), where the rule of the lines' colours does
    /// not compare them.
    Picture linesUnderLongTermData;
    /// On the 3D device: `OnlyUnderOnDirect3D12` of where what a section drew before a clear of its targets within it
    /// shows (`PlayedKind::ClearedInLongTermData`).
    Picture clearedInLongTermData;
    /// On the 3D device: where one of those calls alone shows on Direct3D 12 and not on Direct3D 11
    /// (`OnlyMarkedOnDirect3D12`), as an opaque call that the clear wiped shows on Direct3D 12 beneath a
    /// translucent one that the per-pixel lists kept.
    Picture clearedByCallInLongTermData;
    /// The same of the lines alone, where the rules of lines do not compare them: the clear wipes those on Direct3D 11
    /// as it wipes the rest.
    Picture clearedLinesInLongTermData;
    /// On the 3D device at the levels whose long-term data Direct3D 11 draws into the per-pixel lists, where more of it
    /// lies on a pixel than the lists keep (`PlayedKind::CrowdedInLongTermData`, of Direct3D 12).
    Picture crowdedInLongTermData;
    /// On the 3D device, of a frame whose long-term data holds strips for the 2D pipeline's textured path, each API's
    /// picture drawn again without them (`PlayedKind::WithoutTexturedStrips`); empty elsewhere.
    Picture dx11WithoutTexturedStrips;
    Picture dx12WithoutTexturedStrips;
    /// Of such a frame, where each API's lines lie without them, with and without clip regions
    /// (`PlayedKind::StrokesWithoutTexturedStrips`): the host draws a wide stippled line as such strips.
    StrokesOfPicture strokesWithoutTexturedStrips;
};

/// The pixels marked `kLine` in `a` or in `b`, either of which may be empty.
Picture MarkedInEither(const Picture& a, const Picture& b) {
    if (a.Width() == 0 || b.Width() == 0)
        return a.Width() == 0 ? b : a;
    Picture either = a;
    for (size_t i = 0; i < either.Pixels().size(); ++i) {
        if (b.Pixels()[i] == kLine)
            either.Pixels()[i] = kLine;
    }
    return either;
}

/// Whether `dx11` and `dx12` agree as pictures of `frame`: but for rounding, edge ties, long-term data and the
/// aliased lines, which must lie alike and be coloured alike.
::testing::AssertionResult AgreeByTheRules(const Picture& dx11, const Picture& dx12, const FrameOnBothApis& frame) {
    ::testing::AssertionResult same = AgreeButForRoundingAndEdgeTies(
        dx11, dx12, frame.strokes, frame.underLongTermData,
        MarkedInEither(MarkedInEither(frame.clearedInLongTermData, frame.clearedByCallInLongTermData),
                       frame.crowdedInLongTermData));
    const bool aliasedLines = frame.strokes.dx11.Width() > 0;
    if (same && aliasedLines)
        same = LinesLieAlike(frame.strokes, frame.clearedLinesInLongTermData);
    if (same && aliasedLines)
        same = LinesColoredAlike(frame.strokes, MarkedInEither(MarkedInEither(frame.clearedLinesInLongTermData,
                                                                              frame.linesUnderLongTermData),
                                                               frame.crowdedInLongTermData));
    return same;
}

/// Direct3D 11's `lines` without those that the same picture drawn again without the textured strips in long-term
/// data leaves out (`without`), where Direct3D 12's lines (`other`) show none at or beside them: a line that only
/// those strips drew then finds nothing on Direct3D 11 to pass by. Where Direct3D 12 shows a line there, Direct3D 11's
/// stays, so that the lines compare as they do without the rule.
Picture LinesWithout(const Picture& lines, const Picture& without, const Picture& other) {
    Picture kept = lines;
    for (int y = 0; y < lines.Height(); ++y) {
        for (int x = 0; x < lines.Width(); ++x) {
            if (lines.At(x, y) == kLine && without.At(x, y) != kLine && other.At(x, y) != kLine &&
                LinePixelsAround(other, x, y) == 0)
                kept.At(x, y) = kNoLine;
        }
    }
    return kept;
}

/// Passes a frame whose pictures agree by the rules. Within long-term data the 3D device draws a textured or stippled
/// strip through the 2D pipeline's textured path while its gate is open, and where that path refuses it Direct3D 12
/// draws nothing of it and Direct3D 11 draws it on the engine path, as the driver's routing asks. The host draws a wide
/// line with stippled faces as such strips, so such a line counts as them. So a frame that differs also passes where
/// Direct3D 12's picture is exactly its own without those strips, as it is when it drew nothing of them, and Direct3D
/// 11's picture and the pictures of where its lines lie, without them, agree with it by the rules: every other call of
/// the frame is still compared, and a strip that Direct3D 12 draws and Direct3D 11 loses still fails.
::testing::AssertionResult FrameAgrees(const FrameOnBothApis& frame) {
    const ::testing::AssertionResult same = AgreeByTheRules(frame.dx11, frame.dx12, frame);
    if (same || frame.dx12WithoutTexturedStrips.Width() == 0 || frame.dx12WithoutTexturedStrips != frame.dx12)
        return same;
    FrameOnBothApis without = frame;
    const StrokesOfPicture& linesWithout = frame.strokesWithoutTexturedStrips;
    if (linesWithout.dx11.Width() > 0) {
        without.strokes.dx11 = LinesWithout(frame.strokes.dx11, linesWithout.dx11, frame.strokes.dx12);
        without.strokes.dx11Unclipped =
            LinesWithout(frame.strokes.dx11Unclipped, linesWithout.dx11Unclipped, frame.strokes.dx12Unclipped);
    }
    const ::testing::AssertionResult agrees = AgreeByTheRules(frame.dx11WithoutTexturedStrips, frame.dx12, without);
    if (agrees)
        return agrees;
    return ::testing::AssertionFailure() << std::format(
               "{}; without the textured strips in long-term data, which Direct3D 12 drew nothing of: {}",
               same.message(), agrees.message());
}

/// Expects a frame to pass by the rules, and to fail without the pictures that `forget` clears from its copy: the rule
/// that those pictures carry is what passes it. `lacking` names what shows on one API alone without them.
void ExpectAgreesOnlyBy(const FrameOnBothApis& frame, const std::function<void(FrameOnBothApis&)>& forget,
                        std::string_view lacking) {
    FrameOnBothApis without = frame;
    forget(without);
    EXPECT_FALSE(AgreeByTheRules(frame.dx11, frame.dx12, without)) << lacking;
    EXPECT_TRUE(FrameAgrees(frame));
}

/// The same, where the rule that passes the frame is that of its picture `marks` alone.
template <class Marks>
void ExpectAgreesOnlyBy(const FrameOnBothApis& frame, Marks FrameOnBothApis::* marks, std::string_view lacking) {
    ExpectAgreesOnlyBy(frame, [marks](FrameOnBothApis& unmarked) { unmarked.*marks = {}; }, lacking);
}

void ReportFindings(const PlayerReport& report) {
    for (const std::string& finding : report.findings)
        ADD_FAILURE() << finding;
    std::printf("%lld seeds, %lld frames, %lld calls, %lld draws by handle\n", static_cast<long long>(report.seeds),
                static_cast<long long>(report.frames), static_cast<long long>(report.calls),
                static_cast<long long>(report.drawsByHandle));
}

/// The folder of a stream's pictures and findings: `kind` ("compared" or "hostile"), the device and the API.
std::string StreamFolderName(const char* kind, bool device3D, const Api& api) {
    return std::format("{}{}.{}", kind, device3D ? ".3d" : "", api.name);
}

/// The pictures numbered `frame` of `seed` that the two players wrote, with those that the rules read.
void ReadPlayedFrame(const PlayerJob& dx11, const PlayerJob& dx12, uint64_t seed, int frame, bool device3D,
                     FrameOnBothApis& pictures) {
    const auto read = [&](const PlayerJob& played, PlayedKind kind) {
        return ReadPlayedPicture(played.folder, seed, frame, kind).picture;
    };
    const auto [a, level] = ReadPlayedPicture(dx11.folder, seed, frame);
    pictures = {.level = level, .dx11 = a, .dx12 = read(dx12, PlayedKind::Picture)};
    // The pictures of where the lines lie, written where the APIs' own aliased lines may be drawn.
    if (level == Host::Level::Basic || device3D) {
        StrokesOfPicture& strokes = pictures.strokes;
        strokes = {read(dx11, PlayedKind::Strokes),
                   read(dx12, PlayedKind::Strokes),
                   read(dx11, PlayedKind::UnclippedStrokes),
                   read(dx12, PlayedKind::UnclippedStrokes),
                   read(dx11, PlayedKind::StrokeColors),
                   read(dx12, PlayedKind::StrokeColors),
                   read(dx11, PlayedKind::TranslucentStrokes),
                   read(dx12, PlayedKind::TranslucentStrokes),
                   read(dx11, PlayedKind::TranslucentOverContrastStrokes),
                   read(dx12, PlayedKind::TranslucentOverContrastStrokes),
                   read(dx11, PlayedKind::UnclippedStrokesByCall),
                   read(dx12, PlayedKind::UnclippedStrokesByCall),
                   read(dx11, PlayedKind::UnclippedDashes),
                   read(dx12, PlayedKind::UnclippedDashes),
                   read(dx11, PlayedKind::FaintStrokes),
                   read(dx12, PlayedKind::FaintStrokes)};
        for (const Picture* lines :
             {&strokes.dx11, &strokes.dx12, &strokes.dx11Unclipped, &strokes.dx12Unclipped, &strokes.dx11Colors,
              &strokes.dx12Colors, &strokes.dx11Translucent, &strokes.dx12Translucent,
              &strokes.dx11TranslucentOverContrast, &strokes.dx12TranslucentOverContrast, &strokes.dx11UnclippedByCall,
              &strokes.dx12UnclippedByCall, &strokes.dx11UnclippedDashes, &strokes.dx12UnclippedDashes,
              &strokes.dx11Faint, &strokes.dx12Faint})
            ASSERT_EQ(lines->Width(), a.Width()) << std::format("seed {} frame {}", seed, frame);
    }
    if (device3D) {
        const Picture dx11Under = read(dx11, PlayedKind::UnderLongTermData);
        const Picture dx12Under = read(dx12, PlayedKind::UnderLongTermData);
        const Picture dx11Cleared = read(dx11, PlayedKind::ClearedInLongTermData);
        const Picture dx12Cleared = read(dx12, PlayedKind::ClearedInLongTermData);
        const Picture dx11ClearedLines = read(dx11, PlayedKind::ClearedLinesInLongTermData);
        const Picture dx12ClearedLines = read(dx12, PlayedKind::ClearedLinesInLongTermData);
        const Picture dx11LinesUnder = read(dx11, PlayedKind::LinesUnderLongTermData);
        const Picture dx12LinesUnder = read(dx12, PlayedKind::LinesUnderLongTermData);
        for (const Picture* under : {&dx11Under, &dx12Under, &dx11Cleared, &dx12Cleared, &dx11ClearedLines,
                                     &dx12ClearedLines, &dx11LinesUnder, &dx12LinesUnder}) {
            ASSERT_EQ(under->Width(), a.Width()) << std::format("seed {} frame {}", seed, frame);
            ASSERT_EQ(under->Height(), a.Height()) << std::format("seed {} frame {}", seed, frame);
        }
        pictures.underLongTermData = OnlyMarkedOnDirect3D12(dx12Under, dx11Under);
        pictures.linesUnderLongTermData = OnlyMarkedOnDirect3D12(dx12LinesUnder, dx11LinesUnder);
        pictures.clearedInLongTermData = OnlyUnderOnDirect3D12(dx12Cleared, dx11Cleared);
        pictures.clearedByCallInLongTermData = OnlyMarkedOnDirect3D12(
            read(dx12, PlayedKind::ClearedByCallInLongTermData), read(dx11, PlayedKind::ClearedByCallInLongTermData));
        ASSERT_EQ(pictures.clearedByCallInLongTermData.Width(), a.Width())
            << std::format("seed {} frame {}", seed, frame);
        pictures.clearedLinesInLongTermData = OnlyUnderOnDirect3D12(dx12ClearedLines, dx11ClearedLines);
        // Basic and Medium have no per-pixel lists.
        if (level == Host::Level::Fallback || level == Host::Level::Advanced) {
            pictures.crowdedInLongTermData = read(dx12, PlayedKind::CrowdedInLongTermData);
            ASSERT_EQ(pictures.crowdedInLongTermData.Pixels().size(), a.Pixels().size())
                << std::format("seed {} frame {}", seed, frame);
        }
        pictures.dx11WithoutTexturedStrips = read(dx11, PlayedKind::WithoutTexturedStrips);
        pictures.dx12WithoutTexturedStrips = read(dx12, PlayedKind::WithoutTexturedStrips);
        StrokesOfPicture& linesWithout = pictures.strokesWithoutTexturedStrips;
        linesWithout.dx11 = read(dx11, PlayedKind::StrokesWithoutTexturedStrips);
        linesWithout.dx12 = read(dx12, PlayedKind::StrokesWithoutTexturedStrips);
        linesWithout.dx11Unclipped = read(dx11, PlayedKind::UnclippedStrokesWithoutTexturedStrips);
        linesWithout.dx12Unclipped = read(dx12, PlayedKind::UnclippedStrokesWithoutTexturedStrips);
        for (const Picture* lines :
             {&linesWithout.dx11, &linesWithout.dx12, &linesWithout.dx11Unclipped, &linesWithout.dx12Unclipped}) {
            if (lines->Width() > 0) {
                ASSERT_EQ(lines->Pixels().size(), a.Pixels().size()) << std::format("seed {} frame {}", seed, frame);
            }
        }
    }
}

/// Compares the pictures numbered `frame` of `seed` that the two players wrote, with the rules of the 2D streams: the
/// rules of aliased lines where the APIs' own may be drawn, at Basic or on the 3D device, and on the 3D device those of
/// long-term data (`FrameAgrees`). A pair beyond them is a failure, with its pictures written to the folder `failures`.
void ComparePlayedPictures(const PlayerJob& dx11, const PlayerJob& dx12, uint64_t seed, int frame, bool device3D,
                           const char* failures) {
    FrameOnBothApis pictures;
    ASSERT_NO_FATAL_FAILURE(ReadPlayedFrame(dx11, dx12, seed, frame, device3D, pictures));
    const ::testing::AssertionResult same = FrameAgrees(pictures);
    if (same)
        return;
    const std::filesystem::path folder = WorkFolder(failures);
    const std::string stem = (folder / std::format("seed-{}.frame-{}", seed, frame)).string();
    std::filesystem::create_directories(folder);
    pictures.dx11.Enlarged(8).WritePng(stem + ".dx11.png");
    pictures.dx12.Enlarged(8).WritePng(stem + ".dx12.png");
    if (pictures.strokes.dx11.Width() > 0) {
        pictures.strokes.dx11.Enlarged(8).WritePng(stem + ".dx11.lines.png");
        pictures.strokes.dx12.Enlarged(8).WritePng(stem + ".dx12.lines.png");
        pictures.strokes.dx11Colors.Enlarged(8).WritePng(stem + ".dx11.line-colors.png");
        pictures.strokes.dx12Colors.Enlarged(8).WritePng(stem + ".dx12.line-colors.png");
    }
    if (pictures.dx11WithoutTexturedStrips.Width() > 0) {
        pictures.dx11WithoutTexturedStrips.Enlarged(8).WritePng(stem + ".dx11.without-textured-strips.png");
        pictures.dx12WithoutTexturedStrips.Enlarged(8).WritePng(stem + ".dx12.without-textured-strips.png");
    }
    ADD_FAILURE() << std::format("seed {} frame {} on a {} device at {}: {} (see {}.*.png)", seed, frame,
                                 device3D ? "3D" : "2D", NameOf(pictures.level), same.message(), stem);
}

/// The reports of the two players of a compared stream, Direct3D 11's first.
struct BothReports {
    PlayerReport dx11;
    PlayerReport dx12;
};

/// Plays `dx11` and `dx12` side by side, each in a process of its own, and reports what each player found.
BothReports PlayOnBothApis(const PlayerJob& dx11, const PlayerJob& dx12) {
    std::future<PlayerReport> dx11Report = std::async(std::launch::async, [&] { return Play(dx11); });
    BothReports reports{.dx12 = Play(dx12)};
    reports.dx11 = dx11Report.get();
    ReportFindings(reports.dx11);
    ReportFindings(reports.dx12);
    return reports;
}

/// Plays the compared seeds to both APIs on the 2D or the 3D device, and compares each pair of pictures.
void CompareOnBothApis(bool device3D) {
    const SeedRange seeds = SeedsToPlay(kComparedSeeds);
    const auto job = [&](Api api) {
        return PlayerJob{.api = api,
                         .hostility = Hostility::Ordinary,
                         .firstSeed = seeds.first,
                         .lastSeed = seeds.last,
                         .frames = kFrames,
                         .device3D = device3D,
                         .shadowsAndLayer = ShadowsAndLayerInStreams(),
                         .records3D = Compared3DRecordsInStreams(),
                         .folder = WorkFolder(StreamFolderName("compared", device3D, api))};
    };
    const PlayerJob dx11 = job(kDx11);
    const PlayerJob dx12 = job(kDx12);
    const BothReports played = PlayOnBothApis(dx11, dx12);
    // A retained mode that refused every add would pass unseen, since a host draws a refused add immediately. The
    // short slice's seeds draw by handle on both devices; a longer run reports its draws by handle.
    if (seeds.first == kComparedSeeds.first && seeds.last == kComparedSeeds.last) {
        EXPECT_GT(played.dx11.drawsByHandle, 0) << "Direct3D 11 drew nothing by handle";
        EXPECT_GT(played.dx12.drawsByHandle, 0) << "Direct3D 12 drew nothing by handle";
    }

    for (uint64_t seed = seeds.first; seed <= seeds.last; ++seed) {
        for (int frame = 0; frame < kFrames; ++frame)
            ComparePlayedPictures(dx11, dx12, seed, frame, device3D, device3D ? "compared.3d" : "compared");
    }
}

TEST(RandomCalls, DrawTheSameOnBothApis) {
    CompareOnBothApis(false);
}

TEST(RandomCalls, DrawTheSameOnBothApisThroughThe3DDevice) {
    CompareOnBothApis(true);
}

// 2D and 3D views side by side, made, drawn to, nested and deleted by turns, each process on one API: each picture
// agrees between the APIs as a picture of the compared stream of its kind of view does. The pictures of a view's lines
// are drawn by its stream again alone, since its calls are its own whatever the other views do.
TEST(RandomCalls, DrawTheSameOnBothApisWith2DAnd3DViewsByTurns) {
    const SeedRange seeds = SeedsToPlay(kMixedComparedSeeds);
    const auto job = [&](Api api) {
        return PlayerJob{.api = api,
                         .hostility = Hostility::Ordinary,
                         .firstSeed = seeds.first,
                         .lastSeed = seeds.last,
                         .frames = kMixedTurns,
                         .mixedDevices = true,
                         .records3D = Compared3DRecordsInStreams(),
                         .folder = WorkFolder(StreamFolderName("compared.mixed", false, api))};
    };
    const PlayerJob dx11 = job(kDx11);
    const PlayerJob dx12 = job(kDx12);
    PlayOnBothApis(dx11, dx12);

    int pictures2D = 0;
    int pictures3D = 0;
    for (uint64_t seed = seeds.first; seed <= seeds.last; ++seed) {
        const std::vector<MixedPicture> drawn = ReadMixedViews(dx11.folder, seed);
        const std::vector<MixedPicture> drawn12 = ReadMixedViews(dx12.folder, seed);
        const auto sameView = [](const MixedPicture& a, const MixedPicture& b) {
            return a.device3D == b.device3D && a.view == b.view && a.picture == b.picture;
        };
        if (!std::ranges::equal(drawn, drawn12, sameView)) {
            ADD_FAILURE() << std::format(
                "seed {}: {} pictures drawn on Direct3D 11 and {} on Direct3D 12, or by "
                "other views",
                seed, drawn.size(), drawn12.size());
            continue;
        }
        for (int picture = 0; picture < static_cast<int>(drawn.size()); ++picture) {
            const bool device3D = drawn[static_cast<size_t>(picture)].device3D;
            ++(device3D ? pictures3D : pictures2D);
            ComparePlayedPictures(dx11, dx12, seed, picture, device3D, "compared.mixed");
        }
    }
    EXPECT_GT(pictures2D, 0);
    EXPECT_GT(pictures3D, 0);
    std::printf("%d pictures of 2D views and %d of 3D views compared\n", pictures2D, pictures3D);
}

/// Calls of one compared seed of the 3D device, narrowed to show one rule of the comparison.
struct NarrowedSeed {
    uint64_t seed = 0;
    const char* name = "";  ///< Names the players' folders.
    const char* calls = "";
    bool shadowsAndLayer = false;
    /// Whether it was found with the 3D device's own 3D records in the stream, which change the calls drawn up.
    bool records3D = false;
    /// Whether the frame that the test looks into holds a tie that no rule passes, beside what the test shows: the
    /// test then compares that frame itself.
    bool tieInFrame = false;
    /// A seed that the same players play just before it, with the same calls; 0 for none.
    uint64_t playedAfter = 0;
};

/// Plays `narrowed` on both APIs, compares every picture by the rules, and reads `frame` into `played` for the test
/// to look into.
void PlayNarrowedSeed(const NarrowedSeed& narrowed, int frame, FrameOnBothApis& played) {
    const auto job = [&](Api api) {
        return PlayerJob{.api = api,
                         .firstSeed = narrowed.playedAfter != 0 ? narrowed.playedAfter : narrowed.seed,
                         .lastSeed = narrowed.seed,
                         .frames = kFrames,
                         .device3D = true,
                         .shadowsAndLayer = narrowed.shadowsAndLayer,
                         .records3D = narrowed.records3D,
                         .folder = WorkFolder(StreamFolderName(narrowed.name, true, api)),
                         .calls = narrowed.calls};
    };
    const PlayerJob dx11 = job(kDx11);
    const PlayerJob dx12 = job(kDx12);
    PlayOnBothApis(dx11, dx12);
    for (int picture = 0; picture < kFrames; ++picture) {
        if (picture != frame || !narrowed.tieInFrame)
            ComparePlayedPictures(dx11, dx12, narrowed.seed, picture, true, narrowed.name);
    }
    ASSERT_NO_FATAL_FAILURE(ReadPlayedFrame(dx11, dx12, narrowed.seed, frame, true, played));
}

/// One frame of a narrowed seed that a test looks into.
struct NarrowedFrame {
    NarrowedSeed seed;
    int frame = 0;
};

/// Plays each of `cases` as `PlayNarrowedSeed` does and hands its frame to `check`; a fatal failure ends the cases.
void CheckEachNarrowedFrame(std::span<const NarrowedFrame> cases, const std::function<void(FrameOnBothApis&)>& check) {
    for (const NarrowedFrame& played : cases) {
        SCOPED_TRACE(std::format("seed {} frame {}", played.seed.seed, played.frame));
        FrameOnBothApis frame;
        ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(played.seed, played.frame, frame));
        check(frame);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

/// Plays `narrowed` as `PlayNarrowedSeed` does, and expects its `frame`, drawn at `level`, to agree by the rules.
void ExpectNarrowedFrameAgrees(const NarrowedSeed& narrowed, int frame, Host::Level level) {
    FrameOnBothApis played;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(narrowed, frame, played));
    ASSERT_EQ(played.level, level);
    EXPECT_TRUE(FrameAgrees(played));
}

/// Plays frame `frame` of a narrowed seed, expects it at `level`, and agreeing between the APIs only by its `marks`;
/// `lacking` says what the frame fails by without them.
template <class Marks>
void ExpectNarrowedFrameAgreesOnlyBy(const NarrowedSeed& narrowed, int frame, Host::Level level,
                                     Marks FrameOnBothApis::* marks, std::string_view lacking) {
    FrameOnBothApis played;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(narrowed, frame, played));
    ASSERT_EQ(played.level, level);
    ExpectAgreesOnlyBy(played, marks, lacking);
}

/// Expects both APIs to draw what the frame holds of textured strips in long-term data, `what`, and the frame to agree
/// by the rules without its pictures of them left out: with the 2D pipeline's gate closed the strips are the engine
/// path's on both. Direct3D 12 drew nothing of them once, and the frame passed only as its pictures without them.
void ExpectDrawnOnBothApisAsTexturedStrips(const FrameOnBothApis& frame, std::string_view what) {
    ASSERT_GT(frame.dx12WithoutTexturedStrips.Width(), 0) << "the " << what << " counts as textured strips";
    EXPECT_GT(Host::CountDifferences(frame.dx12, frame.dx12WithoutTexturedStrips), 0)
        << "Direct3D 12 draws the " << what << ", and the picture without it leaves it out";
    EXPECT_GT(Host::CountDifferences(frame.dx11, frame.dx11WithoutTexturedStrips), 0)
        << "Direct3D 11 draws the " << what << ", and the picture without it leaves it out";
    FrameOnBothApis without = frame;
    without.dx11WithoutTexturedStrips = {};
    without.dx12WithoutTexturedStrips = {};
    EXPECT_TRUE(AgreeByTheRules(frame.dx11, frame.dx12, without)) << "the " << what << " alike on both APIs";
}

// A textured strip in a long-term section, at Advanced with the Quib mode off, which the 2D pipeline's gate leaves to
// the engine path: both APIs draw it. Compared seed 32's second picture holds one with solid faces; compared seed
// 400550's fourth one with stippled faces, which the 3D device hands to the host, and the host back with solid faces,
// so that it takes the same path. Compared seed 401032's third picture holds a filled ellipse with stippled faces,
// which the 3D device hands to the host and the host fills as one strip of its pen.
TEST(ComparedPictures, DrawATexturedStripInLongTermDataOnBothApisWhileThePipelinesGateIsClosed) {
    const NarrowedFrame cases[] = {
        {{.seed = 32, .name = "gate-closed-strip", .calls = "39-40"}, 1},
        {{.seed = 400550,
          .name = "gate-closed-stippled-strip",
          .calls = "97,99",
          .shadowsAndLayer = true,
          .records3D = true},
         3},
        {{.seed = 401032,
          .name = "gate-closed-stippled-ellipse",
          .calls = "34,40",
          .shadowsAndLayer = true,
          .records3D = true},
         2},
    };
    CheckEachNarrowedFrame(cases,
                           [&](FrameOnBothApis& frame) { ExpectDrawnOnBothApisAsTexturedStrips(frame, "strip"); });
}

/// A wide stippled `what` in a long-term section, which the host draws as strips of its pen, on the engine path while
/// the 2D pipeline's gate is closed: both APIs draw it, in the picture and in the pictures of its lines.
void ExpectDrawnOnBothApisAsHostStrips(const FrameOnBothApis& frame, std::string_view what) {
    ExpectDrawnOnBothApisAsTexturedStrips(frame, what);
    for (const auto& [lines, without] : {std::pair{&frame.strokes.dx11, &frame.strokesWithoutTexturedStrips.dx11},
                                         std::pair{&frame.strokes.dx12, &frame.strokesWithoutTexturedStrips.dx12}})
        EXPECT_GT(Host::CountDifferences(*lines, *without), 0)
            << "the pictures of the lines hold the " << what << ", and those without it leave it out";
    EXPECT_TRUE(FrameAgrees(frame));
}

// Compared seed 27's first picture, drawn at Advanced with the Quib mode off, holds a polyline of weight 2 with a line
// type and stippled faces in a long-term section. The 3D device hands the wide line to the host, which draws each
// piece of it as strips of its pen; the 2D pipeline's gate leaves them to the engine path, and both APIs draw them.
// Compared seed 401705's first picture, at Advanced, holds a retained add of a polyline of weight 4 with stippled faces
// in a long-term section, which the retained mode refuses: the host draws the line at once through the action table,
// and from there it goes the same way.
TEST(ComparedPictures, DrawAWideStippledLineInLongTermDataOnBothApisWhileThePipelinesGateIsClosed) {
    const NarrowedSeed seeds[] = {
        {.seed = 27, .name = "gate-closed-wide-line", .calls = "4-5", .shadowsAndLayer = true},
        {.seed = 401705,
         .name = "gate-closed-refused-wide-line",
         .calls = "8,11",
         .shadowsAndLayer = true,
         .records3D = true},
    };
    for (const NarrowedSeed& seed : seeds) {
        SCOPED_TRACE(std::format("seed {}", seed.seed));
        FrameOnBothApis frame;
        ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 0, frame));
        ASSERT_EQ(frame.level, Host::Level::Advanced);
        ExpectDrawnOnBothApisAsHostStrips(frame, "line");
    }
}

/// Plays turns `turns` of mixed compared seed `seed` on both APIs, its views making the calls of `viewCalls` (as
/// BRIVVX_STREAM_VIEW_CALLS names them), compares every picture by the rules, and reads picture `picture` into
/// `played`. The 3D views leave their own 3D records out, as most narrowed seeds were found without them,
/// unless `records3D` says otherwise.
void PlayNarrowedMixedSeed(uint64_t seed, const char* name, const char* turns, const char* viewCalls, int picture,
                           FrameOnBothApis& played, bool records3D = false) {
    const auto job = [&](Api api) {
        return PlayerJob{.api = api,
                         .firstSeed = seed,
                         .lastSeed = seed,
                         .frames = kMixedTurns,
                         .mixedDevices = true,
                         .records3D = records3D,
                         .folder = WorkFolder(StreamFolderName(name, false, api)),
                         .calls = turns,
                         .viewCalls = viewCalls};
    };
    const PlayerJob dx11 = job(kDx11);
    const PlayerJob dx12 = job(kDx12);
    PlayOnBothApis(dx11, dx12);
    const std::vector<MixedPicture> drawn = ReadMixedViews(dx11.folder, seed);
    ASSERT_GT(drawn.size(), static_cast<size_t>(picture));
    for (int frame = 0; frame < static_cast<int>(drawn.size()); ++frame)
        ComparePlayedPictures(dx11, dx12, seed, frame, drawn[static_cast<size_t>(frame)].device3D, name);
    ASSERT_NO_FATAL_FAILURE(
        ReadPlayedFrame(dx11, dx12, seed, picture, drawn[static_cast<size_t>(picture)].device3D, played));
}

/// Plays picture `picture` of a narrowed mixed seed as `PlayNarrowedMixedSeed` does, with the 3D views' own 3D
/// records, and expects it at `level`, agreeing between the APIs only by its picture `marks`, which marks more than
/// `leastMarked` pixels; `lacking` says what the picture fails by without them.
void ExpectAgreesOnlyByItsMarks(uint64_t seed, const char* name, const char* turns, const char* viewCalls, int picture,
                                Host::Level level, Picture FrameOnBothApis::* marks, std::ptrdiff_t leastMarked,
                                std::string_view lacking) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedMixedSeed(seed, name, turns, viewCalls, picture, frame, true));
    ASSERT_EQ(frame.level, level);
    EXPECT_GT(std::ranges::count((frame.*marks).Pixels(), kLine), leastMarked);
    ExpectAgreesOnlyBy(frame, marks, lacking);
}

// Compared seed 402340, narrowed: its fourth picture, at Advanced, holds a long-term section with an opaque polygon of
// many crossing edges and point colours and an opaque textured strip clipped to a rectangle after it, and after the
// section the host switches drawing incrementally on, for the first time, and off again. Making the layer's targets
// clears each bound alone for a moment; on Direct3D 11 the section's targets came back without their per-pixel lists,
// and the strip, still queued, was drawn beneath the polygon. What is queued is now drawn before the new targets are
// cleared, and the strip lies over the polygon as on Direct3D 12.
TEST(ComparedPictures, KeepATexturedStripOverThePolygonBeforeItWhenTheLayerIsMadeAfterTheSection) {
    const NarrowedSeed seed{
        .seed = 402340, .name = "strip-over-polygon", .calls = "75-78", .shadowsAndLayer = true, .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 3, Host::Level::Advanced);
}

// Mixed compared seed 27's eighth picture, of its 3D view at Advanced with the Quib mode off, holds a long-term section
// with a retained add of a stippled strip that the retained mode refuses, and that the host so draws at once as the
// action table's strips. They are such strips, which the 2D pipeline's gate leaves to the engine path: both APIs draw
// them.
TEST(ComparedPictures, DrawTheStippledStripsOfARefusedRetainedAddInLongTermDataOnBothApis) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(
        PlayNarrowedMixedSeed(27, "drawn-retained-strips", "0-2,4-6,9,11", "2:none/3:none/1:117,124", 7, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ExpectDrawnOnBothApisAsTexturedStrips(frame, "strips");
}

// Mixed compared seed 30, once its 2D view is deleted, nests a picture of its first 3D view, at Fallback, within one
// of its third, at Medium: the outer picture is drawn after the inner view set the process's level, and so under
// Fallback's. Its long-term section holds a translucent Gouraud strip over an opaque strip drawn before the section.
// Direct3D 11 draws the section into the per-pixel lists, whose resolve composites the strip over the section's
// background, the window colour; Direct3D 12 blends it over the picture. The strip's pixels pass as earlier drawing
// that shows through long-term data on Direct3D 12 alone, which the outer view's stream drawn again alone shows only
// when it is drawn again under the level that the nested view set.
TEST(ComparedPictures, PassLongTermDataOfAPictureDrawnUnderTheLevelOfAViewNestedInIt) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedMixedSeed(30, "nested-level", "0,6-7,9", "1:none/2:none/3:5,20,21", 1, frame));
    ASSERT_EQ(frame.level, Host::Level::Medium);
    EXPECT_GT(std::ranges::count(frame.underLongTermData.Pixels(), kLine), 0);
    ExpectAgreesOnlyBy(frame, &FrameOnBothApis::underLongTermData,
                       "the strip blended over the earlier strip on Direct3D 12 alone");
}

// Compared seed 403810, narrowed: its fourth picture, at Advanced in a window of 148 x 56, holds an opaque strip, then
// a region kept for the next section whose upper corner lies left of its lower one, so that the driver keeps the lower
// corner's column alone, x = 133 from y = 1 to 50, and a long-term section with a translucent strip over both.
// Direct3D 11 composites the section over its background and the kept column, Direct3D 12 over the picture, through
// which the opaque strip shows beside the column too. Those pixels pass as earlier drawing that shows through long-term
// data on Direct3D 12 alone; the column itself does not, so that what the section got back is compared. The pictures
// drawn again once painted the column a pixel wider and a pixel higher than the driver keeps it, since the engine path
// puts pixel centres half a pixel off the points that the painting was cut round: the column beside it and the pixel
// above it were left unmarked, and failed.
TEST(ComparedPictures, PassTheEarlierDrawingRightBesideARegionKeptForTheSection) {
    const NarrowedSeed seed{.seed = 403810,
                            .name = "beside-kept-region",
                            .calls = "79,83,90,94",
                            .shadowsAndLayer = true,
                            .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ASSERT_EQ(frame.underLongTermData.Height(), 56);
    // Rows from the top: y = 50 is row 5 and y = 1 row 54.
    for (const int row : {5, 30, 54}) {
        EXPECT_EQ(frame.underLongTermData.At(132, row), kLine) << "left of the kept column, row " << row;
        EXPECT_EQ(frame.underLongTermData.At(134, row), kLine) << "right of the kept column, row " << row;
        EXPECT_NE(frame.underLongTermData.At(133, row), kLine) << "in the kept column, row " << row;
    }
    EXPECT_EQ(frame.underLongTermData.At(133, 4), kLine) << "above the kept column";
    EXPECT_EQ(frame.underLongTermData.At(133, 55), kLine) << "below the kept column";
    ExpectAgreesOnlyBy(frame, &FrameOnBothApis::underLongTermData,
                       "the opaque strip beside the kept column shows through the section on Direct3D 12 alone");
}

// Mixed compared seed 70's second picture of its narrowed turns, of a 3D view at Fallback, holds a long-term section
// with a glowing strip, whose fill takes the glow's opaque highlight colour, and after it a textured strip without a
// texture, which is drawn as a plain strip. Both go to the engine path. Direct3D 11 drew the glow's batch, marked
// translucent, after the strip's, into the section's targets, and showed the glow over the strip; it now keeps the
// host's order, as Direct3D 12 does.
TEST(ComparedPictures, KeepTheHostsOrderOfAGlowingStripAndAStripAfterItInLongTermData) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedMixedSeed(70, "glow-then-strip", "0,4,7,10", "1:/2:/3:31,32,34", 1, frame));
    ASSERT_EQ(frame.level, Host::Level::Fallback);
    // The two strips' edges fall alike on both rasterisers, so the pictures are the same to the pixel.
    EXPECT_EQ(Host::CountDifferences(frame.dx11, frame.dx12), 0) << "the glow shows over the strip on one API";
}

// Compared seed 400577, narrowed: its fourth picture, at Advanced, holds a long-term section with an opaque triangle
// strip, a glowing colorized strip over it and a wide dotted Gouraud polyline, which goes into the first strip's batch.
// Direct3D 11 drew the glow's batch alone before that one, which still held the first strip, and showed the strip over
// the glow's fill wherever the two overlap; it now keeps the host's order, as Direct3D 12 does.
TEST(ComparedPictures, KeepAGlowingStripOverTheOpaqueStripBeforeItInLongTermData) {
    const NarrowedSeed seed{
        .seed = 400577, .name = "glow-over-strip", .calls = "76,78,80,82", .shadowsAndLayer = true, .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 3, Host::Level::Advanced);
}

// Compared seed 400604, narrowed: its second picture, at Advanced, holds a long-term section with a retained add, a
// polyline and a shadow map applied around a draw by handle that lets the added content go. Where the driver flushed
// before it, the added lines were drawn; where it did not, as on Direct3D 11 in the pictures of the lines alone, they
// went with their bucket. What the frame queued of a bucket is now drawn before the bucket goes.
TEST(ComparedPictures, DrawRetainedContentAddedInASectionBeforeAClearWithinIt) {
    const NarrowedSeed seed{
        .seed = 400604, .name = "cleared-retained", .calls = "30,32,33,34", .shadowsAndLayer = true, .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 1, Host::Level::Advanced);
}

// Compared seed 411479, narrowed: its third picture, at Advanced, holds a long-term section that draws a kept polyline
// of weight 6 by handle; then a translucent polyline, a draw of that polyline by handle at weight 1, which the driver
// turns away, so that the host lets it go and adds it again at weight 1, a retained add of dots and a copy of the
// long-term image, which clears the section's targets: Direct3D 11 loses what the section drew before it, Direct3D 12
// keeps it on the picture. After the section the host draws the polyline by handle again, at weight 1. The pictures
// that mark where the lines drawn before the clear show were drawn again without the calls before it, and so with the
// host still holding the polyline at weight 6: drawn so after the section on both APIs, it marked the wide line on
// Direct3D 11 too, and 420 pixels of lines on Direct3D 12 alone failed. The stream drawn again now takes up, after each
// call that it leaves out, the retained entries that the stream drawn whole held there.
TEST(ComparedPictures, PassTheLinesClearedInASectionWhoseLeftOutCallsAddedAKeptLineAgainAtAnotherWeight) {
    const NarrowedSeed seed{.seed = 411479,
                            .name = "readded-at-another-weight",
                            .calls = "1,3,46-50,59",
                            .shadowsAndLayer = true,
                            .records3D = true};
    ExpectNarrowedFrameAgreesOnlyBy(seed, 2, Host::Level::Advanced, &FrameOnBothApis::clearedLinesInLongTermData,
                                    "the lines that the copy cleared on Direct3D 11 alone");
}

// Compared seed 400577, narrowed: its third picture, at Advanced, draws a shell and a colorized polyline
// incrementally, without a merge, and then a long-term section with dots of weight 1 and a dotted line pattern, which
// the retained mode refuses and the host draws itself. Direct3D 11 drew the section's dots into the layer's targets,
// which the engine still held after drawing incrementally, and showed none of them; it now shows them as Direct3D 12
// does, and as both do without the incremental drawing.
TEST(ComparedPictures, DrawTheDotsOfALongTermSectionAfterDrawingIncrementally) {
    const NarrowedSeed seed{
        .seed = 400577, .name = "dots-after-layer", .calls = "52,53,56", .shadowsAndLayer = true, .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 2, Host::Level::Advanced);
}

// Compared seed 400793, narrowed: its third picture, at Fallback, draws an integer elliptical arc incrementally and
// merges the layer, then a long-term section with a retained add and a Gouraud strip, and after it a point cloud.
// Direct3D 11 draws the section's strip into the lists, with the section's own depth; Direct3D 12 draws it into the
// window, with the window's depth, which the section's end does not clear while the merged layer may hold data: the
// cloud, drawn after the section, was hidden behind the strip there alone, until the picture's depth came back after
// the section's primitives drawn into the window.
TEST(ComparedPictures, ShowAPointCloudDrawnAfterALongTermSectionThatFollowsAMergedLayer) {
    const NarrowedSeed seed{.seed = 400793,
                            .name = "cloud-after-section-after-layer",
                            .calls = "71,74,75,76,92",
                            .shadowsAndLayer = true,
                            .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 2, Host::Level::Fallback);
}

// Compared seed 400934, narrowed: its first picture, at Advanced, holds a long-term section with a copy of the
// long-term image that draws nothing back and a shadow map applied around a triangle strip, then a retained add and a
// region kept for the next section; its second picture makes no call but the section that draws the retained content
// again. That section begins over the kept region alone. The region was kept without clearing the section's targets
// around it, so Direct3D 11, whose engine path draws the strip into those targets, brought the strip back beside it.
TEST(ComparedPictures, ShowNothingOfAnEarlierSectionAroundARegionKeptAfterAnImageCopy) {
    const NarrowedSeed seed{.seed = 400934,
                            .name = "kept-after-image-copy",
                            .calls = "5,7,9,11,22",
                            .shadowsAndLayer = true,
                            .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 1, Host::Level::Advanced);
}

// Compared seed 400791, narrowed: its second picture, at Fallback, holds a colorized strip, then a long-term section
// with a translucent strip over it, and then another section with a retained add and a translucent ellipse over the
// whole window. Direct3D 11 composites the first section's strip over the section's background, where Direct3D 12
// blends it over the strip beneath; through the second section both show what lies beneath it, each its own, and so
// the first section's difference. It passes as what that section hid on Direct3D 11 alone, section by section: marked
// for both sections together, the second section's marks on both APIs took it off.
TEST(ComparedPictures, PassWhatAnEarlierSectionHidOnDirect3D11BeneathALaterSectionThatShowsItOnBoth) {
    const NarrowedSeed seed{.seed = 400791,
                            .name = "hidden-beneath-later-section",
                            .calls = "18,30,34,45,48,52",
                            .shadowsAndLayer = true,
                            .records3D = true};
    ExpectNarrowedFrameAgreesOnlyBy(seed, 1, Host::Level::Fallback, &FrameOnBothApis::underLongTermData,
                                    "the first section's strip blended over the strip beneath it on Direct3D 12 alone");
}

// Compared seed 400895, narrowed: its third picture, at Fallback, holds a triangle strip, then a long-term section with
// a translucent strip over it; its fourth, a region kept for a section that never comes. The pictures drawn again to
// mark where the strip beneath shows through the section began that section over the region kept at the stream's end,
// and on Direct3D 11 marked nearly the whole picture: nothing was left marked on Direct3D 12 alone. The host now takes
// what a stream kept before it draws the next one.
TEST(ComparedPictures, MarkWhatShowsThroughASectionOfAStreamThatEndsWithARegionKept) {
    const NarrowedSeed seed{.seed = 400895,
                            .name = "kept-at-stream-end",
                            .calls = "24,30,31,63",
                            .shadowsAndLayer = true,
                            .records3D = true};
    ExpectNarrowedFrameAgreesOnlyBy(seed, 2, Host::Level::Fallback, &FrameOnBothApis::underLongTermData,
                                    "the section's strip blended over the strip beneath it on Direct3D 12 alone");
}

// Mixed compared seed 36's second picture of its narrowed turns, of a 3D view at Advanced, holds a triangle strip, then
// a long-term section with a translucent colorized strip over it and a region kept after it, whose upper corner lies
// left of its lower one. Direct3D 11 blends the section's strip over the section's background, Direct3D 12 over the
// triangle strip, which the pictures of what the sections do not get back mark. The region is kept for the next
// section, as this one ends, and only its lower corner's column: painted within the section, and from corner to
// corner, it took the marks off the strip's pixels.
TEST(ComparedPictures, PassASectionThroughWhichEarlierDrawingShowsBeforeARegionKeptWithinIt) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedMixedSeed(36, "kept-in-section", "0,1,4", "1:none/2:32,34,35,37", 1, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ExpectAgreesOnlyBy(frame, &FrameOnBothApis::underLongTermData,
                       "the triangle strip beneath the section on Direct3D 12 alone");
}

// Mixed compared seed 404008, narrowed: its sixth picture, of a 2D view at Advanced in a window of 156 x 26 at backing
// scale 2, nests a picture of a 2D view at Basic, which sets the process's level, and after it draws a translucent
// polyline of 298 points that crosses itself all over the window. So the polyline is drawn as the APIs' own aliased
// lines, and Direct3D 12 blends the pixel where two of its segments meet once more than Direct3D 11, which leaves
// out a line's last pixel: 114 pixels differ by one layer. The picture is compared by the rules of aliased lines, as
// one drawn at Basic; compared at Advanced, without pictures of where its lines lie, it failed.
TEST(ComparedPictures, PassTheAliasedLinesOfAPictureDrawnUnderTheBasicLevelOfAViewNestedInIt) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(
        PlayNarrowedMixedSeed(404008, "nested-basic-lines", "0,2,3,5,7", "1:none/3:none/2:40", 5, frame, true));
    ASSERT_EQ(frame.level, Host::Level::Basic);
    EXPECT_GT(std::ranges::count(frame.strokes.dx11.Pixels(), kLine), 1000);
    ExpectAgreesOnlyBy(
        frame, [](FrameOnBothApis& unmarked) { unmarked.strokes = {}; },
        "the polyline's meeting pixels blended once more on Direct3D 12");
}

// Mixed compared seed 404912, narrowed: its ninth picture, of a 2D view at Basic in a window of 143 x 35, holds a
// long-term section with a retained add of four thin translucent polylines in logical integers, refused at Basic and
// so drawn at once. Another view had switched the process's retained mode off, and while it is off the driver takes no
// logical rectangles: the view kept mapping logical points by those that it took when its window was 69 x 28. The
// view's stream drawn again alone, for the pictures of where its lines lie, had the mode on, took the window's own
// rectangles, and put the lines one row lower than both played pictures. Each picture drawn again now begins with the
// process's retained mode switched as the played one began.
TEST(ComparedPictures, DrawAViewAloneAgainUnderTheRetainedModeThatAnotherViewSwitchedOff) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(
        PlayNarrowedMixedSeed(404912, "retained-mode-off", "", "2:116,120/1:0/3:0", 8, frame, true));
    ASSERT_EQ(frame.level, Host::Level::Basic);
    // The picture holds nothing but those lines.
    for (const auto& [picture, lines] :
         {std::pair{&frame.dx11, &frame.strokes.dx11}, std::pair{&frame.dx12, &frame.strokes.dx12}}) {
        ASSERT_EQ(picture->Pixels().size(), lines->Pixels().size());
        const uint32_t window = picture->At(0, 0);
        int drawn = 0;
        int misplaced = 0;
        for (size_t i = 0; i < picture->Pixels().size(); ++i) {
            const bool onALine = picture->Pixels()[i] != window;
            drawn += onALine ? 1 : 0;
            misplaced += onALine != (lines->Pixels()[i] == kLine) ? 1 : 0;
        }
        EXPECT_GT(drawn, 100);
        EXPECT_EQ(misplaced, 0) << "pixels where the lines drawn again alone lie and the played ones do not, or back";
    }
    EXPECT_TRUE(FrameAgrees(frame));
}

// Mixed compared seed 404012's third picture (`records3D`), of its 3D view at Medium in a window of 148 x 107, holds a
// long-term section with an opaque strip over the top of the window, a region kept after it, the section that gets the
// region back, and a section with a translucent triangle over the strip, across the region. Only the section that
// follows a kept region begins from it: the later one begins from its own cleared targets, and Direct3D 11 blends the
// triangle over the section's background, inside the region as outside it, where Direct3D 12 blends it over the strip.
// The pictures that mark where the strip shows through painted the region for every section after it, and so left the
// triangle's pixels inside it unmarked: 3,293 pixels failed.
TEST(ComparedPictures, PassWhatShowsThroughALaterSectionInARegionKeptForAnEarlierOne) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(
        PlayNarrowedMixedSeed(404012, "kept-for-earlier-section", "0-2", "1:none/2:0,6,13,18,20,27", 2, frame, true));
    ASSERT_EQ(frame.level, Host::Level::Medium);
    EXPECT_EQ(frame.underLongTermData.At(60, 20), kLine) << "the triangle over the strip, inside the kept region";
    ExpectAgreesOnlyBy(frame, &FrameOnBothApis::underLongTermData,
                       "the triangle blended over the strip on Direct3D 12 alone");
}

// Mixed compared seed 27's eighth picture, of its 3D view at Advanced, holds a long-term section with a translucent
// strip, a kept retained add and a stippled strip. Before it the view switches per-pixel transparency off and then
// sets its level again, as every view of the mixed stream does between its pictures, and the level brings its own
// switches back: the section is drawn through the per-pixel lists. The pictures without the strips, drawn by the view's
// stream alone, must set the level again too: without it they draw the section with plain blending, a few levels off
// the picture in the translucent strip. So they differ from the pictures by the stippled strip alone, by far more than
// a few levels.
TEST(ComparedPictures, DrawAMixedViewAloneUnderTheSwitchesThatItsLevelBringsBack) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(
        PlayNarrowedMixedSeed(27, "level-set-again", "0-2,4-6,9,11", "2:none/3:none/1:110,112,114,116", 7, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ExpectDrawnOnBothApisAsTexturedStrips(frame, "stippled strip");
    for (const auto& [picture, without] : {std::pair{&frame.dx11, &frame.dx11WithoutTexturedStrips},
                                           std::pair{&frame.dx12, &frame.dx12WithoutTexturedStrips}}) {
        ASSERT_EQ(picture->Pixels().size(), without->Pixels().size());
        int slightly = 0;
        for (size_t i = 0; i < picture->Pixels().size(); ++i) {
            const int distance = ChannelDistance(picture->Pixels()[i], without->Pixels()[i]);
            slightly += distance > 0 && distance <= 8 ? 1 : 0;
        }
        EXPECT_EQ(slightly, 0) << "pixels a few levels off the picture without the strips";
    }
    EXPECT_TRUE(FrameAgrees(frame));
}

// Mixed compared seed 404430 (`records3D`), narrowed: its 3D view at Fallback, 13 x 98 at backing scale 2, draws an
// opaque textured strip, keeps a region of the window for the next long-term section, copies the long-term image,
// and then begins a section with a translucent strip over the first. The copy clears the section's targets, and with
// them the region that was kept in them: Direct3D 11 composites the section over its cleared background, Direct3D 12
// over the picture, through which the textured strip shows. The pictures that mark where it shows painted the region
// as one that the section gets back, and so marked nothing: 144 pixels failed.
TEST(ComparedPictures, PassWhatShowsThroughASectionAfterACopyOfTheLongTermImageClearedTheRegionKeptForIt) {
    ExpectAgreesOnlyByItsMarks(404430, "kept-then-copied", "0-5", "1:none/2:19-20,23,27-28", 3, Host::Level::Fallback,
                               &FrameOnBothApis::underLongTermData, 100,
                               "the translucent strip blended over the textured strip on Direct3D 12 alone");
}

// Mixed compared seed 404577 (`records3D`), narrowed: its 3D view at Fallback, 118 x 105 at backing scale 2, begins a
// long-term section, draws a Gouraud polyline in it and copies the long-term image, which clears the section's
// targets: Direct3D 11 loses the polyline with the per-pixel lists, Direct3D 12 keeps it on the picture. After the
// section the host keeps a region of the window for a next section. The pictures that mark where the lines drawn
// before the clear show were drawn again with that region painted in the window colour, in both of the pair they
// compare, and so marked none of the polyline within it: 82 pixels of its lines on Direct3D 12 alone failed.
TEST(ComparedPictures, PassTheLinesThatACopyOfTheLongTermImageClearedWithinARegionKeptAfterTheSection) {
    ExpectAgreesOnlyByItsMarks(404577, "lines-cleared-then-kept", "0-7", "2:none/1:118,125,126,141", 11,
                               Host::Level::Fallback, &FrameOnBothApis::clearedLinesInLongTermData, 600,
                               "the lines of the Gouraud polyline that the copy cleared on Direct3D 11 alone");
}

// Mixed compared seed 404258 (`records3D`), narrowed: its 3D view at Fallback retains 84 segments of a translucent pen
// in a long-term section of its fourth picture, and begins its fifth, the seed's tenth, within a picture of a 2D view
// whose change between pictures lowered the process's retained-mode level. That clears the retained content of every
// driver, so the host's handle is refused and it draws the segments at once in the fifth picture's pen, a translucent
// line pattern over its contrast colour. The 3D view's stream drawn again alone kept its handle and drew the segments
// by it, in the colour they were added with and without the pattern: the pictures of the lines showed other pixels
// than the picture's, and 3 pixels where the two APIs end the pattern's dashes apart failed. Drawn again alone, the
// picture now begins with the view's retained content cleared, as the seed's did.
TEST(ComparedPictures, DrawAMixedViewAloneWithoutTheRetainedContentThatAnotherViewsSwitchCleared) {
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(
        PlayNarrowedMixedSeed(404258, "retained-cleared-by-another", "0-9", "2:none/3:none/1:109,110", 9, frame, true));
    ASSERT_EQ(frame.level, Host::Level::Fallback);
    EXPECT_EQ(Host::CountDifferences(frame.strokes.dx11Colors, frame.dx11), 0)
        << "the picture holds the segments alone, and their lines drawn again alone are those of the picture";
    EXPECT_TRUE(FrameAgrees(frame));
}

// Compared seed 35's fourth picture, drawn at Advanced with the 3D device's own 3D records in the stream, holds an
// elliptical arc of weight 4 with stippled faces in a long-term section. The 3D device hands the wide arc to the host,
// which draws it as a polyline of its pen, and so as strips of that pen, which the 2D pipeline's gate leaves to the
// engine path: both APIs draw them.
TEST(ComparedPictures, DrawAWideStippledArcInLongTermDataOnBothApisWhileThePipelinesGateIsClosed) {
    const NarrowedSeed seed{
        .seed = 35, .name = "gate-closed-wide-arc", .calls = "87,92", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ExpectDrawnOnBothApisAsHostStrips(frame, "arc");
}

// Compared seed 83's fourth picture, at Advanced, draws incrementally within a long-term section: a glyph blit, a wide
// dashed arc with stippled faces, a clear of part of the layer and the layer's merge into the picture. The host draws
// the arc as strips for the 2D pipeline's textured path, whose gate leaves them to the engine path: both APIs draw
// it. Drawn again without them, the picture keeps the rest of the call, whose clear and merge draw up their numbers
// after the arc's, so the pictures without the arc differ from the pictures on the same pixels on both APIs. The
// glyph's dots Direct3D 11 draws into the section's per-pixel lists, which put them into the window as the section
// ends, over the merged layer; Direct3D 12's engine path draws long-term data without the lists, so they go into the
// layer, whose clear and merge leave none of them in the picture. No rule passes them, so the test looks into that
// frame itself.
TEST(ComparedPictures, KeepTheRestOfAnIncrementalDrawingAfterTheTexturedStripsLeftOutOfIt) {
    const NarrowedSeed seed{.seed = 83,
                            .name = "left-out-within",
                            .calls = "73,76",
                            .shadowsAndLayer = true,
                            .records3D = true,
                            .tieInFrame = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ASSERT_GT(frame.dx12WithoutTexturedStrips.Width(), 0) << "the arc counts as textured strips";
    ASSERT_EQ(frame.dx11.Pixels().size(), frame.dx12WithoutTexturedStrips.Pixels().size());
    int arc = 0;
    int elsewhere = 0;
    for (size_t i = 0; i < frame.dx11.Pixels().size(); ++i) {
        const bool on11 = frame.dx11.Pixels()[i] != frame.dx11WithoutTexturedStrips.Pixels()[i];
        const bool on12 = frame.dx12.Pixels()[i] != frame.dx12WithoutTexturedStrips.Pixels()[i];
        arc += on11 && on12 ? 1 : 0;
        elsewhere += on11 != on12 ? 1 : 0;
    }
    EXPECT_GT(arc, 0) << "both APIs draw the arc, and the pictures without it leave it out";
    EXPECT_EQ(elsewhere, 0) << "pixels that the picture without the arc changes on one API alone";
}

// The same rule counts a wide stippled line, which the host draws as such strips, among them, and compares Direct3D
// 11's pictures of where the lines lie without it as well: the line passes, and another line lost on Direct3D 11
// still fails.
TEST(ComparedPictures, PassAWideStippledLineInLongTermDataWithTheRestOfItsLinesCompared) {
    constexpr uint32_t kWindowColor = 0xFF3060A0;
    constexpr uint32_t kPen = 0xFFE0C020;
    constexpr int kNowhere = -1;
    // A line over columns 1 to 6 of `row`.
    const auto drawn = [](int row, uint32_t on, uint32_t off) {
        Picture picture(8, 8, off);
        for (int x = 1; row != kNowhere && x <= 6; ++x)
            picture.At(x, row) = on;
        return picture;
    };
    const auto lines = [&](int row11, int row12) {
        const Picture none = drawn(kNowhere, kLine, kNoLine);
        const Picture a = drawn(row11, kLine, kNoLine);
        const Picture b = drawn(row12, kLine, kNoLine);
        return StrokesOfPicture{
            a, b, a, b, drawn(row11, kPen, kWindowColor), drawn(row12, kPen, kWindowColor), none, none, none, none};
    };
    const Picture window = drawn(kNowhere, kPen, kWindowColor);
    const Picture other = drawn(5, kPen, kWindowColor);
    struct Case {
        const char* name;
        Picture dx12;
        StrokesOfPicture strokes;
        StrokesOfPicture strokesWithout;
        bool agree;
    };
    const Case cases[] = {
        {"the line drawn on Direct3D 11 alone", window, lines(2, kNowhere), lines(kNowhere, kNowhere), true},
        {"without the pictures of the lines without it", window, lines(2, kNowhere), {}, false},
        {"the line drawn on Direct3D 11 alone, and another lost there", other, lines(2, 5), lines(kNowhere, 5), false},
    };
    for (const Case& test : cases) {
        const FrameOnBothApis frame{.dx11 = drawn(2, kPen, kWindowColor),
                                    .dx12 = test.dx12,
                                    .strokes = test.strokes,
                                    .dx11WithoutTexturedStrips = window,
                                    .dx12WithoutTexturedStrips = test.dx12,
                                    .strokesWithoutTexturedStrips = test.strokesWithout};
        EXPECT_EQ(bool(FrameAgrees(frame)), test.agree) << test.name;
    }
}

// Compared seed 54's fourth picture, narrowed and drawn at Fallback with the 3D device's records, holds a long-term
// section of a translucent textured strip, three of whose triangles lie over one another, and a translucent strip of
// one colour over it twice. Direct3D 11 draws them into the per-pixel lists, which keep four fragments of a pixel's
// five and blend the farthest with the mean opacity of all; Direct3D 12 blends each in the order drawn. Those pixels
// pass, and only by their marks. Elsewhere two pixels on an edge of the second strip, filled by one rasteriser and not
// by the other, differ by no rule: the test compares the marked pixels alone.
TEST(ComparedPictures, PassWhereMoreLongTermDataLiesOnAPixelThanTheListsKeep) {
    const NarrowedSeed seed{.seed = 54,
                            .name = "crowded-section",
                            .calls = "84,85,88",
                            .shadowsAndLayer = true,
                            .records3D = true,
                            .tieInFrame = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Fallback);
    ASSERT_GT(std::ranges::count(frame.crowdedInLongTermData.Pixels(), kLine), 0);
    FrameOnBothApis crowded = frame;
    for (size_t i = 0; i < crowded.dx12.Pixels().size(); ++i) {
        if (crowded.crowdedInLongTermData.Pixels()[i] != kLine)
            crowded.dx12.Pixels()[i] = crowded.dx11.Pixels()[i];
    }
    ExpectAgreesOnlyBy(crowded, &FrameOnBothApis::crowdedInLongTermData,
                       "the crowded pixels blended otherwise on Direct3D 11");
}

// Compared seed 401842, narrowed: its fourth picture, at Advanced with the Quib mode off, holds a long-term section of
// one thin translucent Gouraud polyline of 139 points, every one in the same column, so that its segments run up and
// down over one another, about 70 of them on a pixel, with the device's line fading on at its third level. Direct3D 11
// draws them into the per-pixel lists, whose resolve walks 16 fragments of a pixel, blends the three nearest exactly,
// stands the farthest kept one in for the rest with their mean alpha, and fades every fragment but the nearest;
// Direct3D 12's engine path blends every segment straight, in the order drawn. So the line's colours differ along
// nearly every row, in the picture and in the picture of the lines' colours alike, and pass by the marks of the
// crowded pixels alone, which the rule of the lines' colours takes too.
TEST(ComparedPictures, PassTheColoursOfALineThatRunsOverItselfMoreOftenThanTheListsKeep) {
    const NarrowedSeed seed{
        .seed = 401842, .name = "crowded-line", .calls = "70,71", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ASSERT_GT(std::ranges::count(frame.crowdedInLongTermData.Pixels(), kLine), 0);
    EXPECT_FALSE(LinesColoredAlike(frame.strokes, {})) << "the line's colours differ between the APIs";
    ExpectAgreesOnlyBy(frame, &FrameOnBothApis::crowdedInLongTermData,
                       "the line's crowded pixels blended otherwise on Direct3D 11");
}

// Layers of the window colour's layer colour at an opacity of 128/255, each blended as an API rounds it, are marked
// from the fifth on, or from the second where the lines fade, over a window that takes white layers and one that takes
// black ones; a pixel of another colour is not, however near the layer colour it lies in one channel.
// The mixed compared seed 7 with the 3D device's own records, narrowed to the picture of a 3D view at Advanced with
// the Quib mode off whose long-term section holds two translucent triangle strips, each three layers deep where they
// overlap. Direct3D 11 draws them into the per-pixel lists: the resolve blends the four nearest fragments exactly, and
// stands the farthest of them in for itself and the other two, as three layers of the mean alpha of all six; Direct3D
// 12's engine path blends all six straight. The three farthest are of one strip, so the resolve comes within the rules
// of the straight blend even where more lies on a pixel than the lists keep, and the frame passes without the marks of
// those pixels.
TEST(ComparedPictures, PassTheCrowdedSectionOfTheMixedStreamsCiSeed) {
    const auto job = [](Api api) {
        return PlayerJob{.api = api,
                         .firstSeed = 7,
                         .lastSeed = 7,
                         .frames = kMixedTurns,
                         .mixedDevices = true,
                         .records3D = true,
                         .folder = WorkFolder(StreamFolderName("crowded-mixed", false, api)),
                         .viewCalls = "2:33-35"};
    };
    const PlayerJob dx11 = job(kDx11);
    const PlayerJob dx12 = job(kDx12);
    PlayOnBothApis(dx11, dx12);
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(ReadPlayedFrame(dx11, dx12, 7, 0, true, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    EXPECT_GT(std::ranges::count(frame.crowdedInLongTermData.Pixels(), kLine), 0);
    FrameOnBothApis unmarked = frame;
    unmarked.crowdedInLongTermData = {};
    EXPECT_TRUE(AgreeByTheRules(frame.dx11, frame.dx12, unmarked));
}

// Mixed compared seed 403108, narrowed: a picture of its second view, 2D at Fallback, 64 x 100, nests one of its
// third, 2D at Advanced, 90 x 105, with a translucent wide integer arc; then the outer view opens a long-term section
// with a retained strip of a colour a triangle and a translucent triangle strip of twelve points under a clip region.
// The retained add ran the outer view's synchronisers, those of the Basic level it had been established at before,
// which left the section with the inner view's clip texture: never drawn into, it clipped the strip away on Direct3D
// 11 and let it through in a pattern of uncleared memory on Direct3D 12, different from run to run. Every picture must
// agree by the rules.
TEST(ComparedPictures, DrawASectionsTranslucentStripOnceOverEachPixelAfterANestedLargerView) {
    const auto job = [](Api api) {
        return PlayerJob{.api = api,
                         .firstSeed = 403108,
                         .lastSeed = 403108,
                         .frames = kMixedTurns,
                         .mixedDevices = true,
                         .folder = WorkFolder(StreamFolderName("section-after-nested", false, api)),
                         .calls = "0-11",
                         .viewCalls = "2:17,18,22/3:10"};
    };
    const PlayerJob dx11 = job(kDx11);
    const PlayerJob dx12 = job(kDx12);
    for (int round = 0; round < 3; ++round) {
        PlayOnBothApis(dx11, dx12);
        const std::vector<MixedPicture> drawn = ReadMixedViews(dx11.folder, 403108);
        ASSERT_GT(drawn.size(), 1u);
        ComparePlayedPictures(dx11, dx12, 403108, 1, drawn[1].device3D, "section-after-nested");
    }
}

// Compared seed 400271's third picture, drawn at Advanced with the Quib mode off and line fading on at its third level
// (a power of 1.75 for every five fragments), holds a long-term section of one shaded strip of 136 random points of
// random alpha. Direct3D 11's lists resolve fades every fragment of a pixel but the nearest, by 1.75 raised to the
// count over five, so where two to four triangles of the strip lie on a pixel it is blended otherwise than on
// Direct3D 12, which blends them straight. The picture passes only where more than one layer lies on a pixel.
TEST(ComparedPictures, PassWhereTheListsFadeALongTermStripOnDirect3D11) {
    const NarrowedSeed seed{
        .seed = 400271, .name = "faded-section", .calls = "37,38", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ASSERT_GT(std::ranges::count(frame.crowdedInLongTermData.Pixels(), kLine), 0);
    ExpectAgreesOnlyBy(frame, &FrameOnBothApis::crowdedInLongTermData,
                       "the faded layers of the strip on Direct3D 11 alone");
}

// Compared seed 400301, narrowed: its second picture, at Advanced, draws thin lines incrementally and keeps a region
// of the picture with "CopyQuibBackBufferImage", and the third picture's long-term section brings that region back,
// lines and all. The engine path's thin aliased lines differ between the APIs at their steps, as the rules of lines
// allow where the picture's lines lie; the pictures of the lines alone left the kept region out, and so knew nothing of
// the lines that it brought into the third picture. They keep it now, and the picture passes only by its lines.
TEST(ComparedPictures, PassTheLinesThatAKeptRegionBringsIntoTheNextPicture) {
    const NarrowedSeed seed{
        .seed = 400301, .name = "kept-lines", .calls = "34,49,61", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ASSERT_GT(std::ranges::count(frame.strokes.dx11.Pixels(), kLine), 0);
    ExpectAgreesOnlyBy(frame, &FrameOnBothApis::strokes,
                       "the lines of the kept region, whose steps differ between the APIs");
}

// A translucent line in a long-term section over a line drawn before the section: Direct3D 12 blends it over that line,
// Direct3D 11 over the section's background, as the picture's rule of what shows through long-term data passes. The
// pictures of the lines alone show the same, and their rule of the lines' colours knew nothing of it; it now passes
// those pixels by the same marks, drawn again of the lines alone. Compared seed 400488, narrowed, holds such a line
// over a 3D polyline in its third picture; compared seed 400511, whole, in its first picture over a Gouraud polyline
// that other drawing before the section covers in the picture, so that only the marks of the lines alone find it.
TEST(ComparedPictures, PassTheColoursOfALineThatShowsThroughATranslucentLineInLongTermData) {
    const NarrowedFrame cases[] = {
        {{.seed = 400488,
          .name = "line-under-section",
          .calls = "44,50,52",
          .shadowsAndLayer = true,
          .records3D = true},
         2},
        {{.seed = 400511,
          .name = "covered-line-under-section",
          .calls = "0-90",
          .shadowsAndLayer = true,
          .records3D = true},
         0},
    };
    CheckEachNarrowedFrame(cases, [&](FrameOnBothApis& frame) {
        ASSERT_EQ(frame.level, Host::Level::Advanced);
        ASSERT_GT(std::ranges::count(frame.linesUnderLongTermData.Pixels(), kLine), 0);
        ExpectAgreesOnlyBy(frame, &FrameOnBothApis::linesUnderLongTermData,
                           "the line beneath the translucent line on Direct3D 12 alone");
    });
}

// Compared seed 400453, narrowed: its first picture draws a 3D line strip incrementally and merges the layer, and the
// second picture's long-term section, at Advanced with the per-pixel lists, merges the layer again, which nothing has
// emptied since. Direct3D 11 drew that merge into the section's targets, whose resolve lost it, and showed none of the
// strip; the merge now goes into the window beneath the rest of the section, as on Direct3D 12.
TEST(ComparedPictures, MergeTheLayerWithinALongTermSectionOnBothApis) {
    const NarrowedSeed seed{
        .seed = 400453, .name = "merged-in-section", .calls = "0,19,26", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 1, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    EXPECT_GT(std::ranges::count(frame.strokes.dx11.Pixels(), kLine), 0) << "the strip merged on Direct3D 11";
    EXPECT_TRUE(FrameAgrees(frame));
}

// Compared seed 400489, narrowed: its third picture, at Advanced, holds a long-term section with a wide colorized
// polyline, one of whose colours is all but transparent. Direct3D 12 blends it a level away from the window colour and
// Direct3D 11's per-pixel lists leave the window as it is, so that the pictures of where the lines lie showed that
// piece of the line on Direct3D 12 alone. It passes as lying within rounding of the window colour.
TEST(ComparedPictures, PassALineWithinRoundingOfTheWindowColourOnOneApiAlone) {
    const NarrowedSeed seed{
        .seed = 400489, .name = "faint-line", .calls = "41,44", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ASSERT_GT(std::ranges::count(frame.strokes.dx12Faint.Pixels(), kLine), 0);
    ExpectAgreesOnlyBy(
        frame,
        [](FrameOnBothApis& unmarked) {
            unmarked.strokes.dx11Faint = {};
            unmarked.strokes.dx12Faint = {};
        },
        "the faint piece of the line on Direct3D 12 alone");
}

TEST(ComparedPictures, MarkWhereMoreLayersLieThanThePerPixelListsKeep) {
    constexpr int kMostLayers = 8;
    for (const uint32_t window : {0xFF3060A0u, 0xFFE0C020u}) {
        const uint32_t layer = LayerColorOver(window);
        EXPECT_EQ(layer, window == 0xFF3060A0u ? 0x80FFFFFFu : 0x80000000u);
        Picture layers(kMostLayers + 2, 1, window);
        uint32_t color = window;
        for (int count = 0; count <= kMostLayers; ++count) {
            layers.At(count, 0) = color;
            uint32_t next = 0xFF000000;
            for (const int shift : {0, 8, 16}) {
                const uint32_t beneath = (color >> shift) & 0xFF;
                const uint32_t over = (layer >> shift) & 0xFF;
                next |= ((beneath * 127 + over * 128 + 127) / 255) << shift;
            }
            color = next;
        }
        // Near the layer colour in blue alone.
        layers.At(kMostLayers + 1, 0) = (layer & 0xFF) | 0xFF808000;
        // As many as the lists keep, and one where the lines fade.
        for (const int kept : {kFragmentsKept, 1}) {
            Picture marked(kMostLayers + 2, 1, kNoLine);
            MarkWhereTheListsKeepTooFew(layers, window, marked, kept);
            for (int count = 0; count <= kMostLayers; ++count)
                EXPECT_EQ(marked.At(count, 0) == kLine, count > kept)
                    << std::format("{:08X}, {} layers, {} kept", window, count, kept);
            EXPECT_EQ(marked.At(kMostLayers + 1, 0), kNoLine) << std::format("{:08X}, {} kept", window, kept);
        }
    }
}

// Compared seed 46's third picture, drawn at Advanced, holds a long-term section that draws an elliptical arc into the
// incremental layer, merges nothing, and then copies the long-term image, which clears the section's targets. The arc
// belongs to the layer on both APIs, and neither picture shows it: Direct3D 12 drew it onto the picture, and Direct3D
// 11 into the section's per-pixel lists, whose targets lost it at the clear. So nothing that the section drew before
// the clear shows on one API alone, and the frame agrees with no rule passing any of it.
TEST(ComparedPictures, LeaveOutOfBothPicturesWhatASectionDrawsIncrementallyBeforeACopyOfTheLongTermImage) {
    const NarrowedSeed seed{.seed = 46, .name = "cleared-section", .calls = "61-62,66", .shadowsAndLayer = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    EXPECT_EQ(std::ranges::count(frame.clearedInLongTermData.Pixels(), kLine), 0);
    EXPECT_EQ(std::ranges::count(frame.clearedLinesInLongTermData.Pixels(), kLine), 0);
    FrameOnBothApis unmarked = frame;
    unmarked.clearedInLongTermData = {};
    unmarked.clearedByCallInLongTermData = {};
    unmarked.clearedLinesInLongTermData = {};
    EXPECT_TRUE(AgreeByTheRules(frame.dx11, frame.dx12, unmarked));
    EXPECT_TRUE(FrameAgrees(frame));
}

// Compared seed 60's second picture, drawn at Advanced, holds a long-term section that draws an opaque Gouraud strip
// and a translucent strip over it, and then copies the long-term image. Direct3D 11's per-pixel lists keep the
// translucent strip and lose the opaque one at the clear, so the translucent strip shows over the window there and
// over the opaque strip on Direct3D 12. Left out together, the two calls are marked on both APIs where the
// translucent strip lies, and it fails there; each left out alone, the opaque strip is marked on Direct3D 12 alone,
// beneath the translucent one too, and the picture passes.
TEST(ComparedPictures, PassWhatACopyOfTheLongTermImageClearsBeneathWhatTheListsKeep) {
    const NarrowedSeed seed{.seed = 60, .name = "cleared-beneath", .calls = "48-50,53", .shadowsAndLayer = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 1, frame));
    EXPECT_GT(std::ranges::count(frame.clearedByCallInLongTermData.Pixels(), kLine), 0);
    ExpectAgreesOnlyBy(
        frame, [](FrameOnBothApis& together) { together.clearedByCallInLongTermData = {}; },
        "the translucent strip over the opaque one on Direct3D 12 alone");
}

// Compared seed 54's fourth picture, drawn at Fallback, holds a long-term section that keeps a region of the window
// for the next section, draws an opaque triangle strip across it and clears the section's targets; an earlier section
// of the picture draws a textured strip that shows over the whole region on both APIs and clears its own targets; a
// third section follows. Direct3D 11's per-pixel lists lose the opaque strip at the clear, and Direct3D 12 keeps it on
// the picture. The pictures drawn again without the calls before each clear keep their regions as the played picture
// does: painted, the kept region differed from the played picture on both APIs whatever was left out, which marked
// every call there on both and so left the strip's pixels within the region unpassed.
TEST(ComparedPictures, PassWhatAClearWithinItsSectionWipesInARegionKeptForTheNext) {
    const NarrowedSeed seed{.seed = 54,
                            .name = "cleared-in-kept-region",
                            .calls = "84-85,87,93,96,98,100,103",
                            .shadowsAndLayer = true,
                            .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Fallback);
    ExpectAgreesOnlyBy(
        frame,
        [](FrameOnBothApis& unmarked) {
            unmarked.clearedInLongTermData = {};
            unmarked.clearedByCallInLongTermData = {};
        },
        "the opaque strip kept on Direct3D 12 alone");
}

// The 3D device draws a dot as the API's own point, or outside draw order as a line one pixel long to x + 1, and each
// API's rasteriser chooses its pixel by its own rules. Compared seed 80's first picture, drawn at Basic, holds a dot at
// (73.67, 0.54) in device coordinates outside draw order, and then a polygon whose edge runs beside it: Direct3D 11
// leaves out the line's end pixel and draws column 73, Direct3D 12 draws the pixel whose centre the line covers,
// column 74, where the polygon then lies over it. It passes as one of the APIs' own aliased lines, as it lies in the
// pictures of the lines alone.
TEST(ComparedPictures, PassADotWhosePixelEachApiChoosesByItsOwnRules) {
    struct Case {
        NarrowedSeed seed;
        int frame;
        Host::Level level;
        std::optional<std::pair<int, int>> dx11;  ///< Where the dot lies in each API's lines.
        std::pair<int, int> dx12;
    };
    const Case cases[] = {
        {{.seed = 80, .name = "dot-line", .calls = "6,11", .shadowsAndLayer = true},
         0,
         Host::Level::Basic,
         std::pair{73, 31},
         {74, 31}},
    };
    for (const Case& played : cases) {
        SCOPED_TRACE(std::format("seed {}", played.seed.seed));
        FrameOnBothApis frame;
        ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(played.seed, played.frame, frame));
        ASSERT_EQ(frame.level, played.level);
        const auto [x, y] = played.dx12;
        EXPECT_EQ(frame.strokes.dx12.At(x, y), kLine);
        if (played.dx11)
            EXPECT_EQ(frame.strokes.dx11.At(played.dx11->first, played.dx11->second), kLine);
        else
            EXPECT_EQ(frame.strokes.dx11.At(x, y), kNoLine);
        ExpectAgreesOnlyBy(
            frame, [](FrameOnBothApis& withoutLines) { withoutLines.strokes = {}; }, "the dot on one API alone");
    }
}

// The 3D device draws a render buffer of points or lines, or of triangles in wireframe, as the API's own points and
// aliased lines (the point and line lists of its batches, the wireframe fill mode), and each API's rasteriser chooses
// their pixels by its own rules, as it does those of the stream's other lines. Compared seeds 75 and 80, with the 3D
// records, hold a buffer of lines between random pairs of a few hundred points, one in the pen's colour and one in a
// constant colour of its own, each alone in a picture at Basic: where the two APIs' lines step apart, the pixels pass
// as lines, and the lines alone lie alike. A buffer of filled triangles is no line: compared seed 28's fourth picture
// holds one, and the pictures of its lines show nothing of it.
TEST(ComparedPictures, PassTheLinesOfARenderBufferAsTheApisOwnLines) {
    const NarrowedFrame cases[] = {
        {{.seed = 75, .name = "buffer-lines", .calls = "27", .shadowsAndLayer = true, .records3D = true}, 0},
        {{.seed = 80, .name = "buffer-own-colour", .calls = "25", .shadowsAndLayer = true, .records3D = true}, 1},
    };
    ASSERT_NO_FATAL_FAILURE(CheckEachNarrowedFrame(cases, [&](FrameOnBothApis& frame) {
        ASSERT_EQ(frame.level, Host::Level::Basic);
        ExpectAgreesOnlyBy(
            frame, [](FrameOnBothApis& withoutLines) { withoutLines.strokes = {}; },
            "the buffer's line pixels on one API alone");
    }));

    const NarrowedSeed filled{
        .seed = 28, .name = "buffer-triangles", .calls = "95", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(filled, 3, frame));
    EXPECT_GT(Host::CountDifferences(frame.dx11, Picture(frame.dx11.Width(), frame.dx11.Height(), frame.dx11.At(0, 0))),
              0)
        << "the triangles are drawn";
    EXPECT_EQ(std::ranges::count(frame.strokes.dx11.Pixels(), kLine), 0);
    EXPECT_EQ(std::ranges::count(frame.strokes.dx12.Pixels(), kLine), 0);
}

/// How many pixels of `picture` show the window colour where `lines` marks a line, or another colour where it marks
/// none: 0 where the picture draws its lines alone, and draws them where the pictures of its lines put them.
int64_t PixelsUnlikeTheLines(const Picture& picture, const Picture& lines) {
    const auto empty = std::ranges::find(lines.Pixels(), kNoLine);
    if (empty == lines.Pixels().end())
        return static_cast<int64_t>(picture.Pixels().size());
    const uint32_t window = picture.Pixels()[static_cast<size_t>(empty - lines.Pixels().begin())];
    int64_t unlike = 0;
    for (size_t i = 0; i < picture.Pixels().size(); ++i)
        unlike += (lines.Pixels()[i] == kLine) == (picture.Pixels()[i] == window) ? 1 : 0;
    return unlike;
}

// The driver keeps the logical rectangles that it was last handed, and takes none while the retained mode is off, so a
// seed maps the logical coordinates onto its own window when it starts: its integer lines then land where they do
// whatever was played before it. Compared seed 8's fourth picture, drawn at Advanced with the retained mode off,
// holds a retained add of dashed logical lines that the retained mode refuses, and that the host so draws at once.
/// Each API's picture of `frame` draws its lines (more than a few pixels of them), and every pixel of it lies as that
/// API's pictures of the lines alone say.
void ExpectEachApisPictureAsItsLinesSay(const FrameOnBothApis& frame) {
    constexpr std::ptrdiff_t kFewestLinePixels = 20;
    for (const auto& [name, picture, lines] : {std::tuple{"Direct3D 11", &frame.dx11, &frame.strokes.dx11},
                                               std::tuple{"Direct3D 12", &frame.dx12, &frame.strokes.dx12}}) {
        EXPECT_GT(std::ranges::count(lines->Pixels(), kLine), kFewestLinePixels) << name << ": the lines are drawn";
        EXPECT_EQ(PixelsUnlikeTheLines(*picture, *lines), 0) << name;
    }
}

// Played after seed 7, whose last window is not the size of seed 8's first, each API draws those lines exactly where
// its pictures of the lines, drawn again after seed 8, put them.
TEST(ComparedPictures, DrawLogicalLinesWhereThePicturesOfTheLinesPutThemAfterAnotherSeed) {
    const NarrowedSeed seed{.seed = 8,
                            .name = "logical-lines-after-a-seed",
                            .calls = "34",
                            .shadowsAndLayer = true,
                            .records3D = true,
                            .playedAfter = 7};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ExpectEachApisPictureAsItsLinesSay(frame);
}

// A region read back and drawn back carries the lines in it as each API's rasteriser drew them, and where a resized
// view maps the logical corner elsewhere, it lands beside where it was read. Compared seed 409918's third picture,
// drawn at Advanced, holds a thin 3D polyline, a read-back drawn back in logical coordinates, and a wide colorized
// polyline over it: the copy shows the steps of the thin line a column apart between the APIs, far from any line that
// the pictures of the lines put there. Those pictures draw the region back too, and then mark its line pixels where
// the picture shows them, so that they pass as the APIs' own lines, and only as those.
TEST(ComparedPictures, PassTheLinesOfARegionReadBackAsTheApisOwnLinesWhereItIsDrawnBack) {
    const NarrowedSeed seed{
        .seed = 409918, .name = "read-back-lines", .calls = "62,68,79", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    ExpectEachApisPictureAsItsLinesSay(frame);
    ExpectAgreesOnlyBy(
        frame, [](FrameOnBothApis& withoutLines) { withoutLines.strokes = {}; },
        "the steps of the thin line in the copy on one API alone");
}

// Compared seed 400001's third picture, drawn at Basic, merges the incremental layer after a Gouraud polyline and a
// Gouraud strip drawn into it: a tangle of the APIs' own aliased lines, whose pixels each API's rasteriser chooses by
// its own rules. The pictures of the lines alone leave the strip out, and must still merge the layer over the part of
// the window that the stream merged it over, or the lines that they show are not those of the picture.
TEST(ComparedPictures, PassTheLinesOfAnIncrementalDrawingAfterACallWithinItThatDrawsNoLines) {
    const NarrowedSeed seed{
        .seed = 400001, .name = "incremental-lines", .calls = "53", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    ASSERT_EQ(frame.level, Host::Level::Basic);
    EXPECT_FALSE(AgreeButForRoundingAndEdgeTies(frame.dx11, frame.dx12, {})) << "the lines differ between the APIs";
    for (const auto& [name, lines] :
         {std::pair{"Direct3D 11", &frame.strokes.dx11}, std::pair{"Direct3D 12", &frame.strokes.dx12}})
        EXPECT_GT(std::ranges::count(lines->Pixels(), kLine), std::ssize(lines->Pixels()) / 4)
            << name << ": the tangle's lines";
    EXPECT_TRUE(FrameAgrees(frame));
}

// Compared seed 400067: a retained add within a shadow map's bracket in a long-term section at Fallback, and at
// Advanced a long-term section that holds a polyline, a copy of the long-term image and a draw of that handle. The
// picture after it, at Advanced, has no calls: Direct3D 11 shows its window colour but for 17 pixels, Direct3D 12
// shows another colour at every pixel.
TEST(ComparedPictures, ShowTheWindowColourAloneInAPictureOfNoCallsAfterACopyOfTheLongTermImage) {
    const NarrowedSeed seed{.seed = 400067,
                            .name = "after-long-term-copy",
                            .calls = "22,29,61,62,63,64",
                            .shadowsAndLayer = true,
                            .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    EXPECT_EQ(Host::CountDifferences(frame.dx11, frame.dx12), 0) << "the two APIs show the same picture";
}

// Compared seed 400098 lays its window at (27, 3) of a target of its size, so that the target's top three rows lie
// above the window. Its third picture, at Medium, holds a shell; the stream draws shadow passes before the fourth,
// which holds a polygon that reaches far above the window, under the same clip rectangle as the shell, and a filled
// ellipse. The passes left the engine scissoring to the whole target, and the polygon reached the row above the window
// on Direct3D 11. Both APIs now draw the same picture, with nothing above the window.
TEST(ComparedPictures, DrawNothingAboveTheWindowUnderTheSameClipAfterAShadowPass) {
    const NarrowedSeed seed{.seed = 400098,
                            .name = "clip-after-shadow-pass",
                            .calls = "71,74,82",
                            .shadowsAndLayer = true,
                            .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Medium);
    EXPECT_EQ(Host::CountDifferences(frame.dx11, frame.dx12), 0) << "the two APIs show the same picture";
    constexpr int kRowAboveTheWindow = 2;
    for (const auto& [name, picture] : {std::pair{"Direct3D 11", &frame.dx11}, std::pair{"Direct3D 12", &frame.dx12}}) {
        int drawn = 0;
        for (int x = 0; x < picture->Width(); ++x)
            drawn += picture->At(x, kRowAboveTheWindow) != picture->At(0, 0) ? 1 : 0;
        EXPECT_EQ(drawn, 0) << name << ": pixels drawn in the row above the window";
    }
}

// Compared seed 400362's fourth picture, at Fallback, holds an incremental drawing (a glyph blit and extra line
// patterns, and drawing incrementally switched off again at its end), and then a long-term section that holds a
// retained add, which the host draws at once on the engine path: its lines, 392 pixels on Direct3D 11, show on both
// APIs, as the engine's own aliased lines of each.
TEST(ComparedPictures, DrawARetainedAddInALongTermSectionAfterAnIncrementalDrawing) {
    const NarrowedSeed seed{
        .seed = 400362, .name = "section-after-layer", .calls = "58,60,62", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 3, frame));
    ASSERT_EQ(frame.level, Host::Level::Fallback);
    EXPECT_TRUE(FrameAgrees(frame));
    const Picture window(frame.dx11.Width(), frame.dx11.Height(), frame.dx11.At(0, 0));
    EXPECT_GT(Host::CountDifferences(frame.dx11, window), 300) << "the lines are drawn";
    EXPECT_GE(Host::CountDifferences(frame.dx12, window), Host::CountDifferences(frame.dx11, window))
        << "Direct3D 12 draws them too, inking a pixel more where a line passes between two";
}

// Compared seed 400459's third picture, at Fallback, draws a translucent colorized strip into the incremental layer and
// merges the layer over a part of the window; then, within a long-term section, it draws an opaque strip
// incrementally and merges the layer over the whole window. Direct3D 11 merged it into the section's targets, whose
// resolve kept none of the quad's pixels, so the translucent strip beyond the first merge's part showed on Direct3D 12
// alone (from column 24 of row 15 of the target on: the window, of the target's size, lies at (9, 7) on it). Both APIs
// now show it, and draw the same picture.
TEST(ComparedPictures, MergeTheIncrementalLayerWithinALongTermSection) {
    const NarrowedSeed seed{
        .seed = 400459, .name = "merge-in-section", .calls = "67,69,71", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    ASSERT_EQ(frame.level, Host::Level::Fallback);
    EXPECT_TRUE(FrameAgrees(frame));
    for (const auto& [name, picture] : {std::pair{"Direct3D 11", &frame.dx11}, std::pair{"Direct3D 12", &frame.dx12}})
        EXPECT_NE(picture->At(30, 15), picture->At(0, 0)) << name << ": the strip beyond the first merge";
}

// Compared seeds 401034 and 401119, narrowed: at Fallback, a colorized strip or polyline, and then a long-term section
// that draws incrementally and merges the layer over a part of the window. 401034's third picture draws an invalid
// geometry, a textured strip and a filled ellipse into the layer, and merges it over columns 11 to 17 of the window's
// top rows, where the layer holds the ellipse: Direct3D 11 showed it there, tinted, and Direct3D 12 the window colour.
// 401119's fourth picture draws a polyline into the layer: Direct3D 11 showed a faint tint of it near the window's top
// left corner, Direct3D 12 nothing. The merge tested the picture's stencil for the clip region of the strip or
// polyline drawn before the section, which each API held differently there by then; the layer comes back whole.
TEST(ComparedPictures, MergeALayerDrawnWithinALongTermSectionAfterAColorizedPrimitiveAlike) {
    const NarrowedFrame cases[] = {
        {{.seed = 401034,
          .name = "layer-in-section-after-strip",
          .calls = "58,60,62",
          .shadowsAndLayer = true,
          .records3D = true},
         2},
        {{.seed = 401119,
          .name = "layer-in-section-after-polyline",
          .calls = "58,70,75",
          .shadowsAndLayer = true,
          .records3D = true},
         3},
    };
    CheckEachNarrowedFrame(cases, [&](FrameOnBothApis& frame) {
        ASSERT_EQ(frame.level, Host::Level::Fallback);
        EXPECT_TRUE(FrameAgrees(frame));
    });
}

// Compared seed 400956, narrowed: at Medium, its first picture adds a kept polyline in a long-term section; the second,
// in a view moved to (10, 21) of its target, switches drawing incrementally on and off within a section and then adds
// a second polyline under the window's own mapping; the third draws both by handle. On Direct3D 11 the second add
// found the mapping unchanged, since the engine's viewport was the whole target after the layer's targets were bound,
// and the logical matrix stayed that of the whole window: both polylines were drawn short and off their places (the
// second a few rows low, the first where a clip region keeps it on the third picture). Both APIs now draw them alike.
TEST(ComparedPictures, PlaceKeptLinesAddedAfterDrawingIncrementallyInAMovedView) {
    const NarrowedSeed seed{.seed = 400956,
                            .name = "kept-after-layer-moved-view",
                            .calls = "15,16,37,38,40,41",
                            .shadowsAndLayer = true,
                            .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 2, Host::Level::Medium);
}

// Compared seed 401253, narrowed: at Fallback, its first picture draws a wide polyline under a clip region in a
// long-term section; the second draws a wide translucent polyline under a region of its own incrementally (with an
// image after it) and merges the layer over the whole window. The layer had been bound and emptied as the seed began,
// so the picture kept its stencil from one picture to the next, and Direct3D 11's section had drawn the first region
// into it: the merge's quad, drawn with the stencil test that the second line left on, showed that line only where the
// two regions met. The picture of the lines alone, drawn without the image, showed 42 of its 130 pixels on
// Direct3D 11. Both APIs now show it whole.
TEST(ComparedPictures, MergeALineDrawnIncrementallyUnderAClipRegionWholeAfterARegionOfAnEarlierSection) {
    const NarrowedSeed seed{
        .seed = 401253, .name = "merge-after-region", .calls = "4,6,24", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 1, frame));
    ASSERT_EQ(frame.level, Host::Level::Fallback);
    EXPECT_TRUE(FrameAgrees(frame));
    const auto lines = [](const Picture& strokes) {
        int count = 0;
        for (int y = 0; y < strokes.Height(); ++y)
            for (int x = 0; x < strokes.Width(); ++x)
                count += strokes.At(x, y) == kLine ? 1 : 0;
        return count;
    };
    EXPECT_GT(lines(frame.strokes.dx12), 100) << "the line is drawn";
    EXPECT_EQ(lines(frame.strokes.dx11), lines(frame.strokes.dx12));
}

// Compared seed 401783, narrowed: its second picture, at Advanced, holds a long-term section with a translucent strip
// over the whole window, the image target, which keeps the picture so far, and then a polygon over a third of the
// window. The image target copies the window outside the engine's frame, and opening the frame again the engine bound
// the window's target in place of the section's targets and lists: on Direct3D 11 the polygon went straight into the
// window, and the section's resolve painted the strip over it. Both APIs now show the polygon over the strip.
TEST(ComparedPictures, DrawTheRestOfALongTermSectionOverItsStartAfterTheImageTargetKeepsThePicture) {
    const NarrowedSeed seed{.seed = 401783,
                            .name = "section-after-image-target",
                            .calls = "23,24,29,30",
                            .shadowsAndLayer = true,
                            .records3D = true};
    ExpectNarrowedFrameAgrees(seed, 1, Host::Level::Advanced);
}

// A region read into memory at a backing scale of 2 and drawn back as an image at the region's top left pixel: an
// image's pixels are window pixels, so on each API the region comes back twice its size from that corner. With the
// region's top left pixel at target pixel (left, top), counted from the target's top left corner, texel (i, j), device
// pixel (2 x left + i, 2 x top + j) of the picture before, covers target pixel (left + i, top + j), and the rest of the
// picture stays. The APIs' own thin lines differ by a device pixel here and there, so their pictures differ in blocks
// of 2 x 2, two device pixels apart, where such a pixel comes back: beyond the rules of lines, which look a pixel
// about each. Each API's picture is its own picture before, drawn back so.
// - Compared seed 400317's fourth picture, at Advanced in a window of 55 x 73 from the target's corner, holds a thin
//   polyline, and then the region of columns 24 to 43 and rows 3 to 70 from the top (40 x 136 device pixels), drawn
//   back as a DCI image at (24, 69).
// - Compared seed 410347's third picture, at Medium in a window of 60 x 54 placed at (7, 1) on its target of the same
//   size, holds a thin polyline after a long-term section, and then the region of the window's columns 14 to 34 and
//   rows 6 to 18 from the top (42 x 26 device pixels, from target pixel (21, 7)), drawn back at (14, 47) through the
//   host's image routine.
TEST(ComparedPictures, DrawARegionReadBackWhereItWasReadAsWindowPixelsOfItsPicture) {
    constexpr int kScale = 2;
    const struct {
        NarrowedSeed before, after;
        int frame;
        Host::Level level;
        int windowWidth, left, top, width, height;
    } kCases[] = {
        {{.seed = 400317, .name = "region-before-read-back", .calls = "83", .shadowsAndLayer = true, .records3D = true},
         {.seed = 400317,
          .name = "region-drawn-back",
          .calls = "83,85",
          .shadowsAndLayer = true,
          .records3D = true,
          .tieInFrame = true},
         3,
         Host::Level::Advanced,
         55,
         24,
         3,
         40,
         136},
        {{.seed = 410347,
          .name = "section-region-before-read-back",
          .calls = "43-44",
          .shadowsAndLayer = true,
          .records3D = true},
         {.seed = 410347,
          .name = "section-region-drawn-back",
          .calls = "43-44,56",
          .shadowsAndLayer = true,
          .records3D = true,
          .tieInFrame = true},
         2,
         Host::Level::Medium,
         60,
         21,
         7,
         42,
         26},
    };
    for (const auto& [beforeSeed, afterSeed, frame, level, windowWidth, left, top, width, height] : kCases) {
        SCOPED_TRACE(std::format("seed {}", afterSeed.seed));
        FrameOnBothApis before;
        FrameOnBothApis after;
        ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(beforeSeed, frame, before));
        // The blocks that differ lie beyond the rules: the frame drawn back is compared here.
        ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(afterSeed, frame, after));
        ASSERT_EQ(after.level, level);
        for (const auto& [api, was, is] : {std::tuple{"Direct3D 11", &before.dx11, &after.dx11},
                                           std::tuple{"Direct3D 12", &before.dx12, &after.dx12}}) {
            SCOPED_TRACE(api);
            ASSERT_EQ(was->Width(), windowWidth * kScale);
            ASSERT_EQ(is->Height(), was->Height());
            // At least one thin-line pixel of the region comes back, so the image is not all window colour.
            int misplaced = 0, inked = 0;
            for (int y = 0; y < is->Height(); ++y)
                for (int x = 0; x < is->Width(); ++x) {
                    const int i = x / kScale - left, j = y / kScale - top;
                    const bool inImage = i >= 0 && i < width && j >= 0 && j < height;
                    const uint32_t expected = inImage ? was->At(left * kScale + i, top * kScale + j) : was->At(x, y);
                    misplaced += is->At(x, y) != expected;
                    inked += inImage && expected != was->At(x, y);
                }
            EXPECT_EQ(misplaced, 0);
            EXPECT_GT(inked, 0) << "the image moves some of the line";
        }
    }
}

// Compared seed 7's first picture, drawn at Medium, holds a thin polyline with the dotted pattern, which the host cuts
// into dashes, each a line of two points in device pixels that the 3D device draws as the API's own line with the
// line of one pixel at its open end. Two of its dashes are about one pixel long, from (54.69, 38.25) to (55.54, 37.73)
// and from (28.66, 46.72) to (29.59, 47.09) in the window's pixels: Direct3D 11 draws the two pixels that each
// crosses, Direct3D 12 only the pixel of its end, and the lines pass by that rule alone.
TEST(ComparedPictures, PassADashOfOnePixelThatDirect3D12DrawsAsItsEndAlone) {
    const NarrowedSeed seed{
        .seed = 7, .name = "one-pixel-dash", .calls = "32", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 0, frame));
    ASSERT_EQ(frame.level, Host::Level::Medium);
    for (const auto& [x, y] : {std::pair{54, 38}, std::pair{28, 46}}) {
        EXPECT_TRUE(AOnePixelDash(frame.strokes.dx11Unclipped, frame.strokes.dx12Unclipped, x, y))
            << "column " << x << " of row " << y;
    }
    EXPECT_TRUE(FrameAgrees(frame));
}

// Compared seed 33's third picture, drawn at Medium, holds a thin polyline with a pattern in the contrast mode, which
// the host draws whole in the contrast colour and then dash by dash in the pen's colour. A dash from (16.72, 59.27) to
// (17.65, 58.90) in the window's pixels is about one pixel long: Direct3D 11 draws it at the two pixels that it
// crosses and Direct3D 12 only at its end, and shows the contrast line there. Both lines lie alike, and the two pixels
// side by side in other colours pass by where the dashes lie alone.
TEST(ComparedPictures, PassADashOfOnePixelOverItsContrastLine) {
    const NarrowedSeed seed{
        .seed = 33, .name = "one-pixel-dash-over-contrast", .calls = "59", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 2, frame));
    ASSERT_EQ(frame.level, Host::Level::Medium);
    EXPECT_TRUE(AOnePixelDash(frame.strokes.dx11UnclippedDashes, frame.strokes.dx12UnclippedDashes, 16, 59));
    ExpectAgreesOnlyBy(
        frame,
        [](FrameOnBothApis& withoutDashes) {
            withoutDashes.strokes.dx11UnclippedDashes = {};
            withoutDashes.strokes.dx12UnclippedDashes = {};
        },
        "the dash's two pixels in its colour on Direct3D 11 and in the contrast colour on Direct3D 12");
}

// Compared seed 28's first picture, drawn at Basic, holds a thin polyline with a pattern in the contrast mode along the
// window's left edge. A dash from (0.06, 55.28) to (-0.42, 56.15) in the window's pixels ends just outside it: neither
// API draws the dash, and Direct3D 12 draws the one pixel of its end's line, (0, 56), which Direct3D 11 leaves out.
// Beside it lies a step pixel of the contrast line that Direct3D 11 leaves out too, so (0, 56) stands alone only where
// the dashes lie alone, and passes there.
TEST(ComparedPictures, PassTheEndPixelOfADashBesideItsContrastLine) {
    const NarrowedSeed seed{
        .seed = 28, .name = "dash-end-by-contrast", .calls = "6", .shadowsAndLayer = true, .records3D = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 0, frame));
    ASSERT_EQ(frame.level, Host::Level::Basic);
    EXPECT_TRUE(AloneAmongTheDashes(frame.strokes.dx12UnclippedDashes, frame.strokes.dx11UnclippedDashes, 0, 56));
    ExpectAgreesOnlyBy(
        frame,
        [](FrameOnBothApis& withoutDashes) {
            withoutDashes.strokes.dx11UnclippedDashes = {};
            withoutDashes.strokes.dx12UnclippedDashes = {};
        },
        "the dash's end pixel on Direct3D 12 beside its contrast line");
}

// A wide line and then a thin one, each cut by a complex clip region. Where the thin line steps, Direct3D 12 draws a
// pixel that Direct3D 11 leaves out, and the thin line's region keeps that pixel of it and the next, a sliver along
// it. Without the regions the wide line covers them on both APIs, so the pictures of all the lines without regions
// cannot tell that Direct3D 11 leaves the pixel out of the thin line; the thin line drawn alone without its region can,
// and the picture passes by the rule of such slivers. In the pictures of each line alone, bit 0 is the wide line's
// and bit 1 the thin one's. Compared seed 78's second picture showed this while the engine path put its clip regions
// half a pixel off the pixel centres; with the regions on the centres both APIs agree there.
TEST(ComparedPictures, PassTheStepPixelsOfALineThatItsClipRegionKeepsUnderAnotherLine) {
    constexpr uint32_t kWide = 0b01, kThin = 0b10;
    // The thin line's region keeps its pixels (5, 5) and (6, 5) alone: both drawn on Direct3D 12, neither on
    // Direct3D 11.
    Picture dx12(12, 10, 0);
    dx12.At(5, 5) = kLine;
    dx12.At(6, 5) = kLine;
    // The wide line over rows 3 to 7.
    Picture unclipped(12, 10, 0);
    for (int y = 3; y <= 7; ++y)
        for (int x = 0; x < 12; ++x)
            unclipped.At(x, y) = kLine;
    // Each line alone: the wide one, and the thin one along row 5 from `rowFrom` on, after a step pixel `step` if any.
    const auto byCall = [](int rowFrom, std::optional<std::pair<int, int>> step = std::nullopt) {
        Picture lines(12, 10, 0);
        for (int y = 3; y <= 7; ++y)
            for (int x = 0; x < 12; ++x)
                lines.At(x, y) = kWide;
        for (int x = rowFrom; x < 12; ++x)
            lines.At(x, 5) |= kThin;
        if (step)
            lines.At(step->first, step->second) |= kThin;
        return lines;
    };
    struct Case {
        const char* name;
        Picture dx11ByCall;
        Picture dx12ByCall;
        bool agree;
    };
    // Direct3D 12's thin line runs along row 5 from column 5; Direct3D 11's steps through (6, 4) beside both pixels.
    const Picture dx12ByCall = byCall(5);
    const Case cases[] = {
        {"both pixels left out of the same line on Direct3D 11", byCall(7, std::pair{6, 4}), dx12ByCall, true},
        {"without the pictures of each line alone", {}, {}, false},
        {"Direct3D 11's thin line nowhere beside the first pixel", byCall(7), dx12ByCall, false},
        {"the thin line at both pixels on Direct3D 11 too, which its region then cuts", byCall(5), dx12ByCall, false},
    };
    for (const Case& test : cases) {
        const StrokesOfPicture strokes{.dx11 = Picture(12, 10, 0),
                                       .dx12 = dx12,
                                       .dx11Unclipped = unclipped,
                                       .dx12Unclipped = unclipped,
                                       .dx11UnclippedByCall = test.dx11ByCall,
                                       .dx12UnclippedByCall = test.dx12ByCall};
        EXPECT_EQ(bool(LinesLieAlike(strokes, {})), test.agree) << test.name;
    }

    const NarrowedSeed seed{.seed = 78, .name = "clipped-step", .calls = "17,20", .shadowsAndLayer = true};
    FrameOnBothApis frame;
    ASSERT_NO_FATAL_FAILURE(PlayNarrowedSeed(seed, 1, frame));
    ASSERT_EQ(frame.level, Host::Level::Advanced);
    FrameOnBothApis withoutLinesByCall = frame;
    withoutLinesByCall.strokes.dx11UnclippedByCall = {};
    withoutLinesByCall.strokes.dx12UnclippedByCall = {};
    EXPECT_TRUE(AgreeByTheRules(frame.dx11, frame.dx12, withoutLinesByCall));
}

// The rule for textured strips in long-term data compares the rest of the frame, and passes nothing that Direct3D 12
// draws of them or that Direct3D 11 loses.
TEST(ComparedPictures, PassTexturedStripsInLongTermDataOnlyWhereDirect3D12DrawsNothingOfThem) {
    constexpr uint32_t kWindowColor = 0xFF3060A0;
    constexpr uint32_t kStrip = 0xFFE0C020;
    constexpr uint32_t kLine = 0xFF202020;
    // The strip covers columns 1 to 4 of rows 1 to 3, another call column 6 of every row.
    const auto drawn = [&](bool strip, bool line, int stripRows = 3) {
        Picture picture(8, 8, kWindowColor);
        for (int y = 1; strip && y < 1 + stripRows; ++y) {
            for (int x = 1; x <= 4; ++x)
                picture.At(x, y) = kStrip;
        }
        for (int y = 0; line && y < 8; ++y)
            picture.At(6, y) = kLine;
        return picture;
    };
    const Picture both = drawn(true, true);
    const Picture lineAlone = drawn(false, true);
    struct Case {
        const char* name;
        Picture dx11;
        Picture dx12;
        Picture dx11Without;
        Picture dx12Without;
        bool agree;
    };
    const Case cases[] = {
        {"the strip drawn on Direct3D 11 alone", both, lineAlone, lineAlone, lineAlone, true},
        {"without the pictures of the frame without its strips", both, lineAlone, {}, {}, false},
        {"the other call lost on Direct3D 11 too", drawn(true, false), lineAlone, drawn(false, false), lineAlone,
         false},
        {"the strip lost on Direct3D 11 and drawn on Direct3D 12", lineAlone, both, lineAlone, lineAlone, false},
        {"a part of the strip drawn on Direct3D 12", both, drawn(true, true, 1), lineAlone, lineAlone, false},
    };
    for (const Case& test : cases) {
        const FrameOnBothApis frame{.dx11 = test.dx11,
                                    .dx12 = test.dx12,
                                    .dx11WithoutTexturedStrips = test.dx11Without,
                                    .dx12WithoutTexturedStrips = test.dx12Without};
        EXPECT_EQ(bool(FrameAgrees(frame)), test.agree) << test.name;
    }
}

// A translucent image in long-term data over a strip drawn before its section: Direct3D 11 composites it over the
// section's background, the window colour, and Direct3D 12 blends it over the strip. Compared seed 2 shows this.
// The pixels passed are those that the section's replays mark, and no others: not where the section lies over the
// window alone, nor where a line drawn after the section lies over its data.
TEST(ComparedPictures, PassLongTermDataOverEarlierDrawingOnlyWhereItShowsThrough) {
    // The texel 8E7F0AAB over the window colour, (127, 10, 171) * 142/255 + (231, 247, 101) * 113/255, and over the
    // strip as Direct3D 12 drew it.
    constexpr uint32_t kWindowColor = 0xFFE7F765;
    constexpr uint32_t kStrip = 0xFF6A8AD0;
    constexpr uint32_t kOverWindow = 0xFFAD738C;
    constexpr uint32_t kOverStrip = 0xC07E4EBE;
    constexpr uint32_t kLater = 0xFF202080;
    constexpr uint32_t kWrong = 0xFF10C010;
    // The strip covers columns 0 to 4 of rows 2 and 3, the image columns 2 to 6 of rows 2 to 5, and a line drawn
    // after the section row 5.
    const auto fill = [](Picture& picture, int left, int right, int top, int bottom, uint32_t color) {
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x)
                picture.At(x, y) = color;
        }
    };
    // The section's replays on Direct3D 12: up to its end as drawn, and with the window painted before it.
    Picture over(8, 8, kWindowColor);
    fill(over, 0, 4, 2, 3, kStrip);
    fill(over, 2, 6, 2, 5, kOverWindow);
    fill(over, 2, 4, 2, 3, kOverStrip);
    Picture alone(8, 8, kWindowColor);
    fill(alone, 2, 6, 2, 5, kOverWindow);
    Picture dx12Under(8, 8, 0u);
    MarkWhereEarlierDrawingShows(over, alone, kWindowColor, 0, dx12Under);
    // Direct3D 11 composites the section over its background: nothing of the strip shows through.
    Picture dx11Over = alone;
    fill(dx11Over, 0, 1, 2, 3, kStrip);
    Picture dx11Under(8, 8, 0u);
    MarkWhereEarlierDrawingShows(dx11Over, alone, kWindowColor, 0, dx11Under);
    const Picture under = OnlyMarkedOnDirect3D12(dx12Under, dx11Under);
    EXPECT_EQ(std::ranges::count(dx11Under.Pixels(), 0u), 64);
    EXPECT_EQ(std::ranges::count(under.Pixels(), kLine), 6) << "the image over the strip, and nothing else";

    // The whole pictures, with the line drawn after the section.
    Picture dx11 = dx11Over;
    fill(dx11, 0, 7, 5, 5, kLater);
    Picture dx12 = over;
    fill(dx12, 0, 7, 5, 5, kLater);
    EXPECT_FALSE(AgreeButForRoundingAndEdgeTies(dx11, dx12, {})) << "without the pixels under long-term data";
    EXPECT_TRUE(AgreeButForRoundingAndEdgeTies(dx11, dx12, {}, under));

    // A wrong pixel beside the region, one where the image lies over the window, one on the line over the image, and
    // one far from them fail all the same.
    for (const auto& [x, y] : {std::pair{1, 3}, std::pair{5, 3}, std::pair{3, 5}, std::pair{6, 7}}) {
        Picture wrong = dx12;
        wrong.At(x, y) = kWrong;
        EXPECT_FALSE(AgreeButForRoundingAndEdgeTies(dx11, wrong, {}, under)) << "column " << x << " of row " << y;
    }
    // Where Direct3D 11 too lets the strip through, the two must agree.
    Picture dx11Through = dx11Over;
    dx11Through.At(4, 3) = kOverStrip;
    Picture dx11ThroughUnder(8, 8, 0u);
    MarkWhereEarlierDrawingShows(dx11Through, alone, kWindowColor, 0, dx11ThroughUnder);
    const Picture bothThrough = OnlyMarkedOnDirect3D12(dx12Under, dx11ThroughUnder);
    EXPECT_EQ(bothThrough.At(4, 3), kNoLine);
    EXPECT_EQ(bothThrough.At(3, 3), kLine);

    // A second section over the whole picture, which both APIs blend over what they hold beneath it (halving each
    // channel over black), as Direct3D 11 does over a copy of the window: through it each API shows its own
    // picture, where the image over the strip still differs. It marks that on both APIs, beside what the first section
    // marked on Direct3D 12 alone (compared seed 400791: a strip, a translucent strip in a section, a translucent
    // ellipse over the window in the next).
    const auto washed = [](const Picture& beneath) {
        Picture picture = beneath;
        for (uint32_t& pixel : picture.Pixels())
            pixel = 0xFF000000 | ((pixel >> 1) & 0x7F7F7F);
        return picture;
    };
    const Picture washedWindow = washed(Picture(8, 8, kWindowColor));
    MarkWhereEarlierDrawingShows(washed(dx12), washedWindow, kWindowColor, 1, dx12Under);
    MarkWhereEarlierDrawingShows(washed(dx11), washedWindow, kWindowColor, 1, dx11Under);
    const Picture underBoth = OnlyMarkedOnDirect3D12(dx12Under, dx11Under);
    EXPECT_EQ(underBoth, under) << "what the first section hid on Direct3D 11 alone, and nothing else";
    EXPECT_FALSE(AgreeButForRoundingAndEdgeTies(washed(dx11), washed(dx12), {}));
    EXPECT_TRUE(AgreeButForRoundingAndEdgeTies(washed(dx11), washed(dx12), {}, underBoth));
}

/// Pixels as (column, row).
using PixelList = std::vector<std::pair<int, int>>;

/// A picture of lines with its line pixels at `pixels`.
Picture LinesAt(const PixelList& pixels) {
    Picture lines(8, 8, kNoLine);
    for (const auto& [x, y] : pixels)
        lines.At(x, y) = kLine;
    return lines;
}

// A shallow line as the two rasterisers draw it without a clip region: Direct3D 12 adds a pixel above each step.
const PixelList kDx11Line = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}};
const PixelList kDx12Line = {{2, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}, {5, 5}, {6, 5}};

struct ClippedLinesCase {
    const char* name;
    PixelList dx11;
    PixelList dx12;
    bool alike;
    /// The same lines without their clip regions.
    PixelList dx11Unclipped = kDx11Line;
    PixelList dx12Unclipped = kDx12Line;
};

// A line of two pixels on Direct3D 12 alone, from (1.08, 0.66) to (1.90, 1.58) in the window's pixels.
const PixelList kTwoPixelLine = {{1, 0}, {1, 1}};
const PixelList kOnePixelDash = {{1, 1}, {2, 2}, {3, 2}};
const PixelList kThreePixelLine = {{1, 3}, {2, 2}, {3, 1}};

TEST(ComparedLines, PassOnlyThePixelsThatOneRasteriserLeavesOutOfTheSameLine) {
    const ClippedLinesCase cases[] = {
        // A sliver of a region along the line keeps only the pixels added at the steps.
        {"the step pixels alone", {}, {{4, 3}, {5, 4}}, true},
        {"the whole line", kDx11Line, kDx12Line, true},
        // Pixels that both rasterisers put on the line are clipped on one API and not on the other.
        {"a clip left out on Direct3D 12", {}, {{4, 4}, {5, 5}}, false},
        {"a clip left out on Direct3D 11", {{3, 3}, {4, 4}}, {}, false},
        {"a step pixel with one that both have", {}, {{4, 3}, {4, 4}}, false},
        // Beside the other's line, but on no line of its own API drawn without the clip: the clip made them.
        {"pixels that the clip added on Direct3D 12", {}, {{4, 2}, {5, 3}}, false},
        // Without the same line on the other API, two pixels of a line on one of them are a line that the other lost.
        {"the step pixels of a line lost on Direct3D 11", {}, {{4, 3}, {5, 4}}, false, {}, kDx12Line},
        {"a line of two pixels on Direct3D 12", {}, kTwoPixelLine, true, {}, kTwoPixelLine},
        {"a line of two pixels on Direct3D 11", kTwoPixelLine, {}, false, kTwoPixelLine, {}},
        {"a line of three pixels on Direct3D 12", {}, {{1, 0}, {1, 1}, {2, 2}}, false, {}, {{1, 0}, {1, 1}, {2, 2}}},
        {"two pixels of a clipped line on Direct3D 12", {}, {{1, 0}, {1, 1}}, false, {}, {{1, 0}, {1, 1}, {2, 2}}},
        // A dash of one pixel from (1.66, 1.72) to (2.59, 2.09), and its end's line along row 2 to x 3.59: Direct3D 11
        // draws the two pixels that it crosses and the end pixel, Direct3D 12 only the end pixel.
        {"a dash of one pixel on Direct3D 11", kOnePixelDash, {{3, 2}}, true, kOnePixelDash, {{3, 2}}},
        // From (1.69, 2.25) to (2.54, 1.73), its end's line to x 3.54: Direct3D 11 draws the end's line as the
        // dash's second pixel, Direct3D 12 as the pixel after it.
        {"a dash of one pixel on Direct3D 11 with the end apart",
         {{1, 2}, {2, 1}},
         {{3, 1}},
         true,
         {{1, 2}, {2, 1}},
         {{3, 1}}},
        {"a dash of one pixel on Direct3D 12", {{3, 2}}, kOnePixelDash, false, {{3, 2}}, kOnePixelDash},
        {"a line of three pixels on Direct3D 11 with one beyond on Direct3D 12",
         kThreePixelLine,
         {{4, 0}},
         false,
         kThreePixelLine,
         {{4, 0}}},
        {"a dash of one pixel on Direct3D 11 beside a line of Direct3D 12",
         kOnePixelDash,
         {{3, 2}, {4, 2}},
         false,
         kOnePixelDash,
         {{3, 2}, {4, 2}}},
    };
    for (const ClippedLinesCase& test : cases) {
        const StrokesOfPicture strokes{LinesAt(test.dx11), LinesAt(test.dx12), LinesAt(test.dx11Unclipped),
                                       LinesAt(test.dx12Unclipped)};
        EXPECT_EQ(bool(LinesLieAlike(strokes, {})), test.alike) << test.name;
    }
}

TEST(ComparedLines, PassALineThatLiesWithinRoundingOfTheWindowColourOnItsOwnApi) {
    // A line of three pixels on Direct3D 12 alone, moved from the window colour by at most the rounding at none, some
    // or all of its pixels, or on Direct3D 11 alone with those of Direct3D 12 faint.
    struct Case {
        const char* name;
        PixelList dx11;
        PixelList dx12;
        PixelList dx11Faint;
        PixelList dx12Faint;
        bool alike;
    };
    const Case cases[] = {
        {"a line on Direct3D 12 alone", {}, kThreePixelLine, {}, {}, false},
        {"a faint line on Direct3D 12 alone", {}, kThreePixelLine, {}, kThreePixelLine, true},
        {"a line on Direct3D 12 alone, faint at one pixel", {}, kThreePixelLine, {}, {{2, 2}}, false},
        {"a line on Direct3D 11 alone", kThreePixelLine, {}, {}, kThreePixelLine, false},
        {"a faint line on Direct3D 11 alone", kThreePixelLine, {}, kThreePixelLine, {}, true},
    };
    for (const Case& test : cases) {
        StrokesOfPicture strokes{LinesAt(test.dx11), LinesAt(test.dx12), LinesAt(test.dx11), LinesAt(test.dx12)};
        strokes.dx11Faint = LinesAt(test.dx11Faint);
        strokes.dx12Faint = LinesAt(test.dx12Faint);
        EXPECT_EQ(bool(LinesLieAlike(strokes, {})), test.alike) << test.name;
    }
}

/// Pixels as (column, row) and their colours.
using ColoredPixels = std::vector<std::tuple<int, int, uint32_t>>;

constexpr uint32_t kWindow = 0xFF202020;
constexpr uint32_t kRed = 0xFFE02020;
constexpr uint32_t kBlue = 0xFF2020E0;
constexpr uint32_t kContrast = 0xFF000000;
constexpr uint32_t kPurple = 0xFFC040C0;

/// `color` at an opacity of one half over `beneath`.
constexpr uint32_t HalfOver(uint32_t color, uint32_t beneath) {
    uint32_t blend = 0xFF000000;
    for (const int shift : {0, 8, 16})
        blend |= ((((color >> shift) & 0xFF) + ((beneath >> shift) & 0xFF)) / 2) << shift;
    return blend;
}

/// A line along row 3 from column 1 to column 6, in one colour, and a line down column 4 from row 5 to row 7.
ColoredPixels TwoLines(uint32_t along, uint32_t down) {
    ColoredPixels pixels;
    for (int x = 1; x <= 6; ++x)
        pixels.emplace_back(x, 3, along);
    for (int y = 5; y <= 7; ++y)
        pixels.emplace_back(4, y, down);
    return pixels;
}

/// `pixels` with those of `changes` in their colours.
ColoredPixels Changed(ColoredPixels pixels, const ColoredPixels& changes) {
    for (const auto& [x, y, color] : changes) {
        for (auto& [column, row, pixel] : pixels) {
            if (column == x && row == y)
                pixel = color;
        }
    }
    return pixels;
}

/// The lines of `pixels` over the window colour, and where they lie.
std::pair<Picture, Picture> LinesIn(const ColoredPixels& pixels) {
    Picture colors(8, 8, kWindow);
    Picture lines(8, 8, kNoLine);
    for (const auto& [x, y, color] : pixels) {
        colors.At(x, y) = color;
        lines.At(x, y) = kLine;
    }
    return {colors, lines};
}

struct ColoredLinesCase {
    const char* name;
    ColoredPixels dx11;
    ColoredPixels dx12;
    bool alike;
    /// Where translucent lines lie among them, on both APIs, and whether they draw their dashes over a line of the
    /// contrast colour.
    PixelList translucent = {};
    bool overContrast = false;
};

/// The line along the row with the pixels of its columns 1 to 6 at `columns`.
PixelList AlongTheRow(std::initializer_list<int> columns) {
    PixelList pixels;
    for (const int x : columns)
        pixels.emplace_back(x, 3);
    return pixels;
}

TEST(ComparedLines, FailTwoPixelsSideBySideOfAPlainStretchInAnotherColour) {
    const ColoredPixels lines = TwoLines(kRed, kBlue);
    // The line along the row as a pattern draws it in its colour and its contrast colour, a pixel of each in turn, and
    // two of each.
    const ColoredPixels dots = Changed(lines, {{2, 3, kContrast}, {4, 3, kContrast}, {6, 3, kContrast}});
    const ColoredPixels dashes = Changed(lines, {{3, 3, kContrast}, {4, 3, kContrast}});
    const ColoredLinesCase cases[] = {
        {"the same colours", lines, lines, true},
        {"a colour within rounding", lines, Changed(lines, {{3, 3, kRed + 0x0C0C}, {4, 3, kRed - 0x0C0000}}), true},
        {"a line in another colour on Direct3D 12", lines, TwoLines(kBlue, kBlue), false},
        {"the short line in another colour on Direct3D 11", TwoLines(kRed, kRed), lines, false},
        {"a line translucent on one API and opaque on the other", lines, TwoLines(0xFF802020, kBlue), false,
         AlongTheRow({1, 2, 3, 4, 5, 6})},
        // A dash of a translucent purple line over the opaque red line along the row, which is red beneath it on
        // Direct3D 11 and in a pattern's contrast colour on Direct3D 12, as where the dash ends of a pattern beneath
        // lie apart on the two APIs.
        {"a translucent dash over another dash colour",
         Changed(lines, {{3, 3, HalfOver(kPurple, kRed)}, {4, 3, HalfOver(kPurple, kRed)}}),
         Changed(lines, {{3, 3, HalfOver(kPurple, kContrast)}, {4, 3, HalfOver(kPurple, kContrast)}}), true,
         AlongTheRow({3, 4})},
        {"a translucent line alone in another colour", TwoLines(HalfOver(kPurple, kWindow), kBlue),
         TwoLines(HalfOver(kRed, kWindow), kBlue), false, AlongTheRow({1, 2, 3, 4, 5, 6})},
        // Two pixels where its dash is blended once over its contrast colour on Direct3D 11 and twice on Direct3D 12.
        {"a translucent line's dash over its contrast colour", TwoLines(HalfOver(kPurple, kContrast), kBlue),
         Changed(TwoLines(HalfOver(kPurple, kContrast), kBlue),
                 {{3, 3, HalfOver(kPurple, HalfOver(kPurple, kContrast))},
                  {4, 3, HalfOver(kPurple, HalfOver(kPurple, kContrast))}}),
         true, AlongTheRow({1, 2, 3, 4, 5, 6}), true},
        // A line shorter than a pixel, drawn by one rasteriser alone, on the other line.
        {"one pixel of another colour", lines, Changed(lines, {{3, 3, 0xFF20E020}}), true},
        {"two pixels side by side of another colour", lines, Changed(lines, {{3, 3, 0xFF20E020}, {4, 3, 0xFF20E020}}),
         false},
        {"two pixels apart of another colour", lines, Changed(lines, {{2, 3, 0xFF20E020}, {4, 3, 0xFF20E020}}), true},
        // The ends of the dashes a pixel apart on the two APIs.
        {"a pattern's dots a pixel apart", dots,
         Changed(lines, {{1, 3, kContrast}, {3, 3, kContrast}, {5, 3, kContrast}}), true},
        {"a pattern's dashes in another colour", dashes,
         Changed(TwoLines(kBlue, kBlue), {{3, 3, kContrast}, {4, 3, kContrast}}), false},
    };
    for (const ColoredLinesCase& test : cases) {
        const auto [dx11Colors, dx11] = LinesIn(test.dx11);
        const auto [dx12Colors, dx12] = LinesIn(test.dx12);
        const Picture translucent = LinesAt(test.translucent);
        const Picture overContrast = LinesAt(test.overContrast ? test.translucent : PixelList{});
        const StrokesOfPicture strokes{dx11,       dx12,        dx11,        dx12,         dx11Colors,
                                       dx12Colors, translucent, translucent, overContrast, overContrast};
        EXPECT_EQ(bool(LinesColoredAlike(strokes, {})), test.alike) << test.name;
    }
}

/// The calls of `seed` that `keep` lets through, by number; and how many numbers the stream gave.
struct KeptCalls {
    std::vector<int64_t> asked;
    int64_t numbered = 0;
};

KeptCalls PlayKeeping(Host::View& view, uint64_t seed, const std::function<bool(int64_t)>& keep) {
    const PatternPool patterns(Hostility::Ordinary);
    CallStream stream(seed, Hostility::Ordinary, patterns, true);
    KeptCalls kept;
    stream.KeepOnly([&](int64_t call) {
        kept.asked.push_back(call);
        return keep(call);
    });
    stream.Start(view);
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame > 0)
            stream.ChangeView(view);
        stream.DrawPicture(view);
    }
    kept.numbered = stream.Calls();
    return kept;
}

// A narrowed stream names its calls by the numbers of the whole stream, so a long-term section that is left out must
// still number the calls that it holds.
TEST(CallStreams, NumberEveryCallWhicheverAreLeftOut) {
    Host::DriverModule module;
    Host::View view(module, {.width = kOrdinaryWidth, .height = kOrdinaryHeight, .virtualDevice = L"Dx11"});
    view.Get(Options::Enable2DRetainMode)(true);
    // Seed 28 holds four long-term sections in its pictures.
    constexpr uint64_t kSeed = 28;
    const KeptCalls all = PlayKeeping(view, kSeed, [](int64_t) { return true; });
    const KeptCalls none = PlayKeeping(view, kSeed, [](int64_t) { return false; });
    const KeptCalls odd = PlayKeeping(view, kSeed, [](int64_t call) { return call % 2 == 1; });

    ASSERT_GT(all.numbered, 0);
    EXPECT_EQ(none.numbered, all.numbered);
    EXPECT_EQ(odd.numbered, all.numbered);
    // Without the sections' calls, which are asked about only where their section is kept.
    EXPECT_LT(none.asked.size(), all.asked.size());
    EXPECT_TRUE(std::ranges::is_sorted(none.asked));
}

class HostileCalls : public ::testing::TestWithParam<Api> {};
INSTANTIATE_ON_EVERY_API(HostileCalls);

void PlayHostile(const Api& api, bool device3D) {
    const SeedRange seeds = SeedsToPlay(kHostileSeeds);
    ReportFindings(Play({.api = api,
                         .hostility = Hostility::Hostile,
                         .firstSeed = seeds.first,
                         .lastSeed = seeds.last,
                         .frames = kFrames,
                         .device3D = device3D,
                         .shadowsAndLayer = ShadowsAndLayerInStreams(),
                         .nullHandles = NullHandlesInStreams(),
                         .staleHandles = StaleHandlesInStreams(),
                         .folder = WorkFolder(StreamFolderName("hostile", device3D, api))}));
}

TEST_P(HostileCalls, NeitherCrashNorHangAndLeaveTheNextOrdinaryFrameRight) {
    PlayHostile(GetParam(), false);
}

TEST_P(HostileCalls, NeitherCrashNorHangThroughThe3DDeviceAndLeaveItsNextOrdinaryFrameRight) {
    PlayHostile(GetParam(), true);
}

// 2D and 3D views side by side, made, drawn to, nested and deleted by turns, each handed the others' retained handles
// and read-backs, and stale and null ones.
TEST_P(HostileCalls, NeitherCrashNorHangWith2DAnd3DViewsByTurnsAndLeaveEachViewsOrdinaryFrameRight) {
    const SeedRange seeds = SeedsToPlay(kMixedSeeds);
    const PlayerReport report = Play({.api = GetParam(),
                                      .hostility = Hostility::Hostile,
                                      .firstSeed = seeds.first,
                                      .lastSeed = seeds.last,
                                      .frames = kMixedTurns,
                                      .mixedDevices = true,
                                      .shadowsAndLayer = ShadowsAndLayerInStreams(),
                                      .nullHandles = NullHandlesInStreams(),
                                      .staleHandles = StaleHandlesInStreams(),
                                      .folder = WorkFolder(StreamFolderName("hostile.mixed", false, GetParam()))});
    ReportFindings(report);
    EXPECT_EQ(report.seeds, static_cast<int64_t>(seeds.last - seeds.first + 1));
    EXPECT_GT(report.calls, 0);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
