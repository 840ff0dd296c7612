// A device lost at every point of a seeded frame, on the 2D device and the 3D one: the driver neither crashes nor hangs
// while the frame goes on without it, and the module loaded afresh draws the ordinary frame as before.
//
// Each point loads the module, so a long run names its own seed, for example
//
//     BRIVVX_STREAM_SEEDS=2-40 ./dev test -L robustness -R DeviceLoss
//
// Within a frame the device is lost before the picture begins, before each call, after the last call, and between the
// picture's end and its read-back. Each point costs two module loads, about a second alone and up to four times that
// beside a full run, so a frame's points are shared out among three tests, each of which first plays the frame whole
// for its count of calls and its reference picture: one test of all the points of a frame ran past its time under load.
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "call_stream.h"
#include "driver/host_interface.h"
#include "host/driver_module.h"
#include "host/view.h"
#include "stream_player.h"
#include "support/api.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Level;
using Host::Picture;
namespace Diagnostics = QRN::Diagnostics;

/// A frame of a seed's stream, played after the frames before it.
struct LossFrame {
    uint64_t seed;
    int frame;
};

/// The frame of seed `played.seed`, or the same frame of each seed of BRIVVX_STREAM_SEEDS.
std::vector<LossFrame> FramesToPlay(LossFrame played) {
    if (!std::getenv("BRIVVX_STREAM_SEEDS"))
        return {played};
    std::vector<LossFrame> frames;
    const SeedRange seeds = SeedsToPlay({played.seed, played.seed});
    for (uint64_t seed = seeds.first; seed <= seeds.last; ++seed)
        frames.push_back({seed, played.frame});
    return frames;
}

/// A module and a view of its own, as the stream's host opens one.
struct OpenView {
    Host::DriverModule module;
    std::optional<Host::View> view;

    OpenView(const Api& api, bool device3D) {
        const std::string_view name = api.name;
        view.emplace(module, Host::ViewSettings{.width = kOrdinaryWidth,
                                                .height = kOrdinaryHeight,
                                                .virtualDevice = std::wstring(name.begin(), name.end()),
                                                .device3D = device3D});
        view->Get(Options::Enable2DRetainMode)(true);
    }
    ~OpenView() {
        // The view goes before the module.
        view.reset();
    }
};

/// The ordinary frame at `level`, drawn twice: the first picture at a new level has been seen to lack primitives.
Picture OrdinaryFrameAt(Host::View& view, Level level) {
    const PatternPool patterns(Hostility::Ordinary);
    view.Resize(kOrdinaryWidth, kOrdinaryHeight);
    view.SetLevel(level);
    DrawOrdinaryFrame(view, patterns);
    return DrawOrdinaryFrame(view, patterns);
}

/// Where in the frame played the device is lost: before its picture begins, before one of its calls, after the last
/// call as the picture is about to end, or between the picture's end and its read-back (on the 2D device, which is
/// read before its picture ends, between the read-back and the end).
struct LossPoint {
    enum class Kind : uint8_t { None, BeforeBegin, BeforeCall, AfterLastCall, BeforeReadBack } kind = Kind::None;
    int64_t call = 0;  ///< Of `BeforeCall`: the number of the call in the frame, from 0.
};

/// Plays `played` with the device lost at `loss`, and answers how many calls its last frame made.
int64_t PlayFrameLosingTheDevice(Host::View& view, LossFrame played, LossPoint loss, Level& level) {
    using Kind = LossPoint::Kind;
    const auto lose = [] { Diagnostics::SetFaults({.deviceLost = true}); };
    const PatternPool patterns(Hostility::Ordinary);
    const bool device3D = IsDevice3D(view);
    CallStream stream(played.seed, Hostility::Ordinary, patterns, true, true, device3D,
                      device3D && ShadowsAndLayerInStreams());
    int64_t first = -1;  // The number of the frame's first call, once the frames before it are played.
    stream.KeepOnly([&](int64_t call) {
        if (loss.kind == Kind::BeforeCall && first >= 0 && call == first + loss.call)
            lose();
        return true;
    });
    stream.Start(view);
    for (int frame = 0; frame < played.frame; ++frame) {
        stream.DrawPicture(view);
        stream.ChangeView(view);
    }
    level = stream.CurrentLevel();
    first = stream.Calls();
    if (loss.kind == Kind::BeforeBegin)
        lose();
    try {
        stream.BeginPicture(view);
        stream.DrawPictureCalls(view, stream.PictureCallsLeft());
        if (loss.kind == Kind::AfterLastCall)
            lose();
        EndAndRead(view, [&] {
            if (loss.kind == Kind::BeforeReadBack)
                lose();
        });
    } catch (const std::exception&) {
        // A lost device may give no picture to read; what matters is that the driver came through.
    }
    Diagnostics::SetFaults({});
    return stream.Calls() - first;
}

