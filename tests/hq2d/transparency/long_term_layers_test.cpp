// Per-pixel transparency as the host sees it: through the loaded module, its options and its draw actions.
#include <array>
#include <format>
#include <string_view>

#include "host/loaded_module.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

/// Red, then green, then blue, each at alpha 128, make (63, 95, 160) on white.
constexpr std::array<uint32_t, 3> kLayers = {0x80FF0000, 0x8000FF00, 0x800000FF};
constexpr uint32_t kLayersOnWhite = 0xFF3F5FA0;

/// In the order in which a flush draws them.
enum class Family { Triangle, Dot, WideLine, WideArc };
constexpr int kFamilies = 4;
constexpr int kCombinations = kFamilies * kFamilies * kFamilies;

/// Each combination of three families has a cell of its own, on a grid of eight by eight.
constexpr int kCellSize = 16;
constexpr int kSize = 8 * kCellSize;

ZT_Point CenterOf(int combination) {
    return {float(combination % 8 * kCellSize + kCellSize / 2), float(combination / 8 * kCellSize + kCellSize / 2)};
}

/// Covers the pixel `at` with the solid part of a primitive.
void Cover(View& view, ZT_Rendition pen, Family family, ZT_Point at) {
    if (family == Family::WideLine || family == Family::WideArc)
        pen.set_line_weight(5);

    const ZT_Point corners[] = {{at.x - 4, at.y - 3}, {at.x + 4, at.y - 3}, {at.x, at.y + 4}};
    const ZT_Point ends[] = {{at.x - 3, at.y - 3}, {at.x + 3, at.y + 3}};
    switch (family) {
        case Family::Triangle: return view.Draw(ZT_Actions::Polytriangle<ZT_Space::k2D>, pen, 3, corners);
        case Family::Dot: return view.Draw(ZT_Actions::Dot<ZT_Space::k2D>, pen, at, nullptr);
        case Family::WideLine: return view.Draw(ZT_Actions::Polyline<ZT_Space::k2D>, pen, 2, ends);
        case Family::WideArc:
            return view.Draw(ZT_Actions::EllipticalArcDC, pen, {at.x, at.y - 10}, {10, 10}, 1.1, 2.0, 0.0, nullptr);
    }
}

using LongTermLayers = DriverTest;
INSTANTIATE_ON_EVERY_API(LongTermLayers);

TEST_P(LongTermLayers, BlendInTheHostsOrderWhateverTheirFamilies) {
    View& view = Open({.width = kSize, .height = kSize, .level = Level::Advanced});

    // All but the upper right quarter.
    constexpr float kLow = -0.5f, kMiddle = kSize / 2 - 0.5f, kHigh = kSize - 0.5f;
    const ZT_Contour_Set concave({ZT_Contour{
        {kLow, kLow}, {kHigh, kLow}, {kHigh, kMiddle}, {kMiddle, kMiddle}, {kMiddle, kHigh}, {kLow, kHigh}}});

    for (const bool clipped : {false, true}) {
        view.BeginPicture(kWhite);
        view.BeginLongTermData();
        ZT_Rendition pen = view.Pen(kLayers[0]);
        if (clipped)
            pen.set_complex_clip(concave);
        for (int combination = 0; combination < kCombinations; ++combination) {
            for (int families = combination; const uint32_t color : kLayers) {
                pen.set_color(ZT_RGB32::from_argb(color));
                Cover(view, pen, Family(families % kFamilies), CenterOf(combination));
                families /= kFamilies;
            }
        }
        view.EndLongTermData();
        const Picture picture = view.ReadPicture();
        view.EndPicture();

        for (int combination = 0; combination < kCombinations; ++combination) {
            const ZT_Point at = CenterOf(combination);
            const uint32_t expected = clipped && at.x > kMiddle && at.y > kMiddle ? kWhite : kLayersOnWhite;
            const uint32_t pixel = picture.AtDevice(int(at.x), int(at.y));
            EXPECT_LE(Host::ColorDistance(pixel, expected), 2)
                << std::format("combination {}, clipped {}: {:08X}", combination, clipped, pixel);
        }
    }
}

// The section's targets keep the size of the largest window yet, here the window before it shrank. Dots drawn over a
// wide line are flushed before it, and must stay in front of it all the same.
TEST_P(LongTermLayers, StayInTheHostsOrderAfterTheWindowShrank) {
    View& view = Open({.width = kSize, .height = kSize + 24, .level = Level::Advanced});
    Render([](View&) {});
    view.Resize(kSize, kSize / 2);

    constexpr int kDots = 12;
    constexpr float kRow = 20;
    const Picture picture = RenderLongTerm([&](View& drawn) {
        ZT_Rendition pen = drawn.Pen(kBlack);
        pen.set_line_weight(5);
        const ZT_Point line[] = {{4, kRow}, {kSize - 4, kRow}};
        drawn.Draw(ZT_Actions::Polyline<ZT_Space::k2D>, pen, 2, line);
        pen.set_color(Rgb(kRed));
        for (int dot = 0; dot < kDots; ++dot)
            drawn.Draw(ZT_Actions::Dot<ZT_Space::k2D>, pen, ZT_Point{float(8 + 9 * dot), kRow}, nullptr);
    });

    for (int dot = 0; dot < kDots; ++dot)
        EXPECT_EQ(picture.AtDevice(8 + 9 * dot, int(kRow)), kRed) << "dot " << dot;
    EXPECT_EQ(picture.AtDevice(12, int(kRow)), kBlack);
}

// The effect loader pastes these together, and has no include files to offer them.
TEST(TransparencySources, AreResourcesThatIncludeNothingOncePasted) {
    const Host::LoadedModule module;
    for (const wchar_t* name : {L"oit_screenDX11", L"oit_colorDX11", L"oit_commonDX11", L"oit_fragDX11"}) {
        const std::span bytes = module.Resource(name, L"VX_SHADER");
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ASSERT_FALSE(text.empty()) << name;

        if (const size_t lastInclude = text.rfind("#include"); lastInclude != text.npos) {
            const size_t guard = text.find("#ifndef OIT_HEADER_STRING");
            EXPECT_LT(guard, text.find("#include")) << name;
            EXPECT_LT(lastInclude, text.find("#endif", guard)) << name;
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
