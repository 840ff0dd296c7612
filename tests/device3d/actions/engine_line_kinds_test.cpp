// Engine-path lines of every kind in one picture: each is drawn with its own state, whatever the line before it left
// in the process's render state (blending, depth test, fading, shading, the batch and its material), within a frame
// and between frames.
#include <gmock/gmock.h>

#include <zarvo/actions.h>
#include <zarvo/geometry.h>
#include <zarvo/material.h>

#include <format>
#include <functional>
#include <string>
#include <vector>

#include "device3d/actions/actions_3d_fixture.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using EngineLineKinds3D = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(EngineLineKinds3D);

constexpr int kW = 160;
constexpr int kH = 150;
/// Rows apart: more than any of the lines reaches across, its glow or smoothing included.
constexpr int kBand = 10;

/// The host row of line i's first point.
int BandRow(int i) {
    return 6 + kBand * i;
}

using LineDraw = std::function<void(View3D&, float y)>;

std::vector<LineDraw> Lines() {
    const auto pen = [](View3D& view, uint32_t color) {
        ZT_Rendition rendition(view.Device());
        rendition.set_color(ZT_RGB32::from_argb(color));
        rendition.set_transparency(Host::Alpha(color) != 0xFF);
        return rendition;
    };
    const auto three = [](float y) {
        return std::vector<ZT_Point>{{10.5f, y, 0}, {80.5f, y + 1.5f, 0}, {150.5f, y, 0}};
    };
    std::vector<LineDraw> lines;
    // Thin and plain.
    lines.push_back([=](View3D& v, float y) {
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen(v, 0xFFFF0000), 3, p.data());
    });
    // Thin and smooth.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0xFF000000);
        r.set_anti_aliasing(true);
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // Thin, smooth and translucent.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0x800000FF);
        r.set_anti_aliasing(true);
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // Wide, with a round start and a square end.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0xFF00A000);
        r.set_line_weight(4);
        r.set_line_caps(ZT_Line_Cap::Round, ZT_Line_Cap::Square);
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // Wide, translucent and smooth.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0x80000000);
        r.set_line_weight(3);
        r.set_anti_aliasing(true);
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // In the selection pattern, which the engine path dashes.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0xFF000080);
        r.set_line_pattern(ZT_Line_Pattern::Selection);
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // Dashed, smooth and translucent.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0x80800000);
        r.set_line_pattern(ZT_Line_Pattern::Selection);
        r.set_anti_aliasing(true);
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // Glowing.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0xFF000000);
        r.set_material(ZT_Glow_Material({ZT_RGB32::from_argb(0xFF00FFFF), ZT_RGB32::from_argb(0xFF0000FF), 2}));
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // Shaded from point to point, thin.
    lines.push_back([=](View3D& v, float y) {
        const auto p = three(y);
        const ZT_RGB32 c[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0xFF00FF00),
                              ZT_RGB32::from_argb(0xFF0000FF)};
        v->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, pen(v, 0xFF000000), 3, p.data(), c);
    });
    // Shaded from point to point, wide.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0xFF000000);
        r.set_line_weight(3);
        const auto p = three(y);
        const ZT_RGB32 c[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0xFF00FF00),
                              ZT_RGB32::from_argb(0xFF0000FF)};
        v->draw(ZT_Actions::GouraudPolyline<ZT_Space::kDC>, r, 3, p.data(), c);
    });
    // A colour for each segment: the list holds an entry for every point, as the host's lists do; the line ends in
    // its last segment's colour.
    lines.push_back([=](View3D& v, float y) {
        const auto p = three(y);
        const ZT_RGB32 c[] = {ZT_RGB32::from_argb(0xFFFF00FF), ZT_RGB32::from_argb(0xFF008080),
                              ZT_RGB32::from_argb(0xFF008080)};
        v->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen(v, 0xFF000000), 3, p.data(), c, false);
    });
    // Integer points, thin and smooth.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0xFF804000);
        r.set_anti_aliasing(true);
        const int iy = static_cast<int>(y);
        const ZT_DCI_Point p[] = {{10, iy, 0}, {80, iy + 1, 0}, {150, iy, 0}};
        v->draw(ZT_Actions::Polyline<ZT_Space::kDCI>, r, 3, p);
    });
    // Wide, at a fading level of its own.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0xFF0080FF);
        r.set_line_weight(3);
        r.set_fading(10);
        const auto p = three(y);
        v->draw(ZT_Actions::Polyline<ZT_Space::kDC>, r, 3, p.data());
    });
    // Depth-tested, weight 2, in one translucent colour given with the line.
    lines.push_back([=](View3D& v, float y) {
        ZT_Rendition r = pen(v, 0x80FF8000);
        r.set_depth_test(true);
        r.set_line_weight(2);
        const auto p = three(y);
        const ZT_RGB32 c = ZT_RGB32::from_argb(0x80FF8000);
        v->draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, r, 3, p.data(), &c, true);
    });
    return lines;
}

/// The largest channel distance between two pictures over line i's rows, and where it is.
int WorstInBand(const Picture& a, const Picture& b, int i, int* where) {
    int worst = 0;
    for (int y = BandRow(i) - 4; y <= BandRow(i) + 5; ++y)
        for (int x = 0; x < kW; ++x) {
            const int d = Host::ColorDistance(a.AtDevice(x, y), b.AtDevice(x, y));
            if (d > worst) {
                worst = d;
                *where = x + 1000 * y;
            }
        }
    return worst;
}

TEST_P(EngineLineKinds3D, DrawEachKindInOnePictureAsItIsDrawnAlone) {
    struct Setting {
        Level level;
        bool quibMode;
        bool order;
    };
    // Fallback takes the engine path for what the 2D pipeline does not draw; Advanced with Quib mode off for all.
    for (const Setting setting : {Setting{Level::Fallback, true, true}, Setting{Level::Fallback, true, false},
                                  Setting{Level::Advanced, false, true}, Setting{Level::Advanced, false, false}}) {
        const std::string name =
            std::format("{}{}", NameOf(setting.level), setting.order ? "_draw_order" : "_no_draw_order");
        SCOPED_TRACE(name);
        drawOrder = setting.order;
        View3D& view = OpenAt(setting.level, setting.quibMode);
        view.SetSize(kW, kH);
        Reestablish(view);
        const std::vector<LineDraw> lines = Lines();
        // Each alone, in a frame of its own.
        std::vector<Picture> alone;
        for (size_t i = 0; i < lines.size(); ++i) {
            view.Begin(kWhite);
            lines[i](view, static_cast<float>(BandRow(static_cast<int>(i))));
            view.EndAndShow();
            alone.push_back(view.Read());
        }
        for (const bool reversed : {false, true}) {
            view.Begin(kWhite);
            for (size_t k = 0; k < lines.size(); ++k) {
                const size_t i = reversed ? lines.size() - 1 - k : k;
                lines[i](view, static_cast<float>(BandRow(static_cast<int>(i))));
            }
            view.EndAndShow();
            const Picture all = view.Read();
            KeepPicture(all, name + (reversed ? "_reversed" : ""));
            for (size_t i = 0; i < lines.size(); ++i) {
                int where = 0;
                EXPECT_LE(WorstInBand(all, alone[i], static_cast<int>(i), &where), 2)
                    << "line " << i << (reversed ? ", drawn in reverse," : "") << " at x " << where % 1000 << ", y "
                    << where / 1000;
            }
        }
        Close(view);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
