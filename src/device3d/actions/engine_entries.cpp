// Where the engine path takes over from the draw actions without a body of its own yet: it tells the probe that it was
// entered, with what it was handed to fall back on. The polyline, strip, dot and marker bodies are in their own files.
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
void VX_Driver::EnterEngineBody(std::string_view body, std::string_view point, const void* table) const {
    if (engineBodyProbe)
        engineBodyProbe(body, point, table);
}

void VX_Driver::DrawImageTexture(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&, uint32_t, const void*) {
    EnterEngineBody("DrawImageTexture", kPointName<ZT_DCI_Point>, nullptr);
}

}  // namespace Brivant::Graphics
