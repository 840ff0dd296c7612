// A seeded stream of valid calls through the 2D device's action table and named options, with resizes and level
// changes between its pictures; and the same stream with edge values in place of some of its numbers.
//
// Each kind of call is one entry of `CallKinds()`: its name, how often it comes, and a function that draws up its
// arguments and makes the call. A new kind of call is one more entry; retained adds and draws by handle are two.
//
//     CallStream stream(seed, Hostility::Ordinary, patterns);
//     stream.Start(view);
//     for (int frame = 0; frame < 4; ++frame) {
//         stream.ChangeView(view);
//         const Picture picture = stream.DrawPicture(view);
//     }
#pragma once

#include <zarvo/line_type.h>
#include <zarvo/rendition.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/view.h"
#include "retained_calls.h"

namespace Brivant::Graphics::Testing {

/// Numbers that are the same on every compiler and library (splitmix64), so that a seed names one stream everywhere.
class StreamRandom {
public:
    explicit StreamRandom(uint64_t seed) : m_state(seed) {}

    uint64_t Next();
    /// In [0, count).
    int Below(int count);
    /// In [low, high].
    int Between(int low, int high);
    /// In [low, high).
    double Real(double low, double high);
    bool OneIn(int n) { return Below(n) == 0; }

    /// One element of an array, a span or a vector.
    template <class Choices>
    decltype(auto) Pick(const Choices& choices) {
        return choices[static_cast<size_t>(Below(static_cast<int>(std::size(choices))))];
    }

private:
    uint64_t m_state;
};

enum class Hostility : uint8_t {
    Ordinary,  ///< Values that a host sends.
    Hostile,   ///< Now and then NaN, an infinity, 1e19, an integer limit, a zero or negative count or size.
};

/// The line-type patterns of one stream, made once for each process: the driver's pattern table keeps a row for every
/// key that it sees and never gives one back, so a process may show it fewer than 256 keys.
class PatternPool {
public:
    explicit PatternPool(Hostility hostility);

    std::span<const ZT_Line_Type_Pattern> Patterns() const { return m_patterns; }

private:
    std::vector<ZT_Line_Type_Pattern> m_patterns;
};

/// The numbers of the calls. An ordinary stream keeps them in the ranges given; a hostile one now and then puts an edge
/// value of the type in their place.
class CallValues {
public:
    CallValues(StreamRandom& random, Hostility hostility) : m_random(random), m_hostility(hostility) {}

    StreamRandom& Random() { return m_random; }
    bool IsHostile() const { return m_hostility == Hostility::Hostile; }
    /// Whether this value is to be an edge value: never in an ordinary stream.
    bool Strike();

    /// A coordinate of type T (int32_t, float or double), or an edge value of that type.
    template <class T>
    T Coordinate(double low, double high);
    /// In [low, high], or an edge value of int32_t.
    int32_t Integer(int32_t low, int32_t high);
    /// In [low, high], or 0 or negative: the length of an array whose count it is.
    int Count(int low, int high);
    /// A real in [low, high], or an edge value of double.
    double Real(double low, double high);
    /// An edge value of T (int32_t, float or double), whatever the stream.
    template <class T>
    T Edge();
    /// 0, a negative count or 1.
    int EdgeCount();
    /// 0xAARRGGBB.
    ZT_RGB32 Color(bool opaque);

private:
    StreamRandom& m_random;
    Hostility m_hostility;
};

class CallStream;
class ShadowScene;
class KeptHostObjects;

/// What a call works with. The rendition is drawn up afresh for every call.
struct CallContext {
    CallStream& stream;
    Host::View& view;
    CallValues& values;
    const PatternPool& patterns;
    ZT_Rendition pen;

