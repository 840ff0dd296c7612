#pragma once

#include <pal/text_object.h>
#include <zarvo/rendition.h>

#include "hq2d/build_context.h"

namespace Brivant::Graphics::HQ2D {

/// A string, with six points of `corners` to each character: the two triangles of its glyph's square, before the text
/// object's transform. A null `text` keeps the text object of the string before. Without `generate`, only glyphs that
/// the text object has cached are drawn.
///
/// Copies the render mode, fills the text style and announces itself. Draws nothing when the level has no text renderer
/// or no text object has been given yet.
void HQSubmitText(HQBuildContext& context, const ZT_Rendition& rendition, Vornhelm::Brivant::PAL::TextObject* text,
                  const ZT_DCI_Point* corners, const wchar_t* characters, int count, bool generate, float depth);

}  // namespace Brivant::Graphics::HQ2D
