/*
 * Two read-only tests that sort host data by texture.
 */
#include "device3d/actions/host_data.h"

#include <zarvo/material.h>

#include "device3d/global.h"

namespace Brivant::Graphics {

bool HasTexturedMaterial(const ZT_Rendition& rendition) {
    return bool(rendition.extended_material().texture());
}

// Tags match by address, not content; null data gives false before its tag is read.
bool IsVXCachedTexture(const ZT_Cached_Data* data) {
    return data && data->type_tag() == &VX_Global::kCachedDataTag;
}

}  // namespace Brivant::Graphics
