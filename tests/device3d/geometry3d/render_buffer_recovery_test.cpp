// Render buffers of every kind where memory runs short: drawn through the shared batch of their material when their own
// copy gets no GPU buffers, and from copies of their own once it does; and drawn as before after the engine has given
// its resources up and taken them back.
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>
#include <zarvo/lighting.h>

#include <string>
#include <utility>
#include <vector>

#include "device3d/cached_geometry.h"
#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "render_buffer_fixture.h"
#include "support/driver_fixture.h"
#include "support/render_buffer_vertices.h"

namespace Brivant::Graphics::Testing {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;

class RenderBufferRecovery : public RenderBufferTest {
protected:
    ~RenderBufferRecovery() override { QRN::Diagnostics::SetFaults({}); }

    /// Draws `buffers` in one picture; with `refuse`, the engine refuses each its first two buffers, as a device short
    /// of memory does before the driver frees some and after.
    bool DrawAll(const ZT_Rendition& view, const std::vector<ZT_RenderBuffer>& buffers, bool refuse) {
        BeginPicture(view);
        bool drawn = true;
        for (const ZT_RenderBuffer& buffer : buffers) {
            if (refuse)
                QRN::Diagnostics::SetFaults({.refusedBuffers = 2});
            drawn = (*Options::DrawRenderBuffer.In(driver->current_options()))(driver.get(), view, buffer) && drawn;
            QRN::Diagnostics::SetFaults({});
        }
        EndPicture();
        return drawn;
    }

    /// The words of red vertices at `corners`.
    static std::vector<float> Vertices(uint32_t flags, const std::vector<std::pair<float, float>>& corners) {
        return RenderBufferVertices(flags, corners, kRed);
    }

    /// Red points at x 10 and 20 of row 5, unindexed, and at 30 and 40 by 16-bit indices; a red line along row 10 from
    /// x 10 to 30, and two along row 14 from 10 to 50 by 32-bit indices; triangles from (x0, 20), (x0 + 16, 20),
    /// (x0, 36): red at x0 4 unindexed and at 24 by 16-bit indices, and in the rendition's blue at 44.
    std::vector<ZT_RenderBuffer> EveryKind() {
        std::vector<ZT_RenderBuffer> buffers;
        const uint32_t c = ZT_Render_Buffer_Flag::Color;
        const uint32_t n = ZT_Render_Buffer_Flag::Normal;
        buffers.emplace_back(
            new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, c, Vertices(c, {{10, 5}, {20, 5}})));
        buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Points, c | n,
                                                      Vertices(c | n, {{30, 5}, {99, 99}, {40, 5}}),
                                                      std::vector<uint16_t>{0, 2}));
        buffers.emplace_back(
            new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, c, Vertices(c, {{10, 10}, {30, 10}})));
        buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Lines, c,
                                                      Vertices(c, {{10, 14}, {30, 14}, {50, 14}}),
                                                      std::vector<uint32_t>{0, 1, 1, 2}));
        const auto triangle = [&](float x0) {
            return std::vector<std::pair<float, float>>{{x0, 20}, {x0 + 16, 20}, {x0, 36}};
        };
        buffers.emplace_back(
            new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, c | n, Vertices(c | n, triangle(4))));
        buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, c | n,
                                                      Vertices(c | n, triangle(24)), std::vector<uint16_t>{0, 1, 2}));
        buffers.emplace_back(new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, n, Vertices(n, triangle(44)),
                                                      std::vector<uint32_t>{0, 1, 2}));
        for (ZT_RenderBuffer& buffer : buffers)
            buffer.Detach().set_no_culling(true);
        return buffers;
    }

    static void ExpectEveryKind(const Host::Picture& picture) {
        for (const int x : {10, 20, 30, 40})
            EXPECT_EQ(picture.AtDevice(x, 5), kRed) << "point " << x;
        EXPECT_EQ(picture.AtDevice(25, 5), kBlack);
        for (const int x : {12, 28})
            EXPECT_EQ(picture.AtDevice(x, 10), kRed) << "line " << x;
        for (const int x : {12, 28, 32, 48})
            EXPECT_EQ(picture.AtDevice(x, 14), kRed) << "line " << x;
        EXPECT_EQ(picture.AtDevice(7, 23), kRed);
        EXPECT_EQ(picture.AtDevice(27, 23), kRed);
        EXPECT_EQ(picture.AtDevice(47, 23), kBlue);
        EXPECT_EQ(picture.AtDevice(18, 34), kBlack);
    }
};

TEST_P(RenderBufferRecovery, RefusedBuffersOfTheirOwnTheyAreDrawnThroughTheSharedBatchAndFromTheirOwnOnceGranted) {
    const ZT_Rendition view = BlueView();
    // Others of the same kinds first, so that the shared batches have their buffers before any is refused.
    ASSERT_TRUE(DrawAll(view, EveryKind(), false));
    const std::vector<ZT_RenderBuffer> buffers = EveryKind();
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused their own buffers" : "drawn again");
        ASSERT_TRUE(DrawAll(view, buffers, refused));
        const Host::Picture picture = Read();
        KeepPicture(picture, refused ? "refused" : "again");
        ExpectEveryKind(picture);
        for (const ZT_RenderBuffer& buffer : buffers)
            EXPECT_EQ(CopyOf(buffer) && CopyOf(buffer)->IsDedicated(), !refused);
    }
}

