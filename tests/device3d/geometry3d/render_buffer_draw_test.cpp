// Render buffers drawn by the test program's own copy of the driver, through the option that a host calls.
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device3d/cached_geometry.h"
#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "render_buffer_fixture.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kRed = 0xFFFF0000;

class RenderBufferDraws : public RenderBufferTest {
protected:
    /// Draws `buffers` in that order in one picture under `view`; answers whether the driver drew every one.
    bool DrawInOnePicture(const ZT_Rendition& view, std::initializer_list<const ZT_RenderBuffer*> buffers) {
        BeginPicture(view);
        bool drawn = true;
        for (const ZT_RenderBuffer* buffer : buffers)
            drawn = (*Options::DrawRenderBuffer.In(driver->current_options()))(driver.get(), view, *buffer) && drawn;
        EndPicture();
        return drawn;
    }

    /// The pixel view in white, lit straight from the viewer.
    ZT_Rendition LitPixelView() const {
        ZT_Rendition view = PixelView();
        view.set_color(ZT_RGB32::from_argb(0xFFFFFFFF));
        view.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
        return view;
    }

    /// A triangle buffer of one triangle in the plane z = 0 with its corners' normals towards the viewer, drawn
    /// whichever way it winds.
    static ZT_RenderBuffer_Data* FacingTriangle(const ZT_Point& a, const ZT_Point& b, const ZT_Point& c) {
        auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                              {a.x, a.y, 0, 0, 0, 1, b.x, b.y, 0, 0, 0, 1, c.x, c.y, 0, 0, 0, 1},
                                              std::vector<uint32_t>{0, 1, 2});
        data->set_no_culling(true);
        return data;
    }
};

TEST_P(RenderBufferDraws, ConstantColouredPointsGetACopyOfTheirOwn) {
    const float red = std::bit_cast<float>(kRed);
    auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, ZT_Render_Buffer_Flag::Color,
                                          {10, 10, 0, red, 20, 10, 0, red, 30, 10, 0, red});
    data->set_color(ZT_RGB32::from_argb(kGreen), true);
    const ZT_RenderBuffer buffer(data);
    const ZT_Rendition view = PixelView();
    for (const char* draw : {"first", "second"}) {
        int maps = -1;
        ASSERT_TRUE(Draw(view, buffer, &maps)) << draw;
        // The first fills the copy's own buffers, the second draws them as they are.
        if (std::string_view(draw) == "second") {
            EXPECT_EQ(maps, 0);
        } else {
            EXPECT_GT(maps, 0);
        }
        const Host::Picture picture = Read();
        KeepPicture(picture, std::string("points ") + draw);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool point = y == 10 && (x == 10 || x == 20 || x == 30);
                ASSERT_EQ(picture.AtDevice(x, y), point ? kGreen : kBlack) << draw << " at " << x << ", " << y;
            }
        }
        ASSERT_TRUE(CopyOf(buffer));
        EXPECT_TRUE(CopyOf(buffer)->IsDedicated()) << draw;
    }
}

// The one-colour material takes its colour as each batch is readied: a copy drawn again is readied again, or it
// would take the colour of whatever the material readied last.
TEST_P(RenderBufferDraws, BuffersOfAColourEachKeepTheirColoursWhenDrawnFromTheirCopies) {
    const auto row = [](float y, uint32_t color) {
        auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, {10, y, 0, 20, y, 0, 30, y, 0});
        data->set_color(ZT_RGB32::from_argb(color), true);
        return ZT_RenderBuffer(data);
    };
    const ZT_RenderBuffer red = row(10, kRed);
    const ZT_RenderBuffer green = row(20, kGreen);
    const ZT_Rendition view = PixelView();
    for (const char* draw : {"first", "second"}) {
        ASSERT_TRUE(DrawInOnePicture(view, {&red, &green}));
        const Host::Picture picture = Read();
        KeepPicture(picture, std::string("two colours ") + draw);
        for (const int x : {10, 20, 30}) {
            EXPECT_EQ(picture.AtDevice(x, 10), kRed) << draw << " at " << x;
            EXPECT_EQ(picture.AtDevice(x, 20), kGreen) << draw << " at " << x;
        }
        EXPECT_TRUE(CopyOf(red) && CopyOf(red)->IsDedicated()) << draw;
    }
}