/// An API, and which share of a frame's loss points a test plays.
struct LossShare {
    Api api;
    int share = 0;  ///< From 0 to `kShares` - 1.
};
constexpr int kShares = 3;

std::ostream& operator<<(std::ostream& stream, const LossShare& loss) {
    return stream << loss.api << "_Share" << loss.share + 1;
}

std::vector<LossShare> EveryShare() {
    std::vector<LossShare> shares;
    for (const Api& api : kApis) {
        for (int share = 0; share < kShares; ++share)
            shares.push_back({api, share});
    }
    return shares;
}

/// The points of `share`: an even run of them in the frame's order.
std::vector<LossPoint> PointsOfShare(const std::vector<LossPoint>& every, int share) {
    const auto first = every.begin() + std::ptrdiff_t(every.size() * size_t(share) / kShares);
    const auto last = every.begin() + std::ptrdiff_t(every.size() * size_t(share + 1) / kShares);
    return {first, last};
}

void LoseTheDeviceAtEveryPoint(const LossShare& share, bool device3D, LossFrame ordinary) {
    using Kind = LossPoint::Kind;
    const Api& api = share.api;
    for (const LossFrame played : FramesToPlay(ordinary)) {
        Level level = Level::Basic;
        int64_t calls = 0;
        Picture reference;
        {
            OpenView view(api, device3D);
            calls = PlayFrameLosingTheDevice(*view.view, played, {}, level);
        }
        {
            // Of a module that has drawn nothing else: the stream's settings between its frames, such as a dpi
            // scale, would still hold in the view that played it.
            OpenView view(api, device3D);
            reference = OrdinaryFrameAt(*view.view, level);
        }
        ASSERT_GT(calls, 0) << "seed " << played.seed << " frame " << played.frame;
        std::vector<LossPoint> losses{{Kind::BeforeBegin}};
        for (int64_t call = 0; call < calls; ++call)
            losses.push_back({Kind::BeforeCall, call});
        losses.push_back({Kind::AfterLastCall});
        losses.push_back({Kind::BeforeReadBack});
        for (const LossPoint loss : PointsOfShare(losses, share.share)) {
            static constexpr const char* kNames[] = {"", "before the picture begins", "before call",
                                                     "after the last call", "before the read-back"};
            SCOPED_TRACE(testing::Message() << "seed " << played.seed << " frame " << played.frame
                                            << ", the device lost " << kNames[size_t(loss.kind)]
                                            << (loss.kind == Kind::BeforeCall ? " " + std::to_string(loss.call) : ""));
            {
                OpenView lost(api, device3D);
                PlayFrameLosingTheDevice(*lost.view, played, loss, level);
            }
            OpenView afresh(api, device3D);
            const Picture picture = OrdinaryFrameAt(*afresh.view, level);
            ASSERT_EQ(picture.Width(), reference.Width());
            ASSERT_EQ(picture.Height(), reference.Height());
            EXPECT_EQ(Host::CountDifferences(picture, reference), 0);
        }
    }
}

class DeviceLoss : public ::testing::TestWithParam<LossShare> {};
INSTANTIATE_TEST_SUITE_P(, DeviceLoss, ::testing::ValuesIn(EveryShare()), ::testing::PrintToStringParamName());

TEST_P(DeviceLoss, NeitherCrashesNorHangsTheDriverAtAnyPointOfAFrame) {
    LoseTheDeviceAtEveryPoint(GetParam(), false, {1, 0});
}

// The 3D device's stream draws the shadow maps and the layer as the streams do. Seed 3's first frame holds
// consolidation brackets, drawing into the layer, render buffers and 3D strips.
TEST_P(DeviceLoss, NeitherCrashesNorHangsThe3DDeviceAtAnyPointOfAFrame) {
    LoseTheDeviceAtEveryPoint(GetParam(), true, {3, 0});
}

// Seed 24's second frame applies a map of the set drawn before it, and holds drawing into the layer and shells.
// With BRIVVX_STREAM_SEEDS, each seed's second frame, which may apply the maps drawn before it.
TEST_P(DeviceLoss, NeitherCrashesNorHangsThe3DDeviceAtAnyPointOfAFrameAfterItsShadowMaps) {
    LoseTheDeviceAtEveryPoint(GetParam(), true, {24, 1});
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
