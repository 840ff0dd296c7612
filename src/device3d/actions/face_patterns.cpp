// The host's stipple on the engine path: a strip filled with an 8 x 8 pattern in two colours is drawn as a textured
// strip whose texture is the pattern.
//
// Pattern texture: an 8 x 8 RGB32 image, row 0 first; bit c of byte r of the host's stipple (bit 0 the leftmost
// column) puts the second colour at texel (c, r), a clear bit the primitive's colour. It wraps, so that texture
// coordinates of (x / 8, y / 8) repeat it every 8 units: the pixel whose centre is x + 0.5 reads texel x mod 8.
//
// The texels hold both colours with the alphas they are drawn with, so the textured body tints them with nothing.
// Textures are kept by colour pair, at most `kImageTextureLimit` of them; the driver remembers what the current one
// was made of, so that a run of strips in the same colours does not even look it up.
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "device3d/actions/face_patterns.h"

namespace Brivant::Graphics {
namespace {

constexpr int32_t kPatternSide = 8;

uint64_t ImageTextureKey(ZT_RGB32 color, ZT_RGB32 second) {
    return uint64_t{color.argb()} << 32 | second.argb();
}

/// Pattern mode 1 shows the primitive's colour where the pattern's bits are clear; mode 0 leaves it out.
constexpr int32_t kContrastMode = 1;

}  // namespace

VX_Driver::FacePatternKey VX_Driver::FacePatternKeyOf(const ZT_Rendition& rendition, ZT_RGB32 color) {
    return {color.argb(), rendition.contrast_color().argb(), static_cast<int32_t>(rendition.pattern_mode()),
            rendition.transparency()};
}

ZT_Texture VX_Driver::CreateSharedImage(ZT_RGB32 color, ZT_RGB32 second) {
    const Zarvo_Global::Face_Pattern& stipple = ZARVO.face_patterns[static_cast<size_t>(ZT_Face_Mode::Stipple)];
    ZT_Shared_Image image(kPatternSide, kPatternSide, ZT_Raster_Format::RGB32);
    for (int32_t row = 0; row < kPatternSide; ++row) {
        std::array<ZT_RGB32, kPatternSide> texels;
        for (int32_t column = 0; column < kPatternSide; ++column)
            texels[column] = (stipple[row] >> column & 1) != 0 ? second : color;
        std::memcpy(image->writable_row(row).data(), texels.data(), sizeof texels);
    }
    // The 2D pipeline keeps its own copy of the pattern, uploaded once.
    image->set_flag(ZT_Image_Flag::Cacheable);
    ZT_Simple_Image_Texture texture(image);
    texture->u_mode = ZT_Address_Mode::Wrap;
    texture->v_mode = ZT_Address_Mode::Wrap;
    texture->filter = {};
    texture->decal = false;
    texture->flags = 0;
    return texture;
}

ZT_Texture VX_Driver::GetImageTexture(ImageTextureCache& cache, ZT_RGB32 color, ZT_RGB32 second) {
    const uint64_t key = ImageTextureKey(color, second);
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    if (cache.size() >= kImageTextureLimit)
        ClearImageTextures(cache);
    return cache.emplace(key, CreateSharedImage(color, second)).first->second;
}

void VX_Driver::BindFaceTexture(const ZT_Rendition& rendition, ZT_RGB32& color) {
    m_patternKey = FacePatternKeyOf(rendition, color);
    ZT_RGB32 second = rendition.contrast_color();
    if (!rendition.transparency()) {
        second = second.opaque();
        color =
            color.with_alpha(static_cast<int32_t>(rendition.pattern_mode()) >= kContrastMode ? ZT_RGB32::kOpaque : 0);
    }
    m_patternTexture = GetImageTexture(m_imageTextures, color, second);
}

const ZT_Rendition& VX_Driver::StyleTextureCarrier(const ZT_Rendition& rendition, const ZT_Texture& texture) {
    const auto carries = [&](const ZT_Rendition& carrier) {
        const ZT_Surface& carried = carrier.surface();
        return carried && carried->texture == texture;
    };
    auto found = std::ranges::find_if(m_styleTextureCarriers, carries);
    if (found == m_styleTextureCarriers.end()) {
        found = m_styleTextureCarriers.begin() + static_cast<std::ptrdiff_t>(m_nextStyleTextureCarrier);
        m_nextStyleTextureCarrier = (m_nextStyleTextureCarrier + 1) % kStyleTextureCarriers;
        found->set_surface(ZT_Surface({.kind = ZT_Surface_Kind::Colored, .texture = texture}));
    }
    found->set_face_flags(rendition.face_flags());
    return *found;
}

const ZT_Rendition& VX_Driver::PatternCarrier(const ZT_Rendition& rendition, const ZT_Texture& texture) {
    PatternCarrierEntry& entry = m_patternCarrier;
    if (entry.source.get() == rendition.get() && entry.sourceSerial == rendition.Serial() && entry.texture == texture)
        return entry.textured;

    ZT_Rendition textured = rendition;
    textured.set_face_mode(ZT_Face_Mode::Solid);
    textured.set_material(ZT_Basic_Textured_Material(texture));
    if (IsTranslucentPatternMode(static_cast<int32_t>(rendition.pattern_mode())))
        textured.set_transparency(true);
    entry = {.source = rendition, .sourceSerial = rendition.Serial(), .texture = texture, .textured = textured};
    return entry.textured;
}

void VX_Driver::ReleaseFacePatterns() {
    m_patternCarrier = {};
    m_patternKey.reset();
    m_patternTexture = {};
    ClearImageTextures(m_imageTextures);
    for (ZT_Rendition& carrier : m_styleTextureCarriers)
        carrier.set_surface({});
}

const ZT_Texture& VX_Driver::MakeFacePatternCurrent(const ZT_Rendition& rendition, ZT_RGB32 color) {
    const ZT_RGB32 patternColor = currentStripColors ? currentStripColors[0] : color;
    if (!m_patternTexture || m_patternKey != FacePatternKeyOf(rendition, patternColor)) {
        ZT_RGB32 bound = patternColor;
        BindFaceTexture(rendition, bound);
    }
    return m_patternTexture;
}

template <class P>
void VX_Driver::DrawTexturedTriangles(const ZT_Rendition& rendition, int count, const P* points, const ZT_RGB32* colors,
                                      bool single, const StandardDrawTable<P>& table) {
    FacePatternStrip<P> strip(*this, rendition, count, points, colors, single);
    DrawTexturedPolytriangle(strip.textured, count, points, strip.colors.Data(), strip.parameters.Data(), 1, nullptr,
                             nullptr, table);
}

#define VX_INSTANTIATE_FACE_PATTERNS(P)                                                                       \
    template void VX_Driver::DrawTexturedTriangles(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool, \
                                                   const StandardDrawTable<P>&);
VX_INSTANTIATE_FACE_PATTERNS(ZT_DCI_Point)
VX_INSTANTIATE_FACE_PATTERNS(ZT_Point)
VX_INSTANTIATE_FACE_PATTERNS(ZT_Point_D)
#undef VX_INSTANTIATE_FACE_PATTERNS

}  // namespace Brivant::Graphics
