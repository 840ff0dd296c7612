// A 3D device of the test's own process drawing host geometry through an orthographic camera of one unit a pixel.
#pragma once

#include <gtest/gtest.h>
#include <qrn/diagnostics.h>
#include <zarvo/camera.h>

#include <algorithm>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/engine_path_fixture.h"
#include "device3d/cached_geometry.h"

namespace Brivant::Graphics::Testing {

namespace Diagnostics = QRN::Diagnostics;

class GeometryTest : public EnginePathTest {
protected:
    /// The view of the whole window: world (x, y) on the centre of pixel (x, y), y upwards.
    ZT_Rendition CameraView(uint32_t color) {
        ZT_Rendition view(Driver());
        view.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
        view.set_view_rectangle({0, kWidth - 1, 0, kHeight - 1});
        view.set_window_sub_rectangle({0, kWidth - 1, 0, kHeight - 1});
        view.set_camera(ZT_Camera({.position = {kWidth / 2.0 - 0.5, kHeight / 2.0 - 0.5, 10},
                                   .target = {kWidth / 2.0 - 0.5, kHeight / 2.0 - 0.5, 0},
                                   .field_width = kWidth,
                                   .field_height = kHeight,
                                   .projection = 1},
                                  ZT_Precision::Single));
        view.set_color(ZT_RGB32::from_argb(color));
        return view;
    }

    /// The camera view, in perspective (the eye 10 units before the target) or not, with or without the depth test.
    ZT_Rendition EdgeTestView(uint32_t color, bool perspective, bool depth) {
        ZT_Rendition rendition = CameraView(color);
        if (perspective) {
            ZT_Camera_Setup camera = rendition.camera().setup();
            camera.projection = 0;
            rendition.set_camera(ZT_Camera(camera, ZT_Precision::Single));
        }
        rendition.set_depth_test(depth);
        return rendition;
    }

    /// Draws a strip's faces in `face`, then its edges, 4 pixels wide, in `edge`.
    void DrawFacesThenEdges(const ZT_Tristrip& strip, uint32_t face, uint32_t edge, bool perspective, bool depth) {
        Driver().draw(ZT_Actions::Tristrip3D, EdgeTestView(face, perspective, depth), strip);
        ZT_Rendition edges = EdgeTestView(edge, perspective, depth);
        edges.set_face_flags(ZT_Face_Flag::Edges);
        edges.set_line_weight(4);
        Driver().draw(ZT_Actions::Tristrip3D, edges, strip);
    }

    /// The picture's colour at window pixel (x, y), y upwards.
    static uint32_t At(const Picture& picture, int x, int y) { return picture.At(x, kHeight - 1 - y); }

    /// Draws with the draw log on, and answers what the engine drew and mapped.
    template <class Draw>
    std::vector<Diagnostics::LogRecord> Logged(Draw draw) {
        Diagnostics::LogDraws(true);
        draw();
        Driver().flush(true);
        GetDrawThreadQueue().FlushDrawThread();
        std::vector<Diagnostics::LogRecord> log = Diagnostics::DrawLog();
        Diagnostics::LogDraws(false);
        std::erase_if(log,
                      [](const Diagnostics::LogRecord& record) { return record.kind == Diagnostics::LogKind::Write; });
        return log;
    }

    static int CountOf(const std::vector<Diagnostics::LogRecord>& log, Diagnostics::LogKind kind) {
        return static_cast<int>(std::ranges::count(log, kind, &Diagnostics::LogRecord::kind));
    }

    static VX_CachedData* CopyOn(const ZT_Cached_Data_Hook& geometry) {
        return dynamic_cast<VX_CachedData*>(geometry.cached_data());
    }
};

/// A square of four corners in strip order, 20 to 40 on both axes, as one run of a shell.
inline ZT_Shell SquareRun() {
    const std::vector<ZT_Point> points = {{20, 20, 0}, {40, 20, 0}, {20, 40, 0}, {40, 40, 0}};
    ZT_Shell shell(points);
    shell.Detach().set_polygons(std::vector<int32_t>{4}, std::vector<int32_t>{0, 1, 2, 3});
    return shell;
}

}  // namespace Brivant::Graphics::Testing
