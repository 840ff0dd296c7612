// Where the 3D device's action sets send a strip that does not glow, by its faces and texture, and which strips so take
// the 2D pipeline's textured path alone in a long-term section on Direct3D 12.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/texture.h>

#include <cstdint>

namespace Brivant::Graphics {

/// The stipple that the face-pattern path draws as a texture; the host has the other pattern modes.
inline bool IsTexturedFaceRendition(const ZT_Rendition& rendition) {
    return rendition.face_mode() == ZT_Face_Mode::Stipple && static_cast<uint32_t>(rendition.pattern_mode()) < 2;
}

/// Where a strip goes.
enum class StripWay : uint8_t { Gpu, FacePattern, Host };

inline StripWay WayOf(const ZT_Rendition& rendition) {
    if (rendition.face_mode() == ZT_Face_Mode::Solid || rendition.IsDrawMode7())
        return StripWay::Gpu;
    return IsTexturedFaceRendition(rendition) ? StripWay::FacePattern : StripWay::Host;
}

/// Whether the texture of a textured strip's rendition has an image to draw it by; without one the strip is a plain
/// one.
inline bool HasStripImage(const ZT_Rendition& rendition) {
    const ZT_Texture texture = rendition.texture();
    return texture && texture->image(0, 0);
}

/// Whether a strip of `rendition`, of the textured strip's record when `textured`, is drawn in a long-term section on
/// Direct3D 12 by the 2D pipeline's textured path alone, so that nothing of it is drawn where that path refuses it. A
/// textured strip with an image takes it whatever its faces and normals: with solid faces and none it goes there
/// itself, and otherwise to the host, which hands it back so, unlit. Any other strip takes it from the face-pattern
/// path.
inline bool TakesOnlyTheTexturedPathInLongTermData(const ZT_Rendition& rendition, bool textured) {
    return (textured && HasStripImage(rendition)) || WayOf(rendition) == StripWay::FacePattern;
}

}  // namespace Brivant::Graphics
