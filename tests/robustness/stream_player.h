// Plays call streams in processes of their own: the renderer set and the draw thread belong to the process, so each
// API needs one, and a crash or a hang costs the player and not the test that watches it.
//
//     const PlayerReport report = Play({.api = kDx11, .hostility = Hostility::Hostile, .firstSeed = 1, .lastSeed = 8,
//                                       .frames = 4, .folder = folder});
//     for (const std::string& finding : report.findings) ADD_FAILURE() << finding;
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "call_stream.h"
#include "support/api.h"

namespace Brivant::Graphics::Testing {

struct PlayerJob {
    Api api = kDx11;
    Hostility hostility = Hostility::Ordinary;
    uint64_t firstSeed = 1;
    uint64_t lastSeed = 1;
    int frames = 4;  ///< Pictures for each seed.
    /// The 3D device in place of the 2D one: the same 2D records, options and retained content through `ZD_Device`.
    bool device3D = false;
    /// 2D and 3D views side by side in place of one view, made, drawn to, nested and deleted by turns
    /// (`MixedStream`); `frames` is then the turns of each seed. An ordinary one writes each picture as it is drawn
    /// (`ReadMixedViews`), and none of the pictures of lines.
    bool mixedDevices = false;
    /// On a 3D device, alone or beside 2D views, its shadow maps and incremental layer in the stream
    /// (`ShadowAndLayerCallKinds`, and the maps' passes between pictures). Off, a seed plays as it did before the
    /// streams had them.
    bool shadowsAndLayer = false;
    /// Of a hostile stream through a 3D device, alone or beside 2D views, empty handles now and then in place of the
    /// geometry, render buffers, lights and textures of its 3D calls. Off, a seed plays as it did before the streams
    /// had them.
    bool nullHandles = false;
    /// The same, host objects kept from call to call and handed again, changed in place or let go of after being drawn
    /// (`CallStream`). Off, a seed plays as it did before the streams had them.
    bool staleHandles = false;
    /// Of an ordinary stream through a 3D device, alone or beside 2D views, the 3D device's own records and options
    /// too, as a hostile stream always has them; the kinds that the two APIs do not draw alike in long-term data stay
    /// out of its long-term sections. Off, a seed plays as it did before the compared streams had them.
    bool records3D = false;
    /// Where the player writes: the pictures of an ordinary stream, its progress, its findings and its totals.
    std::filesystem::path folder;
    /// The calls of each seed to play, as BRIVVX_STREAM_CALLS gives them ("FIRST-LAST,NUMBER,..."); empty plays
    /// those that BRIVVX_STREAM_CALLS names, or all. Of the mixed stream, the turns to play (`KeepsTurn`).
    std::string calls;
    /// Of the mixed stream, the calls that each view makes, as BRIVVX_STREAM_VIEW_CALLS gives them
    /// ("VIEW:FIRST-LAST,NUMBER,.../VIEW:..."; the views numbered from 1 as each seed makes them); empty plays those
    /// that BRIVVX_STREAM_VIEW_CALLS names, or all.
    std::string viewCalls;
};

struct PlayerReport {
    /// One line for each fault found, naming its seed: a crash, a hang, a refused establish, a wrong picture.
    std::vector<std::string> findings;
    int64_t seeds = 0;
    int64_t frames = 0;
    int64_t calls = 0;
    int64_t drawsByHandle = 0;  ///< Draws by handle that the driver took.
};

/// Plays the seeds of `job` in player processes. A player that crashes or stops making progress is a finding of its
/// seed, and a new one takes up the seeds after it.
PlayerReport Play(const PlayerJob& job);

/// The seeds that the tests play: `first` to `last`, unless BRIVVX_STREAM_SEEDS says "FIRST-LAST" (a long campaign) or
/// "SEED"; anything else in it throws.
struct SeedRange {
    uint64_t first;
    uint64_t last;
};
SeedRange SeedsToPlay(SeedRange ordinary);

/// Whether the streams of new seeds have the 3D device draw its shadow maps and into its incremental layer: yes, unless
/// BRIVVX_STREAM_SHADOWS_AND_LAYER is 0, which plays seeds as they were before the streams had them.
bool ShadowsAndLayerInStreams();
/// Whether the hostile streams of new seeds hand the 3D device empty handles: yes, unless
/// BRIVVX_STREAM_NULL_HANDLES is 0, which plays seeds as they were before the streams had them.
bool NullHandlesInStreams();
/// Whether they also hand it stale handles: yes, unless BRIVVX_STREAM_STALE_HANDLES is 0, likewise.
bool StaleHandlesInStreams();
/// Whether the compared streams of new seeds play the 3D device's own records: yes, unless
/// BRIVVX_STREAM_COMPARED_3D_RECORDS is 0, likewise.
bool Compared3DRecordsInStreams();

struct PlayedPicture {
    Host::Picture picture;
    Host::Level level = Host::Level::Basic;
};

/// What an ordinary player writes for each of a seed's frames: the frame as drawn, and for a frame drawn at the Basic
/// level, pictures of its lines alone.
enum class PlayedKind : uint8_t {
    /// The frame as drawn, and the level it was drawn at.
    Picture,
    /// Where the frame's lines lie: the pixels that the same frame with only the calls that draw lines
    /// (`CallStream::KeepOnlyStrokes`) changes from its window colour are `kLine`, the others `kNoLine`.
    Strokes,
    /// The same lines drawn without their clip regions (`CallStream::LeaveOutClipRegions`): where the rasteriser puts
    /// them before a region cuts them.
    UnclippedStrokes,
    /// The same lines without their clip regions, each call alone of those whose pen has a complex clip region
    /// (`CallStream::ClippedStrokeCalls`): in each pixel, a bit for each such call whose line lies there, the
    /// picture's such calls counted from bit 0 in the order made (`MarkWhereCallShows`).
    UnclippedStrokesByCall,
    /// Of the same lines with their clip regions, where those of translucent pens lie
    /// (`CallStream::KeepOnlyStrokesOf`),
    /// as `kLine` and `kNoLine`.
    TranslucentStrokes,
    /// Where those lie whose pens are translucent and have a line pattern in the contrast mode, which draws the whole
    /// line in the contrast colour and the dashes over it.
    TranslucentOverContrastStrokes,
    /// The same lines with their clip regions, each in one colour (`CallStream::LeaveOutVertexColors`), as they are
    /// drawn over the window colour.
    StrokeColors,
    /// Where the same lines lie without their clip regions and without the lines of the contrast colour beneath the
    /// dashes of their patterns (`CallStream::LeaveOutContrastLines`): where the dashes lie, which a line of the
    /// contrast
    /// colour beneath them hides from the pictures of where lines lie.
    UnclippedDashes,
    /// On the 3D device, where what the same picture drew before a long-term section, and the section does not get
    /// back from a kept region, shows through the section's long-term data on this API: in each pixel, a bit for each
    /// section through which it shows, the picture's sections counted from bit 0 in the order made
    /// (`MarkWhereEarlierDrawingShows`), from its picture drawn again up to the section's end
    /// with the kept regions painted (`CallStream::PaintKeptRegions`), as it is and with the window painted just
    /// before the section (`CallStream::PaintWindowBefore`).
    UnderLongTermData,
    /// The same of the picture's lines alone (`CallStream::KeepOnlyStrokes`): where a line drawn before a section
    /// shows through the section's translucent lines.
    LinesUnderLongTermData,
    /// On the 3D device, where what a long-term section drew before a clear of its targets within it shows in the
    /// picture on this API, as `kLine` and `kNoLine` (`MarkWhereClearedDataShows`).
    ClearedInLongTermData,
    /// The same of the picture's lines alone (`CallStream::KeepOnlyStrokes`).
    ClearedLinesInLongTermData,
    /// On the 3D device, the same for each of those calls alone: in each pixel, a bit for each call whose data shows
    /// there (`MarkWhereCallShows`), the picture's calls before clears counted from bit 0 in the order made.
    ClearedByCallInLongTermData,
    /// On the 3D device, of a picture whose long-term data holds strips for the 2D pipeline's textured path, the
    /// picture drawn again without them (`CallStream::LeaveOutTexturedStripsInLongTermData`).
    WithoutTexturedStrips,
    /// Of the same picture, where its lines lie without them (`Strokes` of that picture), and the same without clip
    /// regions (`UnclippedStrokes`): a wide line that the host draws as such strips is among the lines.
    StrokesWithoutTexturedStrips,
    UnclippedStrokesWithoutTexturedStrips,
    /// On the 3D device, drawn by the Direct3D 12 player alone, where more long-term data lies on a pixel than the
    /// per-pixel lists keep, as `kLine` and `kNoLine` (`MarkWhereTheListsKeepTooFew`): each section's picture drawn
    /// again up to the section's end with the window painted just before it, its calls in layers
    /// (`CallStream::DrawLayersInLongTermData`). Empty marks on Direct3D 11.
    CrowdedInLongTermData,
    /// Of the pixels of `Strokes`, those that the lines move from the window colour by no more than
    /// `kFaintLineDistance` in any channel, as `kLine` and `kNoLine`: a line so translucent there that one API's blend
    /// can leave the window as it was where the other's moves it by a level.
    FaintStrokes,
};
inline constexpr uint32_t kLine = 0xFFFFFFFF;
inline constexpr uint32_t kNoLine = 0xFF000000;
/// The rounding between the two APIs that the comparison allows in a channel, as the most that a faint line pixel
/// (`PlayedKind::FaintStrokes`) lies from the window colour.
inline constexpr int kFaintLineDistance = 16;

/// Of an ordinary mixed stream (`PlayerJob::mixedDevices`), whose pictures are numbered in the order that its views
/// drew them: the file that names the view of each, one line "KIND VIEW PICTURE" ("2d 1 0": 2D view 1's first
/// picture) for each, and what it says.
std::filesystem::path MixedViewsPath(const std::filesystem::path& folder, uint64_t seed);
struct MixedPicture {
    bool device3D = false;
    uint64_t view = 0;  ///< From 1, in the order that the seed made its views.
    int picture = 0;    ///< Of the view's own, from 0.
};
std::vector<MixedPicture> ReadMixedViews(const std::filesystem::path& folder, uint64_t seed);

/// Sets the bit of the `index`th long-term section of a picture in the pixels of `marked` where the section draws, and
/// what its picture drew before it shows through: `alone` is the picture up to the section's end with the window
/// painted in `windowColor` just before the section, `over` the same without that paint. Where they differ the
/// section's data lies over the earlier drawing and lets it through, as the engine path's translucent long-term data
/// does on Direct3D 12; where it replaces what lies beneath, as the per-pixel lists' resolve does, or draws nothing,
/// they agree. Each section has a bit of its own, since what one section hides on one API alone a later one can show
/// on both: the earlier drawing that the later one lets through is then each API's own. A picture of more than 32
/// sections shares each bit between sections 32 apart, which then count as one.
void MarkWhereEarlierDrawingShows(const Host::Picture& over, const Host::Picture& alone, uint32_t windowColor,
                                  int index, Host::Picture& marked);

/// The most fragments that the per-pixel lists' resolve keeps at a pixel: it approximates those beyond them by the
/// farthest kept one, with the mean opacity of all.
inline constexpr int kFragmentsKept = 4;
/// Marks as `kLine` in `marked` the pixels of `layers`, a section's layers (`CallStream::DrawLayersInLongTermData`)
/// over the window colour `windowColor`, where more than `fragmentsKept` layers lie: `kFragmentsKept`, or 1 where the
/// lines fade (`LongTermSection::linesFade`), since the resolve then fades every fragment but the nearest.
void MarkWhereTheListsKeepTooFew(const Host::Picture& layers, uint32_t windowColor, Host::Picture& marked,
                                 int fragmentsKept = kFragmentsKept);

/// Marks as `kLine` in `marked` the pixels where what a long-term section drew before a clear of its targets within
/// it shows in the picture: `over` is the picture, `without` the same without the section's calls before its last
/// clear. The per-pixel lists' targets lose what they held of those calls at the
/// clear, and show the rest; drawn straight onto the picture, all of it stays.
void MarkWhereClearedDataShows(const Host::Picture& over, const Host::Picture& without, Host::Picture& marked);

/// Sets the bit of the `index`th call of a picture that a section made before a clear of its targets in the pixels of
/// `marked` where that call's data shows: `over` is the picture, `without` the same without that call alone. A picture
/// of more than 32 such calls shares each bit between calls 32 apart, which then count as one.
void MarkWhereCallShows(const Host::Picture& over, const Host::Picture& without, int index, Host::Picture& marked);
/// Of two pictures of marks by bit, those of `dx12` and `dx11` (`MarkWhereCallShows`, `MarkWhereEarlierDrawingShows`),
/// the pixels where a call's or a section's mark is set on Direct3D 12 and not on Direct3D 11, as `kLine` and
/// `kNoLine`.
Host::Picture OnlyMarkedOnDirect3D12(const Host::Picture& dx12, const Host::Picture& dx11);

/// The file of a seed's frame.
std::filesystem::path PlayedPicturePath(const std::filesystem::path& folder, uint64_t seed, int frame,
                                        PlayedKind kind = PlayedKind::Picture);
/// What a player wrote there; an empty picture where it wrote nothing (the pictures of lines of a frame at another
/// level than Basic).
PlayedPicture ReadPlayedPicture(const std::filesystem::path& folder, uint64_t seed, int frame,
                                PlayedKind kind = PlayedKind::Picture);

}  // namespace Brivant::Graphics::Testing
