// Triangle strips and glyph quads of the 3D device's engine path: what the writers stage, and what the batches draw.
#include <gmock/gmock.h>

#include <qrn/diagnostics.h>
#include <zarvo/image.h>
#include <zarvo/rendition.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/engine_path_fixture.h"
#include "batches/triangle_batch.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::Blue;
using Host::Green;
using Host::Red;
using QRN::Diagnostics::LogKind;
using testing::ElementsAre;
using testing::ElementsAreArray;

/// The draws that the engine made while `draw` ran, once the draw thread has made them.
template <class Draw>
std::vector<QRN::Diagnostics::LogRecord> DrawsOf(Draw draw) {
    QRN::Diagnostics::LogDraws(true);
    draw();
    GetDrawThreadQueue().FlushDrawThread();
    std::vector<QRN::Diagnostics::LogRecord> draws;
    for (const QRN::Diagnostics::LogRecord& record : QRN::Diagnostics::DrawLog())
        if (record.kind == LogKind::Draw)
            draws.push_back(record);
    QRN::Diagnostics::LogDraws(false);
    return draws;
}

class StripStaging : public EnginePathTest {
protected:
    StripStaging() { Begin(); }
    ~StripStaging() override { EndAndRead(); }

    const VX_Buffers* Batch(BatchKey key) {
        const auto& batches = Driver().BufferSets().Batches();
        const auto found = batches.find(key);
        return found == batches.end() ? nullptr : static_cast<const VX_Buffers*>(found->second);
    }
    static std::vector<uint32_t> Words(const VX_Buffers& set) {
        const auto words = set.Vertices().Written();
        return {words.begin(), words.end()};
    }
    static std::vector<uint16_t> Indices(const VX_Buffers& set) {
        const auto written = set.Indices().Written();
        return {written.begin(), written.end()};
    }
    static constexpr BatchKey kColorTriangles = 0x0016000040000081;
    static constexpr BatchKey kTransparentColorTriangles = 0x0016010040000081;
    static constexpr BatchKey kLogicalTriangles = 0x0018000040000081;
};
INSTANTIATE_ON_SETUP(StripStaging, kDx11, false);

TEST_P(StripStaging, WriteOneTriangleOfThreeCoordinatesAndTheColourPerVertex) {
    const ZT_Point strip[] = {{10.5f, 20.25f, 0}, {30, 20, 0}, {20, 40, 0}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)};
    EnqueueColorPolytriangle(Driver(), 3, strip, colors, false, 1);
    const VX_Buffers* set = Batch(kColorTriangles);
    ASSERT_NE(set, nullptr);
    // The logical offsets are added; z is 0 and draw order off.
    const VertexPlacement place = Driver().Placement();
    const auto x = [&](float value) { return std::bit_cast<uint32_t>(value + place.offsetX); };
    const auto y = [&](float value) { return std::bit_cast<uint32_t>(value + place.offsetY); };
    const uint32_t z = std::bit_cast<uint32_t>(0.0f);
    EXPECT_THAT(Words(*set),
                ElementsAre(x(10.5f), y(20.25f), z, kRed, x(30), y(20), z, kGreen, x(20), y(40), z, kBlue));
    EXPECT_THAT(Indices(*set), ElementsAre(0, 1, 2));
}

TEST_P(StripStaging, TruncateIntegerCoordinatesTowardZeroWithoutOffsets) {
    const ZT_Point strip[] = {{-2.75f, 3.5f, 0}, {7.9f, -1.2f, 0}, {1, 2, 0}};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueColorPolytriangle(Driver(), 3, strip, &black, true, 0);
    const VX_Buffers* set = Batch(kLogicalTriangles);
    ASSERT_NE(set, nullptr);
    const std::vector<uint32_t> words = Words(*set);
    ASSERT_EQ(words.size(), 12u);
    const auto i = [](int32_t value) { return std::bit_cast<uint32_t>(value); };
    EXPECT_THAT(std::vector(words.begin(), words.begin() + 2), ElementsAre(i(-2), i(3)));
    EXPECT_THAT(std::vector(words.begin() + 4, words.begin() + 6), ElementsAre(i(7), i(-1)));
}

