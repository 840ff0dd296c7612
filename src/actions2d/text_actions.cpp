/*
 * Submits text as positioned glyph quads at the depth its primitive takes. The drawing entry point
 * syncs the device's draw mode and then runs the building one, which leaves that mode to its
 * caller.
 */
#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"
#include "hq2d/submit_text.h"

namespace Brivant::Graphics {

template <class Level>
void BuildGlyphText(DrawingDevice& device, const ZT_Rendition& rendition, void* font, const ZT_DCI_Point* quads,
                    const wchar_t* text, int count, bool generateNow) {
    const float depth = BeginPrimitive<Level>(device, rendition);
    // `font` arrives untyped and must point to a PAL `TextObject`, since the cast checks nothing.
    HQ2D::HQSubmitText(device, rendition, static_cast<Vornhelm::Brivant::PAL::TextObject*>(font), quads, text, count,
                       generateNow, depth);
}

template <class Level>
void DrawGlyphText(DrawingDevice& device, const ZT_Rendition& rendition, void* font, const ZT_DCI_Point* quads,
                   const wchar_t* text, int count, bool generateNow) {
    device.SyncDrawMode<Level>(rendition);
    BuildGlyphText<Level>(device, rendition, font, quads, text, count, generateNow);
}

VX_INSTANTIATE_FOR_LEVELS(BuildGlyphText)
VX_INSTANTIATE_FOR_LEVELS(DrawGlyphText)

}  // namespace Brivant::Graphics
