// A view with the retained mode on, and the same primitives drawn immediately for comparison. Logical coordinates are
// a hundred units to a pixel, so that every logical point lands on a pixel's corner whatever the window's offset.
#pragma once

#include <zarvo/actions.h>

#include <vector>

#include "driver/host_interface.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {

/// The window of the views, in the host's coordinates.
inline constexpr RMLogicalRect kWindow{0, 63, 0, 47};
/// The logical window of the frame that adds, and an off-centre one for later frames.
inline constexpr RMLogicalRect kAddWindow{0, 6300, 0, 4700};
inline constexpr RMLogicalRect kLaterWindow{-1300, 5000, 900, 5600};

inline ZT_Int_Rectangle ToHost(const RMLogicalRect& rectangle) {
    return {rectangle.minX, rectangle.maxX, rectangle.minY, rectangle.maxY};
}

/// How a level draws: at Medium, at Advanced with or without the per-pixel lists, or at Fallback, with the renderers
/// and lists of Advanced.
struct Configuration {
    Level level;
    bool perPixelTransparency;
    const char* name;
};
inline constexpr Configuration kConfigurations[] = {{Level::Medium, false, "Medium"},
                                                    {Level::Advanced, false, "Advanced without the lists"},
                                                    {Level::Advanced, true, "Advanced with the lists"},
                                                    {Level::Fallback, true, "Fallback"}};

class RetainedTest : public DriverTest {
protected:
    /// Runs `test` in a view of each configuration in turn.
    void ForEachConfiguration(const std::function<void(const Configuration&)>& test) {
        for (const Configuration& configuration : kConfigurations) {
            SCOPED_TRACE(configuration.name);
            OpenAt(configuration.level, configuration.perPixelTransparency);
            test(configuration);
        }
    }

    /// A view at `level` with the retained mode on, on the 2D device or the 3D one.
    View& OpenAt(Level level, bool transparency = true, bool device3D = false) {
        View& view = Open({.width = 64, .height = 48, .level = level, .device3D = device3D});
        view.Get(Options::SetOITEnabled)(transparency);
        view.Establish();
        view.Get(Options::Enable2DRetainMode)(true);
        return view;
    }

    RetainModeInterface& Retained() { return CurrentView().Get(Options::RetainMode); }

    /// A pen whose primitives are in logical integer coordinates.
    ZT_Rendition LogicalPen(uint32_t color, int32_t weight = 0) {
        ZT_Rendition pen = CurrentView().Pen(color);
        pen.set_integer_coordinates(true);
        pen.set_line_weight(weight);
        return pen;
    }

    /// A long-term picture under the logical `window`; `draw` adds or draws retained content.
    Picture RetainedPicture(const RMLogicalRect& window, const std::function<void(RetainModeInterface&)>& draw) {
        return RenderLongTerm([&](View&) {
            EXPECT_TRUE(Retained().UpdateLogicalCoordinates(window, kWindow));
            draw(Retained());
        });
    }

    /// The same, drawn through the action table.
    Picture ImmediatePicture(const RMLogicalRect& window, const std::function<void(View&)>& draw) {
        return RenderLongTerm([&](View& view) {
            view.Device().get_device_viewport(ToHost(window), ToHost(kWindow));
            draw(view);
        });
    }
};

inline std::vector<ZT_DCI_Point> ToHostPoints(std::span<const RMPoint> points) {
    std::vector<ZT_DCI_Point> host;
    for (const RMPoint& point : points)
        host.push_back({point.x, point.y, 0});
    return host;
}

}  // namespace Brivant::Graphics::Testing
