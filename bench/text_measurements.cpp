// Text on the 3D device at Advanced: glyphs whose distance fields the device keeps, drawn through its option
// "FreeType Distance Transform Func", against the glyphs of strings through the text action, which the 2D pipeline
// draws.
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "device3d/host_interface_3d.h"
#include "host/text_effect.h"
#include "host/typeface.h"
#include "measurements.h"

namespace Brivant::Bench {
namespace {

namespace Options = Graphics::Options;

/// The character codes of the kept glyphs: those of printable ASCII.
constexpr uint32_t kFirstCode = 32;
constexpr uint32_t kCodes = 95;
/// A glyph's field: 32 texels a side, drawn over 16 pixels.
constexpr int kFieldSide = 32;
constexpr int kGlyphPixels = 16;
/// A kept glyph is drawn on its own while the scissor test is on, as it is in the window, and costs a frame of 2,000
/// what 20,000 glyphs of strings cost.
constexpr size_t kStoredGlyphs = 2'000;
constexpr size_t kGlyphs = 20'000;
constexpr size_t kGlyphBatch = 4000;
/// The strings of the text action: ten glyphs each.
constexpr std::wstring_view kString = L"Flange 150";

/// The distance transform of a disc: 255 far inside, 0 far outside, 128 on its outline, 8 texels from one to the other.
std::vector<uint8_t> DiscField() {
    std::vector<uint8_t> field(size_t{kFieldSide} * kFieldSide);
    constexpr double kCentre = kFieldSide / 2.0, kRadius = kFieldSide / 3.0, kSpread = 8;
    for (int y = 0; y < kFieldSide; ++y) {
        for (int x = 0; x < kFieldSide; ++x) {
            const double inside = kRadius - std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre);
            const double value = std::clamp(0.5 + inside / (2 * kSpread), 0.0, 1.0);
            field[size_t(y) * kFieldSide + size_t(x)] = static_cast<uint8_t>(std::lround(value * 255));
        }
    }
    return field;
}

}  // namespace

void Measurements::InstallTextEffect() {
    if (!m_device3D)
        throw std::runtime_error("only the 3D device draws distance-field glyphs");
    if (m_textEffectInstalled)
        return;
    const std::wstring folder = Host::InstallTextEffect();
    const auto status = Options::Status.In(m_view.Device().current_options());
    if (folder.empty() || !status || !*status)
        throw std::runtime_error("the text effect cannot be put into the driver's shader folder");
    Graphics::VX_StatusRequest request{.pointer = folder.c_str()};
    const auto command = static_cast<int32_t>(Graphics::VX_Status::SetShaderFolder);
    (*status)(&request, &command);
    m_textEffectInstalled = true;
}

void Measurements::DrawStoredDistanceGlyph(size_t i, const ZT_Rendition& pen) {
    static const std::vector<uint8_t> field = DiscField();
    const ZT_Point& at = m_segments[i].ends[0];
    const auto x = static_cast<int32_t>(at.x), y = static_cast<int32_t>(at.y);
    // In strip order, the first two corners on the field's first row.
    const std::array<ZT_DCI_Point, 4> corners = {
        {{x, y + kGlyphPixels, 0}, {x + kGlyphPixels, y + kGlyphPixels, 0}, {x, y, 0}, {x + kGlyphPixels, y, 0}}};
    const ZT_RGB32 ink = ZT_RGB32::from_argb(kLineColor);
    m_view.Get(Options::DistanceTransformGlyph)(m_view.Device(), pen, corners.data(), &ink, kFieldSide, kFieldSide,
                                                kFieldSide, kFirstCode + uint32_t(i % kCodes), field.data());
}

double Measurements::StoredDistanceGlyphNanoseconds() {
    InstallTextEffect();
    const ZT_Rendition pen = m_view.Pen(kLineColor);
    // The first frame keeps every code's field.
    double milliseconds = 0;
    for (int frame = 0; frame < 2; ++frame)
        Frame([&] {
            milliseconds = HostTime(kStoredGlyphs, kGlyphBatch, [&](size_t i) { DrawStoredDistanceGlyph(i, pen); });
        });
    return milliseconds * 1e6 / double(kStoredGlyphs);
}

double Measurements::AllocationsPerStoredDistanceGlyph() {
    InstallTextEffect();
    if (!m_allocations)
        m_allocations.emplace(m_module.Library().Handle());
    const ZT_Rendition pen = m_view.Pen(kLineColor);
    const auto frame = [&] {
        Frame([&] {
            for (size_t i = 0; i < kStoredGlyphs; ++i)
                DrawStoredDistanceGlyph(i, pen);
        });
    };
    frame();
    const uint64_t before = m_allocations->Count();
    frame();
    return static_cast<double>(m_allocations->Count() - before) / double(kStoredGlyphs);
}

double Measurements::HQGlyphNanoseconds() {
    if (!m_device3D)
        throw std::runtime_error("the text action is measured on the 3D device");
    Host::Typeface sans;
    constexpr double kSize = 16;
    Host::Typeface::TextObject& object = sans.ForSize(kSize);
    const double scale = kSize / Vornhelm::Brivant::PAL::Freetype_Font::kUnitsPerEm;
    object.parameters = {.xScale = scale, .yScale = scale};
    // Laid out once: what is timed is the driver's work for each string.
    const Host::TextLayout layout = Host::Typeface::LayOut(object, kString);
    const ZT_Rendition pen = m_view.Pen(kLineColor);
    const size_t strings = kGlyphs / kString.size();
    const auto draw = [&](size_t i) {
        const ZT_Point& at = m_segments[i].ends[0];
        object.parameters.setDevicePosition(at.x, at.y);
        m_view.Draw(ZT_Actions::Text, pen, &object, layout.corners.data(), kString.data(),
                    static_cast<int>(kString.size()), /*generate_now=*/true);
    };
    // The first frame makes the glyphs.
    double milliseconds = 0;
    for (int frame = 0; frame < 2; ++frame)
        Frame([&] { milliseconds = HostTime(strings, kGlyphBatch / kString.size(), draw); });
    return milliseconds * 1e6 / double(strings * kString.size());
}

}  // namespace Brivant::Bench
