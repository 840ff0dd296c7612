// The draw actions through the module's action table, with a record of the host routines that they reach.
#pragma once

#include <gmock/gmock.h>
#include <zarvo/standard_draw.h>

#include <string>
#include <vector>

#include "actions2d/drawing_device.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {

/// `color`, by its alpha, over the window colour.
inline uint32_t OverWindow(uint32_t color) {
    const auto channel = [color](int shift) {
        const double mixed =
            std::lerp(double(kWindowColor >> shift & 0xFF), double(color >> shift & 0xFF), Host::Alpha(color) / 255.0);
        return uint32_t(std::lround(mixed)) << shift;
    };
    return 0xFF000000 | channel(16) | channel(8) | channel(0);
}

class ActionTest : public DriverTest {
protected:
    /// `ForEachLevel`, telling the test which level it is.
    void AtEveryLevel(const std::function<void(Level)>& test) {
        const Level* level = kLevels;
        ForEachLevel([&] { test(*level++); });
    }

    /// Calls `test<Space>(level)` for all twenty combinations.
    template <class Test>
    void AtEveryLevelAndSpace(const Test& test) {
        AtEveryLevel([&](Level level) {
            const auto run = [&]<ZT_Space Space>(const char* name) {
                SCOPED_TRACE(name);
                m_space = name;
                test.template operator()<Space>(level);
            };
            run.template operator()<ZT_Space::k2D>("2D");
            run.template operator()<ZT_Space::kDC>("DC");
            run.template operator()<ZT_Space::k2DI>("2DI");
            run.template operator()<ZT_Space::kDCI>("DCI");
            run.template operator()<ZT_Space::k2DD>("2DD");
        });
    }

    /// A picture of one call of a record.
    template <class... Arguments>
    Picture Drawn(ZT_Action<void(ZT_Renderer_Data&, Arguments...)> action,
                  std::type_identity_t<Arguments>... arguments) {
        m_routines.clear();
        return Render([&](View& view) { view.Draw(action, arguments...); });
    }

    /// The host routines entered during the last `Drawn`.
    const std::vector<std::string>& HostRoutines() const { return m_routines; }

    /// The full name of a standard routine of the current space.
    std::string Standard(const std::string& primitive) const { return "ZD_Standard_Draw_" + m_space + "_" + primitive; }

    ZT_Rendition Pen(uint32_t color) { return CurrentView().Pen(color); }
    DrawingDevice& Device() { return DrawingDevice::Of(CurrentView().Device()); }

    /// An empty picture but for one rectangle.
    Picture WithRectangle(const ZT_Int_Rectangle& rectangle, uint32_t color) {
        Picture picture(CurrentView().Width(), CurrentView().Height(), kWindowColor);
        Fill(picture, rectangle, color);
        return picture;
    }
    Picture Blank() { return WithRectangle({}, kWindowColor); }

private:
    std::string m_space;
    std::vector<std::string> m_routines;
    ZT_Routine_Observer m_observer{
        [this](std::string_view name, const ZT_Rendition&) { m_routines.emplace_back(name); }};
};

/// Passes when row `y` matches `pattern` from x = 0: r, g and b for those colours, '.' for the window's, and a space
/// for a pixel that the end of a dash may or may not touch.
inline ::testing::AssertionResult RowIs(const Picture& picture, int y, std::string_view pattern) {
    std::string row;
    for (size_t x = 0; x < pattern.size(); ++x) {
        const auto is = [&](uint32_t color) { return Host::ColorDistance(picture.AtDevice(int(x), y), color) < 64; };
        row += pattern[x] == ' '  ? ' '
               : is(kRed)         ? 'r'
               : is(kGreen)       ? 'g'
               : is(kBlue)        ? 'b'
               : is(kWindowColor) ? '.'
                                  : '?';
    }
    if (row == pattern)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << y << " is \"" << row << "\", not \"" << pattern << '"';
}

}  // namespace Brivant::Graphics::Testing
