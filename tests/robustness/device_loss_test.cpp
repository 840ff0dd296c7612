// A device lost at every call of a seeded frame, on the 2D device and the 3D one: the driver neither crashes nor hangs
// while the frame goes on without it, and the module loaded afresh draws the ordinary frame as before.
//
// Each point loads the module, so a long run names its own seed, for example
//
//     BRIVVX_STREAM_SEEDS=2-40 ./dev test -L robustness -R DeviceLoss
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>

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

constexpr SeedRange kLossSeeds{1, 1};
/// A call that no frame reaches.
constexpr int64_t kNoLoss = std::numeric_limits<int64_t>::max();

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

/// Plays the first frame of `seed`, the device lost just before call `lossAt` (-1: before the picture begins), and
/// answers how many calls the frame made.
int64_t PlayFrameLosingTheDevice(Host::View& view, uint64_t seed, int64_t lossAt, Level& level) {
    const PatternPool patterns(Hostility::Ordinary);
    CallStream stream(seed, Hostility::Ordinary, patterns, true, true, IsDevice3D(view));
    stream.KeepOnly([lossAt](int64_t call) {
        if (call == lossAt)
            Diagnostics::SetFaults({.deviceLost = true});
        return true;
    });
    stream.Start(view);
    level = stream.CurrentLevel();
    if (lossAt < 0)
        Diagnostics::SetFaults({.deviceLost = true});
    try {
        stream.DrawPicture(view);
    } catch (const std::exception&) {
        // A lost device may give no picture to read; what matters is that the driver came through.
    }
    Diagnostics::SetFaults({});
    return stream.Calls();
}

void LoseTheDeviceAtEveryCall(const Api& api, bool device3D) {
    const SeedRange seeds = SeedsToPlay(kLossSeeds);
    for (uint64_t seed = seeds.first; seed <= seeds.last; ++seed) {
        Level level = Level::Basic;
        int64_t calls = 0;
        Picture reference;
        {
            OpenView played(api, device3D);
            calls = PlayFrameLosingTheDevice(*played.view, seed, kNoLoss, level);
            reference = OrdinaryFrameAt(*played.view, level);
        }
        ASSERT_GT(calls, 0) << "seed " << seed;
        for (int64_t lossAt = -1; lossAt < calls; ++lossAt) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", the device lost before call " << lossAt);
            {
                OpenView lost(api, device3D);
                PlayFrameLosingTheDevice(*lost.view, seed, lossAt, level);
            }
            OpenView afresh(api, device3D);
            const Picture picture = OrdinaryFrameAt(*afresh.view, level);
            EXPECT_EQ(Host::CountDifferences(picture, reference), 0);
        }
    }
}

class DeviceLoss : public ::testing::TestWithParam<Api> {};
INSTANTIATE_ON_EVERY_API(DeviceLoss);

TEST_P(DeviceLoss, NeitherCrashesNorHangsTheDriverAtAnyCallOfAFrame) {
    LoseTheDeviceAtEveryCall(GetParam(), false);
}

TEST_P(DeviceLoss, NeitherCrashesNorHangsThe3DDeviceAtAnyCallOfAFrame) {
    LoseTheDeviceAtEveryCall(GetParam(), true);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