TEST_P(StripStaging, CountOneColourAndColoursPerPointByTheirAlphaWhateverTheRenderState) {
    const ZT_DCI_Point strip[] = {{10, 10, 0}, {10, 30, 0}, {40, 10, 0}};
    const ZT_RGB32 opaque = ZT_RGB32::from_argb(0xFFFF0000);
    const ZT_RGB32 almost = ZT_RGB32::from_argb(0xFEFF0000);
    // Colours per point count by their alpha while the render state does not blend, since the vertex-colour material
    // blends by it all the same: all opaque, the strip is opaque, and one alpha below 255 makes it translucent.
    const ZT_RGB32 opaqueColors[] = {opaque, opaque, opaque};
    EnqueueColorPolytriangle(Driver(), 3, strip, opaqueColors, false, 1);
    EXPECT_NE(Batch(kColorTriangles), nullptr);
    // Outside per-pixel transparency the opaque and the translucent share the writer's cache entry.
    Driver().BufferSets().ClearCaches();
    const ZT_RGB32 colors[] = {opaque, almost, opaque};
    EnqueueColorPolytriangle(Driver(), 3, strip, colors, false, 1);
    EXPECT_NE(Batch(kTransparentColorTriangles), nullptr);
    EXPECT_EQ(Driver().BufferSets().Batches().size(), 2u);
    EXPECT_NE(Driver().BufferSets().Transparent() & Batch(kTransparentColorTriangles)->BatchBit(), 0u);
    // One colour: its alpha alone decides.
    Driver().BufferSets().ClearCaches();
    EnqueueColorPolytriangle(Driver(), 3, strip, &almost, false, 0);
    EXPECT_EQ(Driver().BufferSets().Batches().size(), 2u);
}

TEST_P(StripStaging, CarryTheLastTwoPointsIntoTheEmptiedBatch) {
    // The batch holds 16,384 vertices and 32,768 indices: the first chunk is 10,922 triangles and its two closing
    // vertices, and the next chunk starts again from those two points.
    constexpr uint32_t kPoints = 10930;
    std::vector<ZT_Point> strip(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i)
        strip[i] = {static_cast<float>(i), i % 2 == 0 ? 10.0f : 30.0f, 0};
    const ZT_RGB32 black = Rgb(kBlack);
    EnqueueColorPolytriangle(Driver(), kPoints, strip.data(), &black, false, 0);
    const VX_Buffers* set = Batch(kColorTriangles);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->VertexCapacity(), 16384u);
    ASSERT_EQ(set->IndexCapacity(), 32768u);
    const std::vector<uint32_t> words = Words(*set);
    ASSERT_EQ(words.size(), 8u * 4);
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(std::bit_cast<float>(words[4 * v]), 10922.0f + v + Driver().Placement().offsetX) << v;
    EXPECT_THAT(Indices(*set), ElementsAre(0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 4, 5, 6, 5, 6, 7));
}

TEST_P(StripStaging, TintTexturedIntegerStripsWithTheFirstColourAndSeparateTheTranslucent) {
    Driver().Global().device.renderState.blend = true;
    const ZT_DCI_Point strip[] = {{10, 10, 0}, {10, 30, 0}, {40, 10, 0}, {40, 30, 0}};
    const float uvw[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
    const ZT_RGB32 colors[] = {Rgb(0xFF102030), Rgb(0xFF405060), Rgb(0xFF708090), Rgb(0x00A0B0C0)};
    EnqueuePolytriangle(Driver(), 4, strip, uvw, colors);
    Driver().Global().device.renderState.blend = false;

    const auto& batches = Driver().BufferSets().Batches();
    ASSERT_EQ(batches.size(), 1u);
    const BatchKey key = batches.begin()->first;
    EXPECT_EQ(key >> 48, MaterialKind::kVertexColorTexture);
    EXPECT_EQ((key >> 40) & 0xFF, 1u);
    EXPECT_EQ(key & 0x1FF0000000, static_cast<BatchKey>(BatchType::Triangles));
    // No texture is current: the effect's format has the position and the colour alone, or, where the material's own
    // flags give it, the coordinates as well, right behind the colour.
    const auto& set = *static_cast<const VX_Buffers*>(batches.begin()->second);
    const uint32_t stride = set.WordsPerVertex();
    ASSERT_TRUE(stride == 4u || stride == 6u) << stride;
    const std::vector<uint32_t> words = Words(set);
    ASSERT_EQ(words.size(), 4 * stride);
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(words[stride * v + 3], 0xFF102030u) << v;
        if (stride == 6) {
            EXPECT_EQ(std::bit_cast<float>(words[stride * v + 4]), uvw[3 * v]) << v;
            EXPECT_EQ(std::bit_cast<float>(words[stride * v + 5]), 1.0f - uvw[3 * v + 1]) << v;
        }
    }
    EXPECT_THAT(Indices(set), ElementsAre(0, 1, 2, 1, 2, 3));
}