// A buffer drawn, read back and then changed by its host is drawn again as it is now, from a copy of its own made anew:
// points moved and given another colour, and triangles moved.
TEST_P(RenderBufferDraws, ABufferChangedAfterADrawIsDrawnAsItIsNow) {
    auto* points = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, {10, 10, 0, 20, 10, 0});
    points->set_color(ZT_RGB32::from_argb(kRed), true);
    const ZT_RenderBuffer pointBuffer(points);
    const ZT_Rendition view = LitPixelView();
    ZT_RenderBuffer_Data* triangles = FacingTriangle({30, 20, 0}, {40, 20, 0}, {30, 30, 0});
    const ZT_RenderBuffer triangleBuffer(triangles);

    const auto draw = [&] {
        EXPECT_TRUE(DrawInOnePicture(view, {&pointBuffer, &triangleBuffer}));
        return Read();
    };
    const Host::Picture before = draw();
    KeepPicture(before, "before");
    EXPECT_EQ(before.AtDevice(10, 10), kRed);
    EXPECT_NE(before.AtDevice(32, 22), kBlack);
    ASSERT_TRUE(CopyOf(pointBuffer) && CopyOf(pointBuffer)->IsDedicated());

    // Down by 5 rows; the triangle 10 columns to the left.
    const std::span<float> moved = points->writable_vertices();
    moved[1] = moved[4] = 15;
    points->set_color(ZT_RGB32::from_argb(kGreen), true);
    const std::span<float> shifted = triangles->writable_vertices();
    for (int vertex = 0; vertex < 3; ++vertex)
        shifted[vertex * 6] -= 10;
    const Host::Picture after = draw();
    KeepPicture(after, "after");
    for (const int x : {10, 20}) {
        EXPECT_EQ(after.AtDevice(x, 10), kBlack) << x;
        EXPECT_EQ(after.AtDevice(x, 15), kGreen) << x;
    }
    EXPECT_EQ(after.AtDevice(32, 22), kBlack);
    EXPECT_NE(after.AtDevice(22, 22), kBlack);
    EXPECT_TRUE(CopyOf(pointBuffer) && CopyOf(pointBuffer)->IsDedicated());
    EXPECT_TRUE(CopyOf(triangleBuffer) && CopyOf(triangleBuffer)->IsDedicated());
}

// The shading flag asks for the simple materials: one colour, or the vertices' colours, from copies of their own.
TEST_P(RenderBufferDraws, ShadedPointsAndLinesTakeTheirVertexOrConstantColour) {
    const float red = std::bit_cast<float>(kRed);
    auto* dots = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, ZT_Render_Buffer_Flag::Color,
                                          {10, 10, 0, red, 20, 10, 0, red});
    dots->set_shading(true);
    const ZT_RenderBuffer points(dots);
    auto* segment =
        new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, 0, {10, 20, 0, 30, 20, 0}, std::vector<uint32_t>{0, 1});
    segment->set_shading(true);
    segment->set_color(ZT_RGB32::from_argb(kGreen), true);
    const ZT_RenderBuffer lines(segment);
    const ZT_Rendition view = PixelView();
    for (const char* draw : {"first", "second"}) {
        ASSERT_TRUE(DrawInOnePicture(view, {&points, &lines}));
        const Host::Picture picture = Read();
        KeepPicture(picture, std::string("shaded ") + draw);
        EXPECT_EQ(picture.AtDevice(10, 10), kRed) << draw;
        EXPECT_EQ(picture.AtDevice(20, 10), kRed) << draw;
        EXPECT_EQ(picture.AtDevice(20, 20), kGreen) << draw;
        EXPECT_EQ(picture.AtDevice(20, 15), kBlack) << draw;
        EXPECT_TRUE(CopyOf(points) && CopyOf(points)->IsDedicated()) << draw;
    }
}

