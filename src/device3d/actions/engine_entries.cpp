// Where the engine path takes over from the draw actions: each body tells the probe that it was entered, with what it
// was handed to fall back on. The bodies themselves are in their own files.
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
void VX_Driver::EnterEngineBody(std::string_view body, std::string_view point, const void* table) const {
    if (engineBodyProbe)
        engineBodyProbe(body, point, table);
}

}  // namespace Brivant::Graphics