TEST_P(StripStaging, PlaceTexturedVerticesInThePrecisionOfTheirPoints) {
    // The textured strip's own layout: position, colour and the coordinates as the second texture set, 6 words.
    VX_Buffers set(Driver(), Devices::AcquireFormat(0x20081), Devices::PrimitiveKind::kTriangleList,
                   MaterialKind::kVertexColorTexture, 1);
    ASSERT_EQ(set.WordsPerVertex(), 6u);
    const VertexPlacement place{.offsetX = 0.5f, .offsetY = 1.0f, .depthScale = 0.25f, .drawOrderDepth = 0.75f};
    WriteTexturedVertex(set, place, ZT_DCI_Point{16777217, -3, 2}, Rgb(0x80102030), 0.25f, 0.125f);
    WriteTexturedVertex(set, place, ZT_Point_D{16777217, 0.1, 2}, Rgb(kWhite), 1, 1);
    const std::vector<uint32_t> words = Words(set);
    ASSERT_EQ(words.size(), 12u);
    const auto f = [&](size_t at) { return std::bit_cast<float>(words[at]); };
    // An integer becomes a float before anything is added: 16,777,217 rounds to 16,777,216, which keeps the half.
    EXPECT_EQ(f(0), 16777216.0f);
    EXPECT_EQ(f(1), -2.0f);
    EXPECT_EQ(f(2), 1.25f);
    EXPECT_EQ(words[3], 0x80102030u);
    EXPECT_EQ(f(4), 0.25f);
    EXPECT_EQ(f(5), 0.875f);
    // A double point is worked out in double and rounded once.
    EXPECT_EQ(f(6), static_cast<float>(16777217.0 + 0.5));
    EXPECT_EQ(f(7), static_cast<float>(0.1 + 1.0));
    EXPECT_EQ(f(11), 0.0f);
}

using EngineStrips = EnginePathTest;
INSTANTIATE_ON_EVERY_SETUP(EngineStrips);

TEST_P(EngineStrips, FillARectangleExactly) {
    Begin();
    const std::vector<ZT_Point> strip = Rectangle(10, 109, 10, 29);
    const ZT_RGB32 red = Rgb(kRed);
    EnqueueColorPolytriangle(Driver(), 4, strip.data(), &red, false, 0);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "strip");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    EXPECT_TRUE(SamePicture(picture, Filled(10, 109, 10, 29, kRed)));
}

// A colour list blends by its own alpha whatever the pen says, so in draw order it is drawn after the opaque batches
// that it lies over, as any translucent primitive is: drawn before them, it would blend over the window and hide them
// behind its depth. Here a colour-list line over a strip of another batch, and a colour-list strip over lines.
TEST_P(EngineStrips, BlendAColourListOverWhatLiesBeneathItInDrawOrder) {
    constexpr uint32_t kHalfBlue = 0x800000FF;
    // 128/255 of blue over red and over white.
    constexpr uint32_t kOverRed = 0x7F0080;
    constexpr uint32_t kOverWhite = 0x7F7FFF;
    const std::vector<ZT_Point> area = Rectangle(10, 60, 10, 40);
    const ZT_RGB32 halfBlue = ZT_RGB32::from_argb(kHalfBlue);
    const ZT_RGB32 halfBlues[] = {halfBlue, halfBlue, halfBlue, halfBlue};
    // Three rows of lines, so that rows 24 and 25 lie under one line wherever the offsets of draw order put them.
    const auto drawLines = [&](const ZT_Rendition& pen, const ZT_RGB32* colors) {
        for (const int row : {24, 25, 26}) {
            const ZT_Point line[] = {Centre(0, row), Centre(100, row)};
            Driver().draw(ZT_Actions::ColorizedPolyline<ZT_Space::kDC>, pen, 2, line, colors, colors == nullptr);
        }
    };
    struct Case {
        const char* name;
        bool lineOverStrip;
    };
    for (const Case& c : {Case{"a line over a strip", true}, Case{"a strip over lines", false}}) {
        SCOPED_TRACE(c.name);
        // A driver of its own, whose batches are made in this order.
        ReplaceDriver();
        bool drawOrder = true;
        Driver().ExchangeDrawOrderFlag(&drawOrder);
        Begin();
        // An opaque pen: only the colour list's own alpha is below 255.
        ZT_Rendition red(Driver());
        red.set_color(Rgb(kRed));
        if (c.lineOverStrip) {
            Driver().draw(ZT_Actions::Polytriangle<ZT_Space::kDC>, red, 4, area.data());
            drawLines(red, halfBlues);
        } else {
            drawLines(red, nullptr);
            Driver().draw(ZT_Actions::ColorizedPolytriangle<ZT_Space::kDC>, red, 4, area.data(), halfBlues, false);
        }
        const Picture picture = EndAndRead();
        Driver().ExchangeDrawOrderFlag(nullptr);
        KeepPicture(picture, c.lineOverStrip ? "line_over_strip" : "strip_over_lines");
        const auto matches = [](uint32_t pixel, uint32_t expected) {
            return std::abs(Red(pixel) - Red(expected)) <= 1 && std::abs(Green(pixel) - Green(expected)) <= 1 &&
                   std::abs(Blue(pixel) - Blue(expected)) <= 1;
        };
        for (const int row : {24, 25}) {
            EXPECT_PRED2(matches, picture.AtDevice(30, row), kOverRed) << row;
            if (c.lineOverStrip) {
                EXPECT_PRED2(matches, picture.AtDevice(80, row), kOverWhite) << row;
            }
        }
        if (!c.lineOverStrip) {
            EXPECT_PRED2(matches, picture.AtDevice(30, 35), kOverWhite);
        }
    }
}