    StreamRandom& Random() { return values.Random(); }
    /// Where the clipped spaces' points lie: the window within the pen's clip rectangle.
    ZT_Int_Rectangle ClippedArea() const;
};

struct CallKind {
    const char* name;
    int weight;            ///< How often it comes, against the other entries.
    bool drawsOnBothApis;  ///< False for what one API draws and the other does not, which stays out of comparisons.
    void (*call)(CallContext& context);
    /// Whether it draws lines, which at the Basic level are the APIs' own aliased lines, or line-drawn marker symbols.
    bool strokes = false;
    /// Whether it makes other calls of the stream, as a long-term section or a command bracket does. Such calls do not
    /// nest in a bracket, and are never left out of a picture of the lines alone.
    bool holdsCalls = false;
    /// Whether it changes how later lines are drawn, so that a picture of the lines alone keeps it too.
    bool changesLines = false;
    /// Whether both APIs draw it alike within long-term data. Direct3D 12 draws the 3D device's engine path there
    /// without the per-pixel lists, so translucent 3D geometry blends in the order drawn on it and in the order of
    /// depth on Direct3D 11; a compared stream keeps such kinds out of long-term data.
    bool alikeInLongTermData = true;
};

std::span<const CallKind> CallKinds();

/// The calls that one long-term section holds, by number, and the picture that holds it.
struct LongTermSection {
    int picture;           ///< From 0, in the order of the stream.
    int64_t pictureFirst;  ///< The number of the picture's first call.
    int64_t first;         ///< The section's own call.
    int64_t last;          ///< Its last call, or `first` where it holds none.
    /// The last of its calls that clears its targets, or makes a call that does: -1 where none does.
    int64_t lastClear = -1;
    /// Whether the device's line fading was on as the section began: where the per-pixel lists hold its data, their
    /// resolve then fades every fragment of a pixel but the nearest (`LinesFadeInLongTermData`).
    bool linesFade = false;
    /// The first call whose kept region the section gets back: a region waits for the first section to begin after
    /// the call that keeps it, so those of the calls before the section before this one are that section's.
    int64_t keptFrom = 0;
};

/// Whether the options of `device` switch its line fading on, at one of its levels.
bool LinesFadeInLongTermData(const ZT_Device_Data& device);

/// A call that draws lines with a pen of a complex clip region, and the picture that holds it.
struct ClippedStrokeCall {
    int picture;   ///< From 0, in the order of the stream.
    int64_t call;  ///< Its number; of lines drawn within another call, that call's.
};

/// The calls of one seed: a level and a size, and then pictures.
class CallStream {
public:
    /// `bothApis` keeps out the kinds of call that only one API draws; `callsOptions` adds the named options' calls
    /// and settings to the drawing; `records3D` the 3D device's own records and options; `shadowsAndLayer` the 3D
    /// device's shadow maps and incremental layer; `nullHandles`, in a hostile stream, now and then an empty handle
    /// in place of the 3D geometry, render buffer, light, material or texture that a 3D call hands the device;
    /// `staleHandles`, in a hostile stream, now and then such objects of the host's kept from earlier calls, changed
    /// in place or let go of after the device has drawn them.
    CallStream(uint64_t seed, Hostility hostility, const PatternPool& patterns, bool bothApis, bool callsOptions = true,
               bool records3D = false, bool shadowsAndLayer = false, bool nullHandles = false,
               bool staleHandles = false);

    uint64_t Seed() const { return m_seed; }
    /// The shadow maps that the stream has the device draw; null for a stream without them.
    ShadowScene* Shadows() { return m_shadows.get(); }
    /// The level that the stream last set.
    Host::Level CurrentLevel() const { return m_level; }
    /// Whether its 3D calls now and then hand the device empty handles.
    bool HandsNullHandles() const { return m_nullHandles; }
    /// The host objects that its 3D calls keep and hand the device again; null for a stream that keeps none.
    KeptHostObjects* Kept() { return m_kept.get(); }

    /// The seed's own size and level, with nothing retained, whatever the view had before.
    void Start(Host::View& view);
    /// Between pictures: now and then a new size or level.
    void ChangeView(Host::View& view);
    /// Sets the stream's level again at the end of every `ChangeView`, as a view among several does between its
    /// pictures, since the others may have set another for the process. The level brings its own geometry switches
    /// back, per-pixel transparency among them, so a view's stream played again alone does the same to draw its
    /// pictures under the switches that they were drawn under.
    void SetLevelAfterEachChange() { m_levelAfterChange = true; }
    /// One picture of calls, read back before it is shown. The last call made is in `LastCall()`.
    Host::Picture DrawPicture(Host::View& view);
    /// The same picture in steps, so that the picture of another view can nest within it: `BeginPicture`, then
    /// `DrawPictureCalls` as often as wanted, each making up to `count` of the picture's calls, then `EndPicture`,
    /// which makes those left. The stream's numbers are the same whatever the steps.
    void BeginPicture(Host::View& view);
    void DrawPictureCalls(Host::View& view, int count);
    Host::Picture EndPicture(Host::View& view);
    /// Called with the number of each picture (from 0) just before it begins, after the stream's changes between
    /// pictures: where a stream drawn again must set up what other views did to the process at that point.
    void BeforeEachPicture(std::function<void(Host::View& view, int picture)> setUp) {
        m_beforePicture = std::move(setUp);
    }
    /// How many calls of the picture begun are still to be made.
    int PictureCallsLeft() const { return m_pictureCallsLeft; }

