// Where a point in the host's logical integer coordinates lands in the window: the view's mapping takes the logical
// rectangle onto the mapped one, whatever the parity of either's sums, on both devices and on every path.
#include <format>
#include <memory>
#include <string>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using LogicalPlacement = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(LogicalPlacement);

constexpr int kWidth = 40, kHeight = 30;

/// The ways a host's logical drawing reaches the GPU: the 2D device, the 3D device through the 2D pipeline (Quib
/// mode on) and the 3D device's engine path (Quib mode off, the host's ordinary state).
enum class Path { k2DDevice, kPipeline, kEnginePath };

std::unique_ptr<Host::View> OpenOn(const Host::DriverModule& module, const ApiSetup& setup, Level level, Path path) {
    if (path != Path::kEnginePath)
        return OpenGatedView(module, setup, level, path == Path::kPipeline, kWidth, kHeight, 1);
    const std::string api = setup.api.name;
    auto view = std::make_unique<Host::View>(module, Host::ViewSettings{.width = kWidth,
                                                                        .height = kHeight,
                                                                        .level = level,
                                                                        .virtualDevice = {api.begin(), api.end()},
                                                                        .device3D = true});
    view->Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&kDrawOrderSet));
    view->Device().set_option("AAType", 1);
    view->Establish();
    return view;
}

const char* NameOf(Path path) {
    switch (path) {
        case Path::k2DDevice: return "2D device";
        case Path::kPipeline: return "3D device, 2D pipeline";
        case Path::kEnginePath: return "3D device, engine path";
    }
    return "";
}

struct Mapping {
    ZT_Int_Rectangle logical;
    ZT_Int_Rectangle mapped;
};

// A box from logical (x0, y0) to (x1, y1) must cover the pixels whose centres lie in the window box that the mapping
// takes it to: each coordinate c goes to mapped low + (c - logical low) x (mapped span / logical span). In these cases
// the window box's edges lie on whole pixels, so no centre lies on an edge. The programs subtract the whole-unit half
// of an odd sum from logical points, half a logical unit below the rectangle's middle; a translation built for the
// exact middle moved every point half a unit up and to the right: a row and a column at two pixels a unit.
TEST_P(LogicalPlacement, ALogicalBoxCoversThePixelsOfTheBoxItsMappingGivesWhateverTheRectanglesParity) {
    struct Case {
        Mapping mapping;
        ZT_Int_Rectangle box;  ///< Logical: left, right, bottom, top.
    };
    const Case cases[] = {
        {{{0, 21, 0, 21}, {0, 21, 0, 21}}, {10, 16, 10, 14}},
        {{{0, 22, 0, 22}, {0, 22, 0, 22}}, {10, 16, 10, 14}},
        {{{-21, 0, -21, 0}, {0, 21, 0, 21}}, {-11, -5, -11, -7}},
        {{{0, 21, 0, 15}, {0, 42, 0, 30}}, {10, 16, 10, 14}},
    };
    for (const Level level : kLevels) {
        for (const Path path : {Path::k2DDevice, Path::kPipeline, Path::kEnginePath}) {
            const std::unique_ptr<Host::View> view = OpenOn(Module(), GetParam(), level, path);
            // The driver keeps the logical window only while the retained mode is on.
            view->Get(Options::Enable2DRetainMode)(true);
            for (const Case& c : cases) {
                const ZT_Int_Rectangle& from = c.mapping.logical;
                const ZT_Int_Rectangle& to = c.mapping.mapped;
                SCOPED_TRACE(std::format("{}, {}, logical {}..{} x {}..{} onto {}..{} x {}..{}", NameOf(level),
                                         NameOf(path), from.left, from.right, from.bottom, from.top, to.left, to.right,
                                         to.bottom, to.top));
                const auto windowX = [&](double x) {
                    return to.left + (x - from.left) * (double(to.right) - to.left) / (double(from.right) - from.left);
                };
                const auto windowY = [&](double y) {
                    return to.bottom +
                           (y - from.bottom) * (double(to.top) - to.bottom) / (double(from.top) - from.bottom);
                };
                const double left = windowX(c.box.left), right = windowX(c.box.right);
                const double bottom = windowY(c.box.bottom), top = windowY(c.box.top);
                const ZT_DCI_Point strip[] = {{c.box.left, c.box.bottom, 0},
                                              {c.box.left, c.box.top, 0},
                                              {c.box.right, c.box.bottom, 0},
                                              {c.box.right, c.box.top, 0}};
                ZT_Rendition pen = view->Pen(kRed);
                pen.set_integer_coordinates(true);
                const Picture picture =
                    PictureOnEither(*view, path != Path::k2DDevice, kPaper, {.logicalWindow = std::pair{from, to}},
                                    [&] { view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, strip); });
                EXPECT_EQ(PixelsApartFrom(picture,
                                          [&](int x, int y) {
                                              const double cx = x + 0.5, cy = y + 0.5;
                                              const bool inside = cx > left && cx < right && cy > bottom && cy < top;
                                              return inside ? kRed : kPaper;
                                          }),
                          0)
                    << "box";

                // A dot at the box's lower left corner lands on a corner of pixels, where the 2D pipeline gives it
                // the pixel above and to the right. (The engine path leaves a point there to the rasteriser's tie
                // rule.)
                if (path == Path::kEnginePath)
                    continue;
                const Picture dot = PictureOnEither(*view, path != Path::k2DDevice, kPaper,
                                                    {.logicalWindow = std::pair{from, to}}, [&] {
                                                        view->Draw(ZT_Actions::Dot<ZT_Space::kDCI>, pen,
                                                                   ZT_DCI_Point{c.box.left, c.box.bottom, 0}, nullptr);
                                                    });
                EXPECT_EQ(PixelsApartFrom(dot, [&](int x, int y) { return x == left && y == bottom ? kRed : kPaper; }),
                          0)
                    << "dot";
            }
        }
    }
}