TEST_P(RenderBufferRecovery, AfterTheEngineReleasesItsResourcesTheyAreDrawnAsBefore) {
    const ZT_Rendition view = BlueView();
    const std::vector<ZT_RenderBuffer> buffers = EveryKind();
    ASSERT_TRUE(DrawAll(view, buffers, false));
    ExpectEveryKind(Read());
    driver->EngineDevice()->ReleaseResources();
    driver->EngineDevice()->RestoreResources();
    for (const char* draw : {"first", "second"}) {
        SCOPED_TRACE(draw);
        ASSERT_TRUE(DrawAll(view, buffers, false));
        const Host::Picture after = Read();
        KeepPicture(after, std::string("after the release, ") + draw);
        ExpectEveryKind(after);
    }
}

// A copy too large for one fill of the shared batch is drawn a chunk at a time, and each chunk in every light pass: a
// triangle in the first chunk and one in the last are lit alike, as from the buffer's own copy. Nine lights of 0.05
// at the vertices take two passes; each adds 0.05 of white diffuse and 0.05 of white specular light to a white surface
// facing it, so that the nine give 0.9 of white: 230.
TEST_P(RenderBufferRecovery, EveryChunkOfASharedCopyIsLitByEveryLightPass) {
    ZT_Rendition view = PixelView();
    view.set_color(ZT_RGB32::from_argb(0xFFFFFFFF));
    view.set_light_list(ZT_Light_List(std::vector<ZT_Light>(9, ZT_Light::distant({0.05f, 0.05f, 0.05f}, {0, 0, -1}))));
    // A triangle at x 5 first and one at x 40 last, with more vertices than the shared batch holds between them,
    // in one corner away from the view.
    constexpr int kTriangles = 7000;
    std::vector<std::pair<float, float>> corners = {{5, 10}, {15, 10}, {5, 20}};
    for (int triangle = 2; triangle < kTriangles; ++triangle)
        corners.insert(corners.end(), {{-5, -5}, {-5, -5}, {-5, -5}});
    corners.insert(corners.end(), {{40, 10}, {50, 10}, {40, 20}});
    auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                          Vertices(ZT_Render_Buffer_Flag::Normal, corners));
    data->set_no_culling(true);
    const ZT_RenderBuffer buffer(data);
    // A small one first, so that the shared batch has its buffers before any is refused.
    ASSERT_TRUE(DrawAll(view, EveryKind(), false));
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "through the shared batch" : "from its own copy");
        ASSERT_TRUE(DrawAll(view, {buffer}, refused));
        const Host::Picture picture = Read();
        KeepPicture(picture, refused ? "chunked" : "own");
        for (const int x : {7, 42}) {
            const uint32_t pixel = picture.AtDevice(x, 12);
            for (const int shift : {0, 8, 16})
                EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), 230, 2) << std::hex << pixel << " at " << x;
        }
        EXPECT_EQ(CopyOf(buffer) && CopyOf(buffer)->IsDedicated(), !refused);
    }
}

// On a device that draws fewer vertices or primitives at once than a buffer holds (the limits of 16-bit indices), the
// buffer gets no copy of its own and is de-indexed into the shared batch at every draw: a triangle by its first
// indices and one by its last are both drawn, in the rendition's blue, with nothing between them.
TEST_P(RenderBufferRecovery, BuffersBeyondTheDevicesLimitsAreDrawnThroughTheSharedBatchAtEveryDraw) {
    struct Case {
        const char* name;
        QRN::Diagnostics::Faults limits;
        int repeats;  ///< Degenerate triangles between the two, to pass the primitive limit.
    };
    constexpr int kVertices = 65536 + 4464;
    for (const Case& c : {Case{"beyond the vertex limit", {.maxVertexIndex = 65535}, 0},
                          Case{"beyond the primitive limit", {.maxPrimitiveCount = 65535}, 66000}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<float, float>> corners(kVertices, {-5.0f, -5.0f});
        const uint32_t last = kVertices - 1;
        corners[0] = {5, 10};
        corners[1] = {15, 10};
        corners[2] = {5, 20};
        corners[last - 2] = {40, 10};
        corners[last - 1] = {50, 10};
        corners[last] = {40, 20};
        std::vector<uint32_t> indices = {0, 1, 2};
        for (int repeat = 0; repeat < c.repeats; ++repeat)
            indices.insert(indices.end(), {3, 4, 5});
        indices.insert(indices.end(), {last - 2, last - 1, last});
        auto* data = new ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind::Triangles, ZT_Render_Buffer_Flag::Normal,
                                              Vertices(ZT_Render_Buffer_Flag::Normal, corners), std::move(indices));
        data->set_no_culling(true);
        const ZT_RenderBuffer buffer(data);
        // A device's limits are read as it is established.
        driver.reset();
        QRN::Diagnostics::SetFaults(c.limits);
        Open();
        const ZT_Rendition view = BlueView();
        for (const char* draw : {"first", "second"}) {
            // Drawn here, not by DrawAll, which would lift the limits after the first draw.
            BeginPicture(view);
            const bool drawn = (*Options::DrawRenderBuffer.In(driver->current_options()))(driver.get(), view, buffer);
            EndPicture();
            ASSERT_TRUE(drawn) << draw;
            const Host::Picture picture = Read();
            KeepPicture(picture, std::string(c.name) + ", " + draw);
            EXPECT_EQ(picture.AtDevice(7, 12), kBlue) << draw;
            EXPECT_EQ(picture.AtDevice(42, 12), kBlue) << draw;
            EXPECT_EQ(picture.AtDevice(25, 12), kBlack) << draw;
            EXPECT_FALSE(CopyOf(buffer) && CopyOf(buffer)->IsDedicated()) << draw;
        }
    }
}

INSTANTIATE_ON_OWN_DRIVER_SETUPS(RenderBufferRecovery);

}  // namespace
}  // namespace Brivant::Graphics::Testing