    /// The window colour of the last picture, 0xAARRGGBB.
    uint32_t WindowColor() const { return m_windowColor; }
    const char* LastCall() const { return m_lastCall; }
    int64_t Calls() const { return m_calls; }

    /// `count` calls, each drawn up from a seed of its own taken from `seeds`: a call can be left out without changing
    /// the others. Also for a kind of call that holds others, such as a long-term section.
    void DrawCalls(Host::View& view, StreamRandom& seeds, int count);
    /// One call of a kind that holds none, drawn up within `context`'s numbers: what a command bracket holds.
    void CallOneWithin(CallContext& context);
    /// The numbers that each call made within another (`CallOneWithin`) left to the call that holds it, by the
    /// holding call's number and the call's place in it, as this stream drew them.
    using NumbersAfterCallsWithin = std::map<std::pair<int64_t, int>, StreamRandom>;
    const NumbersAfterCallsWithin& NumbersLeftByCallsWithin() const { return m_numbersAfterWithin; }
    /// Takes up, after each call made within another, the numbers that `drawn`, the same stream drawn with every call,
    /// left there: a call that this stream leaves out within another, as a picture of the lines alone leaves out one
    /// that draws none, draws up none of its numbers, and what the holding call draws after it, such as where the
    /// incremental layer is merged, would not be what the stream drew.
    void TakeUpNumbersAfterCallsWithin(const NumbersAfterCallsWithin& drawn) { m_takenUpWithin = &drawn; }
    /// The retained entries that this stream held after each of its calls that adds, draws by handle or holds
    /// others, by the call's number.
    using EntriesAfterCalls = std::map<int64_t, std::vector<RetainedEntry>>;
    const EntriesAfterCalls& EntriesLeftByCalls() const { return m_entriesAfter; }
    /// Takes up, after each call that this stream leaves out (`KeepOnly`), the retained entries that `drawn`, the same
    /// stream drawn with that call, held after it (`TakeUpRetainedEntries`). A host draws by handle at the line weight
    /// that it last added with: without this, a draw by handle after a left-out one that added the primitive again at
    /// another weight would draw it at the old one, and a picture drawn again without a section's calls would differ
    /// from the whole one where those calls draw nothing.
    void TakeUpEntriesAfterLeftOutCalls(const EntriesAfterCalls& drawn) { m_takenUpEntries = &drawn; }
    /// The number of the call being made and how many calls it has made within it so far.
    std::pair<int64_t, int> CurrentPlace() const { return {m_currentCall, m_callsWithin}; }
    /// Whether `kind` draws lines, as `CallKind::strokes` says, or dots counted as lines (`CountDotsAsLines`).
    bool DrawsStrokes(const CallKind& kind) const;
    /// Whether lines that call `call` draws with `pen` are left out (`KeepOnlyStrokesOf`, `KeepOnlyStrokesOfCall`);
    /// notes the call among `ClippedStrokeCalls` where they are not and the pen has a complex clip region.
    bool LeavesOutStrokes(const ZT_Rendition& pen, int64_t call);

