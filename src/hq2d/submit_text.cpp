/*
 * Turns one string into a text record: settles its colour and style, has the text renderer prepare
 * its glyphs, then queues the glyph corners with the characters.
 */
#include "hq2d/submit_text.h"

#include "hq2d/geometry.h"
#include "hq2d/renderers/text_renderer.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

void HQSubmitText(HQBuildContext& context, const ZT_Rendition& rendition, TextObject* text, const ZT_DCI_Point* corners,
                  const wchar_t* characters, int count, bool generate, float depth) {
    HQRendererSet& set = context.Renderers();
    auto* renderer = set.Find<HQTextRenderer>();
    if (!renderer)
        return;
    renderer->SetMode(context.renderMode);

    // The highlight colour is taken as it stands; only the rendition's own colour passes through
    // `effective`, which applies its transparency setting.
    const ColorWord color =
        (context.highlighting ? rendition.glow().highlight_color : rendition.effective(rendition.color())).argb();
    context.textStyle = {
        .key = HQDrawKey::Of(depth, rendition.integer_coordinates()),
        .highlighted = context.highlighting,
        .opaque = !context.highlighting && !context.renderMode.HasPerPixelTransparency() && IsOpaque(color)};
    // Highlighted text goes to the glow pass, which the renderer draws before the others.
    context.SwitchPrimitiveKind(context.highlighting ? HQPrimitiveKind::GlowText : HQPrimitiveKind::Text);
    set.MarkPending(RendererBit::Text);

    if (text)
        renderer->SetTextObject(*text);
    const std::span<const wchar_t> string = HostArray(characters, count);
    // Read before `PrepareGlyphs`, which can change the draw page. After a change the flush must
    // come before the write below, or this string would join a batch begun on the former page.
    const int32_t batchPage = renderer->Pages().DrawPage();
    if (renderer->PrepareGlyphs(string, set.Table(), generate) && renderer->Pages().DrawPage() != batchPage)
        context.FlushForGlyphPage();

    // Sized from the string: 4 characters take 24 corners, which the caller must supply.
    const HostPoints<int> quads(corners, string.size() * Shaders::kGlyphCorners);
    set.Write(HQFamily::Text, HQText<int>(quads, color, context.textStyle, string));
}

}  // namespace Brivant::Graphics::HQ2D
