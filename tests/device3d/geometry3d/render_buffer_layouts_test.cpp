// Render buffers of every layout a host hands over, drawn twice by the test program's own copy of the driver: points
// and lines with and without colour words and normals, unindexed or with 16- or 32-bit indices, and triangles without
// indices. Each buffer fits the device's limits, so it is drawn from a copy of its own from its first draw on.
#include <gtest/gtest.h>
#include <qrn/diagnostics.h>

#include <format>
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
constexpr uint32_t kGreen = 0xFF00FF00;

enum class Indices { None, Bits16, Bits32 };

const char* NameOf(Indices indices) {
    switch (indices) {
        case Indices::None: return "no indices";
        case Indices::Bits16: return "16-bit indices";
        default: return "32-bit indices";
    }
}

class RenderBufferLayouts : public RenderBufferTest {
protected:
    /// Draws the buffer in two pictures, and checks each with `check`: the second draws the copy that the first made,
    /// as it is, without mapping a buffer again.
    template <class Check>
    void DrawTwice(const ZT_Rendition& view, const ZT_RenderBuffer& buffer, const std::string& label, Check check) {
        for (const bool second : {false, true}) {
            SCOPED_TRACE(second ? "second draw" : "first draw");
            int maps = -1;
            ASSERT_TRUE(Draw(view, buffer, &maps));
            const Host::Picture picture = Read();
            KeepPicture(picture, label + (second ? " second" : " first"));
            check(picture);
            ASSERT_TRUE(CopyOf(buffer));
            EXPECT_TRUE(CopyOf(buffer)->IsDedicated());
            if (second) {
                EXPECT_EQ(maps, 0);
            } else {
                EXPECT_GT(maps, 0);
            }
        }
    }

    /// A buffer of `kind` whose vertices lie at `corners` (z = 0), with a red colour word and the normal (0, 0, 1)
    /// where `flags` ask for them, and the indices 0, 1, ... of the vertices in order unless `indices` is None.
    static ZT_RenderBuffer_Data* Buffer(ZT_Render_Buffer_Kind kind, uint32_t flags, Indices indices,
                                        const std::vector<std::pair<float, float>>& corners) {
        std::vector<float> vertices = RenderBufferVertices(flags, corners, kRed);
        std::vector<uint32_t> order;
        for (uint32_t index = 0; index < corners.size(); ++index)
            order.push_back(index);
        switch (indices) {
            case Indices::None: return new ZT_RenderBuffer_Data(kind, flags, std::move(vertices));
            case Indices::Bits16:
                return new ZT_RenderBuffer_Data(kind, flags, std::move(vertices),
                                                std::vector<uint16_t>(order.begin(), order.end()));
            default: return new ZT_RenderBuffer_Data(kind, flags, std::move(vertices), order);
        }
    }
};

// Two points at (10, 20) and (20, 20), or a segment from (10, 20) to (30, 20): in the buffer's constant colour when it
// has one, else in its vertices' colour words, else in the rendition's colour.
TEST_P(RenderBufferLayouts, PointsAndLinesOfEveryLayoutAreDrawnInTheirColoursFromACopyOfTheirOwn) {
    const ZT_Rendition view = BlueView();
    for (const ZT_Render_Buffer_Kind kind : {ZT_Render_Buffer_Kind::Points, ZT_Render_Buffer_Kind::Lines}) {
        const bool points = kind == ZT_Render_Buffer_Kind::Points;
        for (const uint32_t flags : {0u, ZT_Render_Buffer_Flag::Color, ZT_Render_Buffer_Flag::Normal,
                                     ZT_Render_Buffer_Flag::Color | ZT_Render_Buffer_Flag::Normal}) {
            for (const Indices indices : {Indices::None, Indices::Bits16, Indices::Bits32}) {
                for (const bool constant : {false, true}) {
                    const std::string label = std::format("{}, flags {}, {}, {}", points ? "points" : "lines", flags,
                                                          NameOf(indices), constant ? "constant green" : "own colours");
                    SCOPED_TRACE(label);
                    ZT_RenderBuffer_Data* data =
                        Buffer(kind, flags, indices,
                               points ? std::vector<std::pair<float, float>>{{10, 20}, {20, 20}}
                                      : std::vector<std::pair<float, float>>{{10, 20}, {30, 20}});
                    if (constant)
                        data->set_color(ZT_RGB32::from_argb(kGreen), true);
                    const ZT_RenderBuffer buffer(data);
                    const uint32_t expected = constant                                      ? kGreen
                                              : (flags & ZT_Render_Buffer_Flag::Color) != 0 ? kRed
                                                                                            : kBlue;
                    DrawTwice(view, buffer, label, [&](const Host::Picture& picture) {
                        int inked = 0;
                        for (int y = 0; y < kHeight; ++y) {
                            for (int x = 0; x < kWidth; ++x) {
                                const uint32_t pixel = picture.AtDevice(x, y);
                                if (pixel == kBlack)
                                    continue;
                                ++inked;
                                EXPECT_EQ(pixel, expected) << "at " << x << ", " << y;
                                EXPECT_EQ(y, 20) << "at " << x;
                            }
                        }
                        if (points) {
                            EXPECT_EQ(picture.AtDevice(10, 20), expected);
                            EXPECT_EQ(picture.AtDevice(20, 20), expected);
                            EXPECT_EQ(inked, 2);
                        } else {
                            for (int x = 11; x <= 29; ++x)
                                EXPECT_EQ(picture.AtDevice(x, 20), expected) << "at " << x;
                        }
                    });
                }
            }
        }
    }
}

// Triangles without indices: every three vertices one triangle, from the buffer's own copy.
TEST_P(RenderBufferLayouts, TrianglesWithoutIndicesAreDrawnThreeVerticesATriangle) {
    const ZT_Rendition view = BlueView();
    for (const uint32_t flags :
         {ZT_Render_Buffer_Flag::Normal, ZT_Render_Buffer_Flag::Color | ZT_Render_Buffer_Flag::Normal}) {
        SCOPED_TRACE(flags);
        ZT_RenderBuffer_Data* data = Buffer(ZT_Render_Buffer_Kind::Triangles, flags, Indices::None,
                                            {{4, 4}, {20, 4}, {4, 20}, {40, 4}, {56, 4}, {40, 20}});
        data->set_no_culling(true);
        const ZT_RenderBuffer buffer(data);
        const uint32_t expected = (flags & ZT_Render_Buffer_Flag::Color) != 0 ? kRed : kBlue;
        DrawTwice(view, buffer, std::format("triangles flags {}", flags), [&](const Host::Picture& picture) {
            EXPECT_EQ(picture.AtDevice(7, 7), expected);
            EXPECT_EQ(picture.AtDevice(43, 7), expected);
            EXPECT_EQ(picture.AtDevice(30, 7), kBlack);
            EXPECT_EQ(picture.AtDevice(18, 18), kBlack);
        });
    }
}

INSTANTIATE_ON_OWN_DRIVER_SETUPS(RenderBufferLayouts);

}  // namespace
}  // namespace Brivant::Graphics::Testing