    /// Only the calls whose numbers (from 0, in the order of the stream) pass `keep` are made: for narrowing a finding
    /// down to the calls that make it.
    void KeepOnly(std::function<bool(int64_t call)> keep) { m_keep = std::move(keep); }
    /// Makes only the calls that draw lines, and of the retained primitives drawn immediately only the lines; sections
    /// and retained calls keep their numbers and handles. A picture of these shows where the lines of the whole
    /// stream's picture lie.
    void KeepOnlyStrokes() { m_strokesOnly = true; }
    bool StrokesOnly() const { return m_strokesOnly; }
    /// Counts dots among the lines, and markers without a symbol and the dots of a refused retained add, which are
    /// dots: the 3D device draws a dot as the API's own point, or outside draw order as a line one pixel long, whose
    /// pixel each API's rasteriser chooses by its own rules, as it does for every aliased line. A point in logical
    /// coordinates on a pixel's corner, as the window's logical coordinates put a point of a window of odd height or
    /// width, is a tie for both, and one on the window's edge is drawn by one API and left out by the other.
    void CountDotsAsLines() { m_dotsAreLines = true; }
    bool DotsAreLines() const { return m_dotsAreLines; }
    /// Draws every call without its pen's clip region, and otherwise as it is: where the stream's lines lie before a
    /// region cuts them.
    void LeaveOutClipRegions() { m_withoutClipRegions = true; }
    /// Draws a line pattern of the contrast mode without the line of the contrast colour beneath its dashes, and
    /// otherwise as it is: the host cuts the same dashes in either mode, so this shows where they lie.
    void LeaveOutContrastLines() { m_withoutContrastLines = true; }
    /// Gives every vertex of a call its pen's colour, and otherwise draws it as it is. Where the segments of a line of
    /// many colours are a pixel or two long, the two rasterisers' rules for a segment's end pixel show another
    /// segment's colour at nearly every pixel; with one colour a line's colour can be compared pixel for pixel.
    void LeaveOutVertexColors() { m_withoutVertexColors = true; }
    bool WithoutVertexColors() const { return m_withoutVertexColors; }
    /// Paints each region that a call keeps for `section` in the window colour, with a pixel more on every side, in
    /// place of keeping it: a picture of the calls before the section then shows only what the section does not get
    /// back. A region kept within a section is kept as that section ends, and so is painted just before the next
    /// section of the picture begins. A region kept for an earlier section is kept as played: that section takes it,
    /// and `section` begins from its own cleared targets there, as anywhere else.
    void PaintKeptRegionsOf(const LongTermSection& section) { m_paintsKeptRegionsFrom = section.keptFrom; }
    /// Whether the call being made paints the region that it keeps, as `PaintKeptRegionsOf` asks.
    bool PaintsKeptRegion() const { return m_paintsKeptRegionsFrom && m_currentCall >= *m_paintsKeptRegionsFrom; }
    /// Of a region kept within a section: paints it before the next section of the picture.
    void PaintBeforeNextSection(const ZT_Int_XY& lower, const ZT_Int_XY& upper) {
        m_paintsBeforeNextSection.emplace_back(lower, upper);
    }
    /// Paints the regions kept within the sections before, as a section is about to begin.
    void PaintRegionsKeptForNextSection(Host::View& view);
    /// Paints the whole window in its colour just before call `call` is made, if it is: the picture then shows only
    /// what that call and those after it draw, each drawn with the state that the calls before it left.
    void PaintWindowBefore(int64_t call) { m_paintWindowBefore = call; }
    /// The long-term sections that the stream's calls have opened, in order; not the one of kept content that begins a
    /// picture, which comes before every call of it.
    const std::vector<LongTermSection>& LongTermSections() const { return m_sections; }
    /// The calls so far that drew lines with a pen of a complex clip region, each once, in the order made.
    const std::vector<ClippedStrokeCall>& ClippedStrokeCalls() const { return m_clippedStrokes; }
    /// Of the calls that draw lines, makes only those of call `call` (`ClippedStrokeCall::call`), and the others
    /// as ever.
    void KeepOnlyStrokesOfCall(int64_t call) { m_onlyStrokesOf = call; }
    /// Of the calls that draw lines, makes only those whose pens pass `keep`, and draws a refused add only where its
    /// pen passes. Retained calls are made as they are, so that the stream keeps the same handles: what the driver
    /// draws of what it keeps shows whatever the pen. A picture of these shows where such lines lie, such as the
    /// translucent ones, over whatever their pixels show in the whole picture of the lines.
    void KeepOnlyStrokesOf(std::function<bool(const ZT_Rendition& pen)> keep) { m_keepPen = std::move(keep); }
    bool LeavesOutStrokesOf(const ZT_Rendition& pen) const { return m_keepPen && !m_keepPen(pen); }
    /// Leaves out of long-term data the strips that the 3D device draws there through the 2D pipeline's textured path,
    /// and makes every other call as it is. Direct3D 12 draws nothing of such a strip that the path refuses, where
    /// Direct3D 11 draws it on the engine path: the picture without them is what both must then agree on.
    void LeaveOutTexturedStripsInLongTermData() { m_withoutTexturedStrips = true; }
    /// A strip for that path is about to be drawn in long-term data: noted for its picture, and answers whether it is
    /// left out.
    bool MeetTexturedStrip() {
        m_picturesWithTexturedStrips.insert(m_pictures);
        return m_withoutTexturedStrips;
    }
    /// The pictures, from 0, whose long-term data held such strips.
    const std::set<int>& PicturesWithTexturedStrips() const { return m_picturesWithTexturedStrips; }
    /// Draws every call in long-term data with a pen of one translucent colour (`LayerColorOver` the window colour),
    /// without texture, glow, face pattern, line pattern or vertex colours, and otherwise as it is. Drawn straight onto
    /// the picture, as Direct3D 12 draws the engine path there, each layer that a pixel gets halves its distance from
    /// the layer colour: how many fragments of long-term data lie on each pixel (`MarkWhereTheListsKeepTooFew`).
    void DrawLayersInLongTermData() { m_drawsLayers = true; }
    /// Whether the call being drawn up is drawn so.
    bool DrawsLayerHere() const { return m_drawsLayers && m_inLongTermData; }
    /// Names each call on the standard output as it is made, and each that a call makes within it.
    void Trace(bool on) { m_trace = on; }
    /// The same, each call named after `name`, as one stream of several names its view.
    void Trace(bool on, std::string name) {
        m_trace = on;
        m_traceName = std::move(name);
    }
    bool InLongTermData() const { return m_inLongTermData; }
    void SetInLongTermData(bool inside) { m_inLongTermData = inside; }
    /// The call being made clears the targets of long-term data ("BeginCopyQuibLongTermImage", "ClearQuibTargets"):
    /// noted for the section that holds it, if one does. Outside a section it clears what the regions kept so far
    /// copied into those targets, so the next section gets none of them back.
    void NoteTargetsCleared() {
        if (m_inLongTermData)
            m_sectionClear = m_calls - 1;
        else
            m_keptFrom = m_calls;
    }
    /// What the stream has added and still holds a handle of, across its pictures.
    std::vector<RetainedEntry>& RetainedEntries() { return m_retained; }
    /// Draws by handle that the driver took: without them the stream says nothing of retained content kept between
    /// pictures.
    void CountDrawByHandle() { ++m_drawsByHandle; }
    int64_t DrawsByHandle() const { return m_drawsByHandle; }
    /// The driver answered that the screen must be drawn again: its long-term transparency ran out of room, and it
    /// draws that with its fallback from then on, so that an ordinary frame no longer looks as it did before.
    void NoteRedrawNeeded() { m_redrawNeeded = true; }
    bool RedrawNeeded() const { return m_redrawNeeded; }
    /// The call being made keeps a region of the window, or copies the long-term image, for the next long-term
    /// section ("CopyQuibBackBufferImage", "BeginCopyQuibLongTermImage"): the driver begins that section without
    /// clearing its targets, in whichever picture it comes, so that it starts from what they hold.
    void NoteKeptForNextSection() { m_keptForNextSection = true; }
    /// A long-term section begins, and takes what was kept for it; what its own calls keep waits for the next one.
    void NoteSectionBegun() {
        m_keptForNextSection = false;
        m_sectionKeptFrom = std::exchange(m_keptFrom, m_calls);
    }
    /// Whether what was so kept still waits for its section, which the stream's calls have not begun since.
    bool KeepsForNextSection() const { return m_keptForNextSection; }

private:
    ZT_Rendition DrawUpPen(Host::View& view, CallValues& values);
    /// As a host that keeps content begins a picture: a long-term section that draws by handle what the stream holds.
    void RedrawKeptContent(Host::View& view);