TEST_P(RenderBufferDraws, KindsAndMissingNormalsThatTheGPUPathRefuses) {
    const ZT_Rendition view = PixelView();
    const ZT_RenderBuffer flat(
        new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, 0, {0, 0, 0, 9, 0, 0, 0, 9, 0}));
    EXPECT_FALSE(Draw(view, flat));
    ZT_Rendition planes = view;
    planes.set_cutting_planes(ZT_Cutting_Plane_Set(std::vector<ZT_Plane>(9, ZT_Plane{0, 0, 1, -100})));
    const ZT_RenderBuffer points(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, 0, {1, 1, 0}));
    EXPECT_FALSE(Draw(planes, points));
    EXPECT_TRUE(Draw(view, points));
}

TEST_P(RenderBufferDraws, WireframeTrianglesPutTheFillModeBack) {
    const ZT_Rendition view = LitPixelView();
    ZT_RenderBuffer_Data* data = FacingTriangle({10, 10, 0}, {40, 10, 0}, {10, 30, 0});
    data->set_wireframe(true);
    const ZT_RenderBuffer buffer(data);
    const Devices::EFillMode before = VX_Global::Current()->device.renderState.fillMode;
    ASSERT_TRUE(Draw(view, buffer));
    EXPECT_EQ(VX_Global::Current()->device.renderState.fillMode, before);
    const Host::Picture picture = Read();
    KeepPicture(picture, "wireframe");
    // The edges, not the inside.
    EXPECT_NE(picture.AtDevice(20, 10), kBlack);
    EXPECT_EQ(picture.AtDevice(18, 16), kBlack);
}

// A buffer of 65,536 vertices whose 16-bit indices name the last of them draws every triangle from its own copy: the
// square at 20..40 from its last four vertices, whose second triangle names index 0xFFFF (Direct3D 11 under Wine
// takes that index for a strip cut even in a triangle list). The vertices before all lie on one spot.
TEST_P(RenderBufferDraws, SixteenBitIndicesReachTheLastOf65536Vertices) {
    std::vector<float> vertices;
    const auto add = [&vertices](float x, float y) {
        for (const float value : {x, y, 0.0f, 0.0f, 0.0f, 1.0f})
            vertices.push_back(value);
    };
    for (int i = 0; i < 65532; ++i)
        add(30, 30);
    for (const auto& [x, y] : {std::pair{20.0f, 20.0f}, {40.0f, 20.0f}, {20.0f, 40.0f}, {40.0f, 40.0f}})
        add(x, y);
    auto* data =
        new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal, std::move(vertices),
                                 std::vector<uint16_t>{65532, 65533, 65534, 65534, 65533, 65535});
    data->set_no_culling(true);
    const ZT_RenderBuffer buffer(data);
    ASSERT_TRUE(Draw(LitPixelView(), buffer));
    const Host::Picture picture = Read();
    KeepPicture(picture, "last of 65536 vertices");
    // Inside the first triangle (corners 0, 1, 2) and inside the second (2, 1, 3), each two pixels off the diagonal.
    EXPECT_NE(picture.AtDevice(26, 26), kBlack);
    EXPECT_NE(picture.AtDevice(34, 34), kBlack);
    EXPECT_EQ(picture.AtDevice(45, 45), kBlack);
    ASSERT_TRUE(CopyOf(buffer));
    EXPECT_TRUE(CopyOf(buffer)->IsDedicated());
}