TEST_P(EngineStrips, DrawTheTrianglesOnBothSidesOfASplitOnceEach) {
    Begin();
    // The first fill of the batch takes 10,922 triangles (its 32,768 indices), the last of them points 10,921 to
    // 10,923; the next fill starts again from point 10,922. Only the triangles on either side of that seam have an
    // area: together they are a rectangle, translucent so that a pixel drawn twice would show.
    constexpr uint32_t kPoints = 20000;
    constexpr uint32_t kSeam = 10921;
    const std::vector<ZT_Point> quad = Rectangle(10, 109, 10, 29);
    std::vector<ZT_Point> strip(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i)
        strip[i] = quad[std::clamp<int64_t>(int64_t{i} - kSeam, 0, 3)];
    Driver().Global().device.renderState.blend = true;
    const ZT_RGB32 red = ZT_RGB32::from_argb(0x80FF0000);
    const auto draws = DrawsOf([&] { EnqueueColorPolytriangle(Driver(), kPoints, strip.data(), &red, false, 0); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 3 * 10922u);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "seam");
    // 255 x (1 - 128 / 255) = 127.
    EXPECT_TRUE(SamePicture(picture, Filled(10, 109, 10, 29, 0xFFFF7F7F), 1));
}

TEST_P(EngineStrips, DrawNoGlyphWithoutTheDistanceFieldTextEffect) {
    Begin();
    const ZT_DCI_Point corners[] = {{10, 10, 0}, {20, 10, 0}, {10, 20, 0}, {20, 20, 0}};
    const float uvw[] = {0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0};
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point line[] = {{10.5f, 59.5f, 0}, {60.5f, 59.5f, 0}};
    const auto draws = DrawsOf([&] {
        EnqueueTextDTGlyphs(Driver(), corners, nullptr, uvw);
        EnqueueTextDTGlyphs(Driver(), corners, &black, uvw);
        EXPECT_TRUE(Driver().BufferSets().Batches().empty());
        EnqueuePolyline(Driver(), 2, line, &black, 0);
        Driver().flush(true);
    });
    EXPECT_EQ(draws.size(), 1u);
    const Picture picture = EndAndRead();
    EXPECT_EQ(picture.At(15, kHeight - 1 - 15), kWhite);
    EXPECT_EQ(picture.At(30, kHeight - 1 - 60), kBlack);
}

// Out of memory, a textured strip's batch is refused and the strip lost; the next strip, after the host has changed
// the texture, makes the batch and must show its own texture, not the one current when the first was refused.
TEST_P(EngineStrips, DrawAStripInItsOwnTextureAfterTheBatchOfAnotherWasRefused) {
    const auto textureOf = [](uint32_t color) {
        const std::vector<uint32_t> texels(4, color);
        return ZT_Simple_Image_Texture(ZT_Shared_Image(2, 2, ZT_Raster_Format::RGB32, 0, texels.data()));
    };
    const auto bind = [this](const ZT_Texture& texture) {
        ZT_Rendition rendition;
        rendition.set_surface(ZT_Surface({.kind = ZT_Surface_Kind::Standard, .texture = texture}));
        return Driver().BindHostTexture(rendition);
    };
    const ZT_Texture red = textureOf(kRed);
    const ZT_Texture green = textureOf(kGreen);
    const float uvw[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
    const std::vector<ZT_Point> refused = Rectangle(10, 49, 10, 29);
    const std::vector<ZT_Point> drawn = Rectangle(110, 149, 10, 29);
    Begin();
    ASSERT_TRUE(bind(red));
    QRN::Diagnostics::SetFaults({.refusedBuffers = 1});
    EnqueuePolytriangle(Driver(), 4, refused.data(), uvw, nullptr);
    QRN::Diagnostics::SetFaults({});
    ASSERT_TRUE(Driver().BufferSets().Batches().empty());
    ASSERT_TRUE(bind(green));
    EnqueuePolytriangle(Driver(), 4, drawn.data(), uvw, nullptr);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "after_refused");
    EXPECT_TRUE(SamePicture(picture, Filled(110, 149, 10, 29, kGreen)));
}

