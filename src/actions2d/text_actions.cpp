#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"

namespace Brivant::Graphics {

template <class Level>
void DrawGlyphText(DrawingDevice& device, const ZT_Rendition& rendition, void*, const ZT_DCI_Point*, const wchar_t*,
                   int, bool) {
    device.SyncDrawMode<Level>(rendition);
    BeginPrimitive<Level>(device, rendition);
}

VX_INSTANTIATE_FOR_LEVELS(DrawGlyphText)

}  // namespace Brivant::Graphics