// A buffer's one colour gives red, green and blue alone: the pen's transparency reaches its points and lines as it
// does those that take the pen's own colour, from their first draw and from the copy of their own.
TEST_P(RenderBufferDraws, TheOneColourOfPointsAndLinesBlendsByThePensAlpha) {
    struct Case {
        const char* name;
        ZT_Render_Buffer_Kind kind;
        bool constant;
        bool shading;
    };
    const Case cases[] = {
        {"points in the pen's colour", ZT_Render_Buffer_Kind::Points, false, false},
        {"points of one colour", ZT_Render_Buffer_Kind::Points, true, false},
        {"shaded points of one colour", ZT_Render_Buffer_Kind::Points, true, true},
        {"lines of one colour", ZT_Render_Buffer_Kind::Lines, true, false},
        {"shaded lines of one colour", ZT_Render_Buffer_Kind::Lines, true, true},
    };
    // Green at an alpha of 128 over black: 255 x 128 / 255.
    constexpr uint32_t kHalfGreen = 0x80;
    for (const Case& c : cases) {
        auto* data = new ZT_RenderBuffer_Data(c.kind, 0, {10, 10, 0, 30, 10, 0}, std::vector<uint32_t>{0, 1});
        if (c.constant)
            data->set_color(ZT_RGB32::from_argb(kGreen), true);
        data->set_shading(c.shading);
        const ZT_RenderBuffer buffer(data);
        ZT_Rendition view = PixelView();
        // The pen's red and blue are the buffer's to replace; its alpha is not.
        view.set_color(ZT_RGB32::from_argb(c.constant ? 0x80FF00FF : 0x8000FF00));
        for (const char* draw : {"first", "second"}) {
            ASSERT_TRUE(DrawInOnePicture(view, {&buffer})) << c.name;
            const Host::Picture picture = Read();
            KeepPicture(picture, std::string(c.name) + " " + draw);
            const uint32_t pixel = picture.AtDevice(10, 10);
            EXPECT_EQ(pixel & 0xFF00FF, 0u) << c.name << " " << draw;
            EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), static_cast<int>(kHalfGreen), 1)
                << c.name << " " << draw;
        }
        EXPECT_TRUE(CopyOf(buffer) && CopyOf(buffer)->IsDedicated()) << c.name;
    }
}

INSTANTIATE_ON_OWN_DRIVER_SETUPS(RenderBufferDraws);

}  // namespace
}  // namespace Brivant::Graphics::Testing

namespace Brivant::Graphics::Testing {
namespace {

// A line of a colour at each vertex blends them along its length, whatever the draw before it left of the shading:
// after a surface of one colour, drawn without blending its colours, it was drawn in its first vertex's colour alone.
TEST_P(RenderBufferDraws, LinesOfAColourAtEachVertexBlendThemWhateverWasDrawnBefore) {
    const float red = std::bit_cast<float>(kRed);
    const float blue = std::bit_cast<float>(kBlue);
    const ZT_RenderBuffer line(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, ZT_Render_Buffer_Flag::Color,
                                                        {4, 20, 0, red, 60, 20, 0, blue}, std::vector<uint32_t>{0, 1}));
    const ZT_RenderBuffer plain(FacingTriangle({4, 30, 0}, {20, 30, 0}, {4, 45, 0}));
    auto* coloredData = new ZT_RenderBuffer_Data(
        ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal | ZT_Render_Buffer_Flag::Color,
        {4, 30, 0, 0, 0, 1, red, 20, 30, 0, 0, 0, 1, red, 4, 45, 0, 0, 0, 1, red}, std::vector<uint32_t>{0, 1, 2});
    coloredData->set_no_culling(true);
    const ZT_RenderBuffer colored(coloredData);
    const ZT_Rendition view = PixelView();
    for (const auto& [name, before] : {std::pair{"after one colour", &plain}, std::pair{"after colours", &colored}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(DrawInOnePicture(view, {before, &line}));
        const Host::Picture picture = Read();
        KeepPicture(picture, name);
        // Pixel 32's centre lies (32.5 - 4) / 56 = 0.51 of the way from red to blue.
        const uint32_t middle = picture.AtDevice(32, 20);
        EXPECT_NEAR(Host::Red(middle), 255 * 0.49, 8);
        EXPECT_NEAR(Host::Blue(middle), 255 * 0.51, 8);
        EXPECT_GT(Host::Red(picture.AtDevice(8, 20)), Host::Blue(picture.AtDevice(8, 20)));
        EXPECT_LT(Host::Red(picture.AtDevice(56, 20)), Host::Blue(picture.AtDevice(56, 20)));
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
