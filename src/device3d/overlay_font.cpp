/*
 * Measures and draws the statistics overlay's text through the application's font engine, and
 * keeps each text object listed in the one font cache while it lives. Construction enters the
 * object in the cache and then acquires the font; destruction releases the font first and leaves
 * the cache after. A font handle of zero stands for no font, and measuring and drawing then return
 * at once.
 */
#include "device3d/overlay_font.h"

#include <ranges>

#include "base/coordinates.h"
#include "device3d/driver_stats.h"

namespace Brivant::Graphics {
namespace {

/// What a font reports to the engine's accounts, whose memory it does not use.
constexpr uint64_t kNominalByteSize = 264;
constexpr int32_t kVariablePitch = 2;

BrFontDescriptor OverlayFontDescriptor() {
    using Imp = BrFontDescriptorImp;
    BrFontDescriptor descriptor;
    *descriptor.imp = {
        .faceName = L"Verdana",
        .size = 18.0f,
        .bold = true,
        .pitch = kVariablePitch,
        .fieldsSet = Imp::kFaceName | Imp::kSize | Imp::kBold | Imp::kPitch,
    };
    return descriptor;
}

}  // namespace

FontCache& FontCache::On(QRN::Devices::AVirtualDevice& device) {
    // The constructor sets s_current, so the dereference below holds as soon as the new cache
    // exists. Once there is an instance, the device passed in no longer matters.
    if (!s_current)
        device.Caches().AddResourceCache(std::unique_ptr<FontCache>(new FontCache));
    return *s_current;
}

FontResource::FontResource(QRN::Devices::AVirtualDevice& device, const ZT_Renderer_Data& driver, std::string_view name)
    : m_driver(driver), m_title("BrivVX statistics(" + std::string(name) + ")"), m_path("VX/" + std::string(name)) {
    Name(QRN::Objects::Intern(L"DebugFont"));
    FontCache::On(device).Add(this);
}

FontResource::~FontResource() {
    // The cache goes with its device and may be gone before this object, in which case there is no
    // list to leave.
    if (FontCache* cache = FontCache::Current())
        cache->Remove(this);
}

uint64_t FontResource::MemorySize() const {
    return kNominalByteSize;
}

FontResourceGDI::FontResourceGDI(QRN::Devices::AVirtualDevice& device, const ZT_Renderer_Data& driver,
                                 std::string_view name, const VX_FontEngineHolder* fontEngine)
    : FontResource(device, driver, name), m_engine(fontEngine ? fontEngine->engine : nullptr) {
    uint64_t result = 0;
    if (m_engine)
        m_font = m_engine->AcquireFont(OverlayFontDescriptor(), &result);
}

FontResourceGDI::~FontResourceGDI() {
    // Only a non-null engine can have set the font, so a nonzero handle needs no check of
    // m_engine.
    if (m_font != 0)
        m_engine->ReleaseFont(m_font);
}

ZT_Rendition FontResourceGDI::RenditionWithFont() const {
    ZT_Rendition rendition(m_driver);
    rendition.set_text_font(m_font);
    return rendition;
}

void FontResourceGDI::MeasureText(std::wstring_view text, ZT_Int_Rectangle& rectangle) const {
    if (m_font == 0)
        return;
    const std::array<ZT_Point, 4> box =
        m_engine->MeasureString(RenditionWithFont(), {rectangle.left, rectangle.top}, text);
    // Fractions are cut toward zero: a left edge of 10 and a width of 52.7 give 62. As y grows
    // upward, the height is subtracted from the top.
    rectangle.right = SaturateToInt(double(rectangle.left) + std::trunc(box[2].x - box[0].x));
    rectangle.bottom = SaturateToInt(double(rectangle.top) - std::trunc(box[2].y - box[0].y));
}

void FontResourceGDI::DrawText(std::wstring_view text, IntPoint position, uint32_t argb) const {
    if (m_font == 0)
        return;
    ZT_Rendition rendition = RenditionWithFont();
    rendition.set_color(ZT_RGB32::from_argb(argb));
    for (const auto line : std::views::split(text, L'\n')) {
        m_engine->DrawString(rendition, {position.x, position.y}, {line.begin(), line.end()});
        // An empty line moves the position too, so in "a\n\nb" the b stands two line heights below
        // the a.
        position.y -= kOverlayLineHeight;
    }
}

}  // namespace Brivant::Graphics