/// Draw order on, blending on and alpha 128: a red strip, a green closed outline over it and a blue strip over both.
class TransparentOrder : public EnginePathTest {
protected:
    TransparentOrder() : m_rendition(Driver()) {
        m_hostDrawOrder = Driver().ExchangeDrawOrderFlag(&m_drawOrder);
        Begin();
        m_rendition.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
        m_rendition.set_transparency(true);
    }
    ~TransparentOrder() override { Driver().ExchangeDrawOrderFlag(m_hostDrawOrder); }

    void Strip(const std::vector<ZT_Point>& strip, ZT_RGB32 color) {
        Driver().SyncPrimitiveState(m_rendition, {});
        EnqueueColorPolytriangle(Driver(), 4, strip.data(), &color, false, 0);
    }
    void Outline(ZT_RGB32 color) {
        Driver().SyncPrimitiveState(m_rendition, {});
        const ZT_Point outline[] = {{20, 50, 0}, {80, 50, 0}, {80, 60, 0}, {20, 60, 0}, {20, 50, 0}};
        EnqueuePolyline(Driver(), 5, outline, &color, 0);
    }
    std::vector<QRN::Diagnostics::LogRecord> DrawScene(uint8_t alpha) {
        return DrawsOf([&] {
            Strip(Rectangle(10, 49, 10, 89), Rgb(kRed).with_alpha(alpha));
            Outline(Rgb(kGreen).with_alpha(alpha));
            Strip(Rectangle(50, 89, 40, 70), Rgb(kBlue).with_alpha(alpha));
            Driver().flush(true);
        });
    }

    bool m_drawOrder = true;
    const bool* m_hostDrawOrder = nullptr;
    ZT_Rendition m_rendition;
};
INSTANTIATE_ON_EVERY_SETUP(TransparentOrder);

TEST_P(TransparentOrder, DrawsEachTranslucentBatchBeforeTheNextAndBlendsEachOnce) {
    EXPECT_EQ(DrawScene(128).size(), 3u);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "scene");
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());

    // Half of each colour over what lies below: 128/255 of the new colour.
    const auto column = [&](int x) {
        std::vector<uint32_t> pixels;
        for (int y = 48; y <= 52; ++y)
            pixels.push_back(picture.At(x, kHeight - 1 - y) & 0xFFFFFF);
        return pixels;
    };
    const auto matches = [](uint32_t pixel, int r, int g, int b) {
        return std::abs(Red(pixel) - r) <= 1 && std::abs(Green(pixel) - g) <= 1 && std::abs(Blue(pixel) - b) <= 1;
    };
    // Column 30 crosses the outline's bottom edge over the red strip; column 70 crosses it under the blue one.
    const std::vector<uint32_t> red = column(30);
    EXPECT_EQ(std::ranges::count_if(red, [&](uint32_t p) { return matches(p, 127, 191, 63); }), 1)
        << testing::PrintToString(red);
    EXPECT_EQ(std::ranges::count_if(red, [&](uint32_t p) { return matches(p, 255, 127, 127); }), 4)
        << testing::PrintToString(red);
    const std::vector<uint32_t> blue = column(70);
    EXPECT_EQ(std::ranges::count_if(blue, [&](uint32_t p) { return matches(p, 63, 127, 191); }), 1)
        << testing::PrintToString(blue);
}

TEST_P(TransparentOrder, LetsOpaqueBatchesWaitWhileTheDepthKeepsTheOrder) {
    // The strips share a batch; the outline has its own.
    EXPECT_EQ(DrawScene(255).size(), 2u);
    const Picture picture = EndAndRead();
    KeepPicture(picture, "opaque");
    EXPECT_EQ(picture.At(30, kHeight - 1 - 30), kRed);
    EXPECT_EQ(picture.At(60, kHeight - 1 - 55), kBlue);
    EXPECT_EQ(picture.At(70, kHeight - 1 - 30), kWhite);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
