#pragma once

#include <zarvo/actions.h>

#include "actions2d/drawing_device.h"

namespace Brivant::Graphics {

/// Points the records of all geometric primitives, text and raw pixels at the draw actions of one of the four levels.
/// The records of host images, read-back, window and background do not depend on the level; the driver fills those.
template <class Level>
void InstallDrawActions(DrawingDevice& device);

/// The value of the option "FreeType Blit Glyph Func" at the Basic, Medium and Advanced levels.
template <class Level>
void FreeTypeBlitGlyphFuncCallback(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_Int_XY& position,
                                   const ZT_RGB32* color, int width, int height, int pitch, const uint8_t* coverage);

}  // namespace Brivant::Graphics