// Two views that map logical units alike, two thirds of a pixel each, from logical rectangles of odd and of even sums
// ({0, 63, 0, 45} onto {0, 42, 0, 30}, and {0, 66, 0, 48} onto {0, 44, 0, 32}), show the same drawing alike: thin and
// wide lines, a circle, dots and a strip. Every point lies a third of a pixel from pixel edges each way, so that the
// last bits of the two matrices decide no pixel. With the odd one's points half a unit off, a third of a pixel, most
// edges moved.
TEST_P(LogicalPlacement, ADrawingLooksTheSameUnderEitherParityOfTheSameMapping) {
    const Mapping odd{{0, 63, 0, 45}, {0, 42, 0, 30}};
    const Mapping even{{0, 66, 0, 48}, {0, 44, 0, 32}};
    const ZT_DCI_Point thin[] = {{4, 4, 0}, {55, 20, 0}, {31, 40, 0}};
    const ZT_DCI_Point wide[] = {{7, 37, 0}, {52, 43, 0}};
    const ZT_DCI_Point strip[] = {{13, 5, 0}, {13, 17, 0}, {25, 5, 0}, {25, 17, 0}};
    const ZT_DCI_Point dots[] = {{10, 31, 0}, {46, 8, 0}};
    for (const Level level : kLevels) {
        for (const Path path : {Path::k2DDevice, Path::kPipeline, Path::kEnginePath}) {
            SCOPED_TRACE(std::format("{}, {}", NameOf(level), NameOf(path)));
            const std::unique_ptr<Host::View> view = OpenOn(Module(), GetParam(), level, path);
            view->Get(Options::Enable2DRetainMode)(true);
            const auto drawn = [&](const Mapping& mapping) {
                return PictureOnEither(*view, path != Path::k2DDevice, kPaper,
                                       {.logicalWindow = std::pair{mapping.logical, mapping.mapped}}, [&] {
                                           ZT_Rendition pen = view->Pen(kRed);
                                           pen.set_integer_coordinates(true);
                                           view->Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, 4, strip);
                                           view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 3, thin);
                                           view->Draw(ZT_Actions::EllipticalArcDCI, pen, ZT_DCI_Point{28, 22, 0},
                                                      ZT_DCI_Point{13, 13, 0}, 0.0, 6.283185307179586, 0.0, nullptr);
                                           for (const ZT_DCI_Point& dot : dots)
                                               view->Draw(ZT_Actions::Dot<ZT_Space::kDCI>, pen, dot, nullptr);
                                           pen.set_line_weight(4);
                                           view->Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, 2, wide);
                                       });
            };
            const Picture fromEven = drawn(even);
            ASSERT_GT(InkedPixels(fromEven, kPaper), 100);
            const Picture fromOdd = drawn(odd);
            EXPECT_EQ(PixelsApartFrom(fromOdd, [&](int x, int y) { return fromEven.AtDevice(x, y); }), 0)
                << KeepPicture(fromOdd, std::format("{} {} odd", NameOf(level), NameOf(path)))
                << KeepPicture(fromEven, std::format("{} {} even", NameOf(level), NameOf(path)));
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
