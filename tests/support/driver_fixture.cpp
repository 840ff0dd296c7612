/*
 * Draws through a view of the driver module and holds the pixels read back against expected ones.
 * Each picture is read before it is ended, so a comparison works on a copy in hand and not on the
 * window. Failed comparisons leave enlarged PNG files beside the test program.
 */
#include "support/driver_fixture.h"

#include <algorithm>
#include <filesystem>
#include <format>

namespace Brivant::Graphics::Testing {
namespace {

/// About how wide a kept picture is.
constexpr int kKeptWidth = 768;

std::filesystem::path PictureFolder() {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return std::filesystem::path(program).parent_path() / "pictures";
}

}  // namespace

// `emplace` destroys the earlier view before it builds the new one, so references to the old view
// end here. The API of the test replaces whatever device the caller's settings named.
View& DriverTest::Open(Host::ViewSettings settings) {
    const std::string_view api = GetParam().name;
    settings.virtualDevice.assign(api.begin(), api.end());
    return m_view.emplace(m_module, settings);
}

void DriverTest::ForEachLevel(const std::function<void()>& test) {
    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        // Fetched anew for each level, since `test` may have opened another view or closed this
        // one. The last level stays set afterwards.
        CurrentView().SetLevel(level);
        test();
    }
}

Picture DriverTest::Render(const std::function<void(View&)>& draw) {
    View& view = CurrentView();
    view.BeginPicture(kWindowColor);
    draw(view);
    Picture picture = view.ReadPicture();
    view.EndPicture();
    return picture;
}

Picture DriverTest::RenderLongTerm(const std::function<void(View&)>& draw) {
    return Render([&](View& view) {
        view.BeginLongTermData();
        draw(view);
        view.EndLongTermData();
    });
}

::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, int tolerance) {
    // Sizes come first: 2 x 6 and 3 x 4 pictures hold equally many pixels and could otherwise pass
    // as the same.
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        return ::testing::AssertionFailure() << std::format("the picture is {} x {}, not {} x {}", actual.Width(),
                                                            actual.Height(), expected.Width(), expected.Height());
    }

    const auto [got, wanted] = std::ranges::mismatch(actual.Pixels(), expected.Pixels(), [=](uint32_t a, uint32_t b) {
        return Host::ColorDistance(a, b) <= tolerance;
    });
    if (got == actual.Pixels().end())
        return ::testing::AssertionSuccess();

    // In a picture 64 wide, index 130 is column 2 of row 2.
    const auto index = static_cast<int>(got - actual.Pixels().begin());
    KeepPicture(expected, "expected");
    return ::testing::AssertionFailure() << std::format(
               "{} pixels differ; the first, in column {} of row {}, is {:08X} and not {:08X} (see {})",
               Host::CountDifferences(actual, expected, tolerance), index % actual.Width(), index / actual.Width(),
               *got, *wanted, KeepPicture(actual, "actual"));
}

// Call it only while a test runs, as there is no current test info otherwise.
std::string KeepPicture(const Picture& picture, const std::string& label) {
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::format("{}.{}.{}.png", test.test_suite_name(), test.name(), label);
    // Parameterised tests have a slash in their names, which would lead into a folder that nobody
    // made: `AreRed/Dx11` becomes `AreRed.Dx11`.
    std::ranges::replace(name, '/', '.');

    const std::filesystem::path folder = PictureFolder();
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    // A picture 64 wide is enlarged 12 times; one wider than 768 keeps its size, and the inner
    // `max` keeps a width of 0 from dividing.
    EXPECT_TRUE(picture.Enlarged(std::max(1, kKeptWidth / std::max(1, picture.Width()))).WritePng(path)) << path;
    return path;
}

// All four edges are included, and y runs upward: at a height of 48, y = 0 is row 47.
void Fill(Picture& picture, const ZT_Int_Rectangle& rectangle, uint32_t color) {
    for (int y = rectangle.bottom; y <= rectangle.top; ++y) {
        for (int x = rectangle.left; x <= rectangle.right; ++x)
            picture.At(x, picture.Height() - 1 - y) = color;
    }
}

std::optional<ZT_Point_D> InkMiddle(const Picture& picture, uint32_t color) {
    // The extent starts inside out, so the first inked pixel sets all four sides and `right` stays
    // -1 when there is none. Inked columns 10 to 13 give a middle of 11.5.
    int left = picture.Width(), right = -1, bottom = picture.Height(), top = -1;
    for (int row = 0; row < picture.Height(); ++row)
        for (int column = 0; column < picture.Width(); ++column) {
            const uint32_t pixel = picture.AtDevice(column, row);
            if (Host::ColorDistance(pixel, color) < Host::ColorDistance(pixel, kWindowColor)) {
                left = std::min(left, column);
                right = std::max(right, column);
                bottom = std::min(bottom, row);
                top = std::max(top, row);
            }
        }
    if (right < 0)
        return std::nullopt;
    return ZT_Point_D{(left + right) * 0.5, (bottom + top) * 0.5, 0};
}

}  // namespace Brivant::Graphics::Testing
