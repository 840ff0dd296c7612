// The fixture for "a driver in a window, and its pixels". Everything goes through the loaded module.
//
//     using Polylines = DriverTest;
//     INSTANTIATE_ON_EVERY_API(Polylines);
//
//     TEST_P(Polylines, AreRed) {
//         ForEachLevel([&] {
//             const Picture picture = Render([&](View& view) { view.Draw(action, view.Pen(0xFFFF0000), 2, line); });
//             EXPECT_EQ(picture.AtDevice(30, 20), 0xFFFF0000);
//         });
//     }
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "host/view.h"
#include "support/api.h"

namespace Brivant::Graphics::Testing {

using Host::Level;
using Host::Picture;
using Host::View;

inline constexpr Level kLevels[] = {Level::Basic, Level::Medium, Level::Advanced, Level::Fallback};
inline constexpr uint32_t kWindowColor = 0xFF102030;

/// Parameterised by the API. The level is an argument, since changing it is far cheaper than starting a process.
class DriverTest : public ::testing::TestWithParam<Api> {
protected:
    /// Replaces the view by a new one on the test's API.
    View& Open(Host::ViewSettings settings = {});
    /// The view, opened with 64 x 48 pixels at the Basic level if there is none yet.
    View& CurrentView() { return m_view ? *m_view : Open(); }
    void Close() { m_view.reset(); }
    const Host::DriverModule& Module() const { return m_module; }

    /// Runs `test` with the view at each level in turn; failures name the level.
    void ForEachLevel(const std::function<void()>& test);

    /// One whole picture on `kWindowColor`, read back before it is shown.
    Picture Render(const std::function<void(View&)>& draw);
    /// The same, with the drawing done as long-term data.
    Picture RenderLongTerm(const std::function<void(View&)>& draw);

private:
    Host::DriverModule m_module;
    std::optional<View> m_view;
};

/// Passes when no pixel is more than `tolerance` from the expected one. A failure names the first that is, and keeps
/// both pictures with `KeepPicture`.
::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, int tolerance = 0);

/// Writes the picture, enlarged, into the program's folder "pictures" under the running test's name and `label`.
/// Answers the file's path.
std::string KeepPicture(const Picture& picture, const std::string& label);

/// Sets the pixels of a rectangle in the host's coordinates.
void Fill(Picture& picture, const ZT_Int_Rectangle& rectangle, uint32_t color);

/// The middle of the extent of the pixels nearer to `color` than to `kWindowColor`, in the host's coordinates; none
/// when no pixel is.
std::optional<ZT_Point_D> InkMiddle(const Picture& picture, uint32_t color);

}  // namespace Brivant::Graphics::Testing
