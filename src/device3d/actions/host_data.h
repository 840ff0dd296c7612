// Small services on host data for the rest of the 3D device: colours in the form that it reads, the material's texture,
// and its own cached data.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/rendition.h>

namespace Brivant::Graphics {

/// Makes the 32-bit colours of a vertex set from the form they were given in, when only that form exists. A shared set
/// is cloned first, so that its other holders keep what they had.
template <class Data>
void ValidateVertexColors(ZT_SharedAttribute<Data>& set) {
    if (set && set->vertex_colors().empty() && !set->vertex_rgba().empty())
        set.Detach().validate_vertex_rgb32();
}

/// The same for the colours of the pieces of a segment set.
template <class Data>
void ValidateSegmentColors(ZT_SharedAttribute<Data>& set) {
    if (set && set->segment_colors().empty() && !set->segment_rgba().empty())
        set.Detach().validate_segment_rgb32();
}

/// Whether the rendition's extended material carries a texture.
bool HasTexturedMaterial(const ZT_Rendition& rendition);

/// Whether `data` is cached data of this module's 3D device.
bool IsVXCachedTexture(const ZT_Cached_Data* data);

}  // namespace Brivant::Graphics