    uint64_t m_seed;
    Hostility m_hostility;
    StreamRandom m_random;  ///< Sizes, levels, window colours and the seeds of the calls.
    const PatternPool& m_patterns;
    std::vector<const CallKind*> m_kinds;          ///< Each as many times as its weight.
    std::vector<const CallKind*> m_longTermKinds;  ///< The same within long-term data.
    Host::Level m_level = Host::Level::Basic;
    const char* m_lastCall = "";
    int64_t m_calls = 0;
    bool m_inLongTermData = false;
    std::vector<RetainedEntry> m_retained;
    int64_t m_drawsByHandle = 0;
    bool m_redrawNeeded = false;
    bool m_keptForNextSection = false;
    std::function<bool(int64_t)> m_keep;
    bool m_trace = false;
    std::string m_traceName;
    bool m_strokesOnly = false;
    bool m_dotsAreLines = false;
    std::optional<int64_t> m_onlyStrokesOf;
    /// The number of the call being made, of the stream's own calls.
    int64_t m_currentCall = -1;
    /// How many calls the call being made has made within it so far.
    int m_callsWithin = 0;
    NumbersAfterCallsWithin m_numbersAfterWithin;
    const NumbersAfterCallsWithin* m_takenUpWithin = nullptr;
    EntriesAfterCalls m_entriesAfter;
    const EntriesAfterCalls* m_takenUpEntries = nullptr;
    std::vector<ClippedStrokeCall> m_clippedStrokes;
    bool m_withoutClipRegions = false;
    bool m_withoutContrastLines = false;
    bool m_withoutVertexColors = false;
    std::optional<int64_t> m_paintsKeptRegionsFrom;
    /// The first call whose kept region waits for the next section to begin, and that of the section begun last.
    int64_t m_keptFrom = 0;
    int64_t m_sectionKeptFrom = 0;
    std::vector<std::pair<ZT_Int_XY, ZT_Int_XY>> m_paintsBeforeNextSection;
    bool m_withoutTexturedStrips = false;
    bool m_drawsLayers = false;
    std::set<int> m_picturesWithTexturedStrips;
    std::vector<LongTermSection> m_sections;
    int64_t m_sectionClear = -1;  ///< Of the open section: its `LongTermSection::lastClear`.
    int m_pictures = 0;
    std::function<void(Host::View&, int)> m_beforePicture;
    int64_t m_pictureFirst = 0;
    int m_pictureCallsLeft = 0;
    int64_t m_paintWindowBefore = -1;
    std::function<bool(const ZT_Rendition&)> m_keepPen;
    bool m_callsOptions = true;
    bool m_levelAfterChange = false;
    uint32_t m_windowColor = 0;
    std::shared_ptr<ShadowScene> m_shadows;
    bool m_nullHandles = false;
    std::shared_ptr<KeptHostObjects> m_kept;
};

/// Whether a line or arc of `pen` is one that the stream leaves out as textured strips in long-term data
/// (`CallStream::LeaveOutTexturedStripsInLongTermData`). The 3D device hands a wide line or arc with faces that are not
/// solid to the host, which draws it as strips of the line's pen, a rectangle a piece: each of them is a strip for the
/// 2D pipeline's textured path where a plain strip of that pen is. Called once its points are drawn up.
bool LeftOutAsHostStrips(CallContext& context, const ZT_Rendition& pen);

/// The colour of `CallStream::DrawLayersInLongTermData`'s layers over a window of `windowColor` (0xAARRGGBB): black
/// or white at an opacity of one half, whichever lies further from the window colour in one channel at least.
uint32_t LayerColorOver(uint32_t windowColor);

/// Whether the view's device is the 3D one, which offers its frame's pixels through an option of its own.
bool IsDevice3D(const Host::View& view);
/// Ends the view's picture and answers what it shows, on the 2D device or the 3D one. `between`, if given, is called
/// between the end and the read-back on the 3D device, and between the read-back and the end on the 2D one.
Host::Picture EndAndRead(Host::View& view, const std::function<void()>& between = {});

/// The size and level at which the ordinary frame is drawn.
inline constexpr int kOrdinaryWidth = 64;
inline constexpr int kOrdinaryHeight = 48;

/// Paints the host's pixels between two corners, both included, in the window colour `color`, and no others, as the
/// driver keeps a region between them for the next long-term section. Exact on the 3D device's engine path outside
/// draw order, the 3D streams' path for it, at a backing scale of 1 or 2, and on the 2D pipeline at 1. The engine path
/// puts the centre of the host's pixel (x, y) at the point (x + 0.5, y - 0.5), the 2D pipeline at (x, y): a strip with
/// its edges on whole coordinates takes in pixels beside the region by the rasterisers' tie rules, and a region painted
/// larger than the driver keeps it leaves pixels out of the pictures of what sections do not get back.
void PaintInWindowColor(Host::View& view, uint32_t color, const ZT_Int_XY& lower, const ZT_Int_XY& upper);

/// A fixed picture of ordinary drawing calls at the view's level, with patterns of its own and none of the named
/// options, and on the 3D device its 3D records too: what a hostile stream must leave drawable.
Host::Picture DrawOrdinaryFrame(Host::View& view, const PatternPool& patterns);

}  // namespace Brivant::Graphics::Testing
