// A seeded stream over several views of one process, 2D devices and 3D ones side by side on one API: by turns it
// makes a view, draws a picture on one, nests another view's picture within one, and deletes one. Each view draws a
// call stream of its own (`CallStream`), with its own resizes and level changes between its pictures; the level, like
// every process-wide switch, then holds for the views that establish after it.
//
// A hostile one also hands each device what another one gave, as a host that mixes up its views would: retained
// handles and read-back images of a live view and of a deleted one, and null ones. Now and then it loses the device
// of the whole process at one of a turn's calls, and gives it back when the turn ends (`DeviceLostInTurn`). A driver
// that has lost its device draws nothing more in that process, so such a turn ends its seed, and the module loaded
// afresh must draw as before.
//
//     MixedStream stream(seed, Hostility::Hostile, patterns, module, L"Dx12");
//     for (int turn = 0; turn < 12; ++turn)
//         stream.PlayTurn();
//     for (MixedView& view : stream.Views())
//         CheckOrdinaryFrame(*view.view, view.stream->CurrentLevel());
#pragma once

#include <zarvo/image.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "call_stream.h"
#include "host/driver_module.h"
#include "host/view.h"

namespace Brivant::Graphics::Testing {

/// The turns of each seed that the tests play.
inline constexpr int kMixedTurns = 12;

/// The seed of the call stream of the view numbered `view` (from 1) of the mixed stream of `seed`: each view's calls
/// stay the same whatever turns the others take.
uint64_t MixedViewSeed(uint64_t seed, uint64_t view);

/// A picture within which another view's picture nests is drawn after that view set the process's level and
/// established: under the other view's level, whatever its own. The kind of view that set it, and that level.
struct NestedLevel {
    bool device3D = false;
    Host::Level level = Host::Level::Basic;
};

/// One view of a mixed stream and the calls that it draws.
struct MixedView {
    uint64_t number = 0;  ///< From 1, in the order that the seed made its views.
    bool device3D = false;
    std::unique_ptr<Host::View> view;
    std::unique_ptr<CallStream> stream;
    int pictures = 0;
    /// Whether the view's retained content was gone as its last picture began, though its stream still held handles:
    /// a switch of the whole process that any view set, such as a lowered retained-mode level, clears that of every
    /// driver, and the host then draws and adds again what it had retained.
    bool retainedContentLost = false;
    /// Whether the process's retained mode was switched off as its last picture began, by this view or another.
    bool retainModeOff = false;
};

class MixedStream {
public:
    /// `virtualDevice` is the API of every view ("Dx11" or "Dx12"); with `nullHandles` a hostile stream's 3D views
    /// now and then hand their device empty handles, and with `staleHandles` stale ones (`CallStream`). A hostile
    /// stream's 3D views play the 3D device's own records, and with `records3D` an ordinary one's do too. With
    /// `shadowsAndLayer` the 3D views also draw shadow maps and into the incremental layer, as the 3D device's own
    /// stream does, beside the other views and across their deletions and lost devices.
    MixedStream(uint64_t seed, Hostility hostility, const PatternPool& patterns, const Host::DriverModule& module,
                std::wstring virtualDevice, bool nullHandles = false, bool staleHandles = false, bool records3D = false,
                bool shadowsAndLayer = false);
    ~MixedStream();
    MixedStream(const MixedStream&) = delete;
    MixedStream& operator=(const MixedStream&) = delete;

    /// One turn: a view made, a picture drawn, a picture nested within another, or a view deleted. Each seed begins
    /// with a view of each kind. Each turn draws up its numbers from a seed of its own, so that a turn can be left out
    /// (`made` false) without changing the others: for narrowing a finding down to the turns that make it.
    void PlayTurn(bool made = true);

    /// The views alive, in the order made.
    std::vector<MixedView>& Views() { return m_views; }
    /// Pictures, calls and draws by handle of every view, deleted ones too.
    int64_t Pictures() const;
    int64_t Calls() const;
    int64_t DrawsByHandle() const;
    /// Whether the driver answered a view that the screen must be drawn again (`CallStream::RedrawNeeded`).
    bool RedrawNeeded() const;
    /// The last turn and the call that it made last.
    std::string LastCall() const;

