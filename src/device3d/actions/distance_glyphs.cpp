// Distance-field text on the 3D device: the host's text drawing hands over one glyph at a time, as the distance
// transform of its bitmap. The driver keeps each bitmap once on its font-map pages, told apart by its code, its size
// and its texels, since a code has another bitmap in each typeface, and queues the glyph's quad on the text material,
// which samples the page that holds it.
//
// Texture coordinates. A page holds a bitmap bottom row first, and the text batch turns each v into 1 - v: the
// corners, in strip order, take (left, 1 - bottom), (right, 1 - bottom), (left, 1 - top), (right, 1 - top), so that
// the first two corners lie on the bitmap's first row.
#include <array>
#include <exception>
#include <optional>
#include <utility>

#include "batches/triangle_batch.h"
#include "device3d/driver_3d.h"
#include "device3d/font_map_pages.h"

namespace Brivant::Graphics {
namespace {

/// Three coordinates a corner: u, v and an unused w.
std::array<float, 12> GlyphTextureCoordinates(const FontMapGlyph& glyph) {
    const float first = 1.0f - glyph.bottom;
    const float last = 1.0f - glyph.top;
    return {glyph.left, first, 0, glyph.right, first, 0, glyph.left, last, 0, glyph.right, last, 0};
}

}  // namespace

void VX_Driver::DrawDistanceFieldGlyphs(const ZT_Rendition& rendition, const ZT_DCI_Point* corners,
                                        const ZT_RGB32* color, int width, int height, int stride, uint32_t code,
                                        const uint8_t* bitmap) {
    // A light's depth map takes surfaces alone, and the pass that shadows the picture with it draws the surfaces
    // again: text goes into neither, or it would cast shadows, or be blended twice over itself.
    if (!corners || IsDrawingShadowMap())
        return;
    // The glyph's outline blends whatever the pen, so the strips that consolidation holds are drawn first, as the
    // section stands.
    m_consolidation.FlushBeforeBlending();
    // The glyph's own flushes and state keep a run of glyphs past the section going. Within a run, what those
    // flushes draw is the run's glyphs queued so far, which go into the window as outside the lists.
    const PastSectionScope pastSectionScope{*this};
    struct InGlyph {
        bool& flag;
        const bool outer = std::exchange(flag, true);
        ~InGlyph() { flag = outer; }
    } inGlyph{m_inGlyph};
    // What counts is whether the bitmap has a glyph afterwards, stored now or before.
    const std::optional<FontMapGlyphKey> key = TextFontMapManager::KeyOf(code, bitmap, height, width, stride);
    TextFontMapManager::AddGlyph(key, bitmap, stride, *this);
    TextFontMapManager::SelectFont(*this);
    const TextFontMapManager* manager = TextFontMapManager::Of(*this);
    const FontMapGlyph* glyph = manager && key ? manager->Find(*key) : nullptr;

    // The material takes the highlight once for its batch: the glyphs queued with the other value go first.
    const bool highlight = rendition.face_mode() != ZT_Face_Mode::Solid;
    if (highlight != m_textHighlight) {
        flush(true);
        m_textHighlight = highlight;
    }
    if (!glyph || !manager->HoldsPage(glyph->page))
        return;
    const std::array<float, 12> texCoords = GlyphTextureCoordinates(*glyph);

    SyncPrimitiveState(rendition, {.blend = BlendRule::ColorList, .setsShading = false});

    // Text is not scissored: the test goes off for the glyph, drawing what is queued under it first, and comes back
    // after it. Within a run of glyphs with nothing else between them it comes back only after the run, before the
    // next thing that is drawn or sets the scissor, so that the run's glyphs are drawn together; a glyph left by an
    // exception sets it back at once.
    struct ScissorRestore {
        VX_Driver& driver;
        const bool scissor = driver.m_scissorAfterGlyphs.value_or(Record().renderState.scissor);
        const int exceptions = std::uncaught_exceptions();
        ~ScissorRestore() {
            driver.m_scissorAfterGlyphs.reset();
            if (std::uncaught_exceptions() > exceptions)
                driver.ChangeRenderState(Record().renderState.scissor, scissor);
            else if (Record().renderState.scissor != scissor)
                driver.m_scissorAfterGlyphs = scissor;
        }
    } restore{*this};
    BindScissorState(false);

    // The text effect writes nothing into the per-pixel lists, into which the engine path draws a section on
    // Direct3D 11: there the glyph goes straight into the window, over what the section has drawn so far, and the
    // section goes on over it. The first glyph of a run composites the section, sets it aside and has the engine bind
    // the window's target in place of the section's; the glyphs that follow it with nothing else between are queued
    // together into the window as it stands. The section is taken up, the run's queued glyphs drawn first, before the
    // next thing that draws into it or reads it. A view applied anew within the glyph took the section up already.
    BeginRunPastSection();
    SetTextureTransform(glyph->page->cached.get());
    EnqueueTextDTGlyphs(*this, corners, color, texCoords.data());
}

}  // namespace Brivant::Graphics