    /// Of the view numbered `view`, only the calls whose numbers pass `keep` are made (`CallStream::KeepOnly`).
    void KeepOnlyCallsOf(uint64_t view, std::function<bool(int64_t call)> keep) { m_keepCalls[view] = std::move(keep); }

    /// Names each turn and each call on the standard output as it is made.
    void Trace(bool on) { m_trace = on; }

    /// Called with each picture as it has been read back, and the view that drew it: what a compared stream keeps.
    void OnPicture(std::function<void(const MixedView& view, const Host::Picture& picture)> sink) {
        m_onPicture = std::move(sink);
    }
    /// While the sink of `OnPicture` is called: the level that the picture was drawn under, where a nested view set
    /// one other than the picture's own.
    const std::optional<NestedLevel>& DrawnUnder() const { return m_drawnUnder; }

    /// Whether the last turn lost the device, at a point of one of its pictures; the turn went on to its end. The
    /// point is drawn up apart from the turn's own numbers, so that a turn makes the same calls whether it loses the
    /// device or not.
    bool DeviceLostInTurn() const { return m_lostInTurn; }

private:
    bool IsHostile() const { return m_hostility == Hostility::Hostile; }
    void MakeView(bool device3D);
    void DeleteView(size_t index);
    void PlayTurnOf(bool made);
    void DrawOn(size_t index);
    /// Makes `count` of the calls of `view`'s picture, or ends it with those left; the device is lost just before the
    /// turn's call `m_lossAt`, if a picture of the turn reaches it.
    void DrawPictureCalls(MixedView& view, int count);
    void EndPicture(MixedView& view);
    void LoseDevice();
    /// `outer`'s picture with the whole picture of `inner` begun and ended within it.
    void Nest(size_t outer, size_t inner);
    /// A picture of `index` that draws what other views gave, amid its own calls.
    void DrawForeign(size_t index);
    /// Between two pictures of a view: what its stream changes, and the level that the view last drew at, which the
    /// other views may have changed for the process.
    void PrepareView(MixedView& view);
    /// Begins a picture of `view`, noting first whether its retained content is gone
    /// (`MixedView::retainedContentLost`).
    void BeginPicture(MixedView& view);
    /// Now and then keeps a read-back of the view's picture, on the GPU or in memory, for other views to draw.
    void KeepReadBack(MixedView& view);
    /// Names the turn, and the views that it draws on by their numbers.
    void Note(std::string turn);

    uint64_t m_seed;
    Hostility m_hostility;
    StreamRandom m_turnSeeds;
    StreamRandom m_random;  ///< The numbers of the turn being played.
    /// The call of the turn's pictures before which the device is lost; -1 where it is not.
    int m_lossAt = -1;
    int m_turnCalls = 0;
    bool m_lostInTurn = false;
    const PatternPool& m_patterns;
    const Host::DriverModule& m_module;
    std::wstring m_virtualDevice;
    bool m_nullHandles = false;
    bool m_keepsHostObjects = false;
    bool m_records3D = false;
    bool m_shadowsAndLayer = false;
    std::vector<MixedView> m_views;
    std::optional<NestedLevel> m_drawnUnder;
    uint64_t m_made = 0;
    /// The totals of deleted views.
    int64_t m_deletedPictures = 0;
    int64_t m_deletedCalls = 0;
    int64_t m_deletedDrawsByHandle = 0;
    bool m_deletedRedrawNeeded = false;
    /// What deleted views gave: their retained handles and read-back images, stale now.
    std::vector<RMHandle> m_staleHandles;
    /// Read-backs of every view, live or deleted.
    std::vector<ZT_Shared_Image> m_images;
    std::string m_lastTurn;
    bool m_trace = false;
    std::map<uint64_t, std::function<bool(int64_t)>> m_keepCalls;
    std::function<void(const MixedView&, const Host::Picture&)> m_onPicture;
};

}  // namespace Brivant::Graphics::Testing
