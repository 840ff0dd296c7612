// Raster images of the 3D device drawn as one textured quad through the 2D pipeline.
//
// The quad of the pixels from (x0, y0) (top left) to (x1, y1) (bottom right), host rows growing upward, in strip order:
//
//     P0 (x0,     y0,     z0)  {0, 1}        P1 (x1 + 1, y0,     z1)  {1, 1}
//     P2 (x0,     y1 - 1, z0)  {0, 0}        P3 (x1 + 1, y1 - 1, z1)  {1, 0}
//
// It reaches one pixel beyond the last column and row, and samples a texture of W x H texels whose top left corner
// holds the w x h image at the scale ((w + 0.5) / W, (h + 0.5) / H). The centre of pixel i lies on u = i / w, so it
// samples i + i / 2w texels in: no further than half a texel past the left edge of texel i. The first column and row,
// though, sample on the edge itself, where rounding falls outside the texture as often as not and the border shows. A
// quarter of a texel more puts every sample in [i + 1/4, i + 3/4): with point sampling each pixel shows its texel.
#include <zarvo/rendition.h>

#include <array>

#include "actions2d/textured_batch.h"
#include "device3d/actions/action_set.h"

namespace Brivant::Graphics {
namespace {

constexpr ZT_RGB32 kOpaqueWhite = ZT_RGB32::from_argb(0xFFFFFFFF);

/// The texture coordinates {u, v, w} of every image quad, corner by corner; the vertices store 1 - v.
/// How far into its texel, in texels, the sample of a pixel lies at least.
constexpr float kInsideTexel = 0.25f;

constexpr ZT_Parameter kImageQuadCoordinates[] = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}};

}  // namespace

template <class Level>
void VX_Driver::BlitImage(const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
                          HQ2D::HQImageSize texture, bool forceSwap) {
    const int64_t width = int64_t{end.x} - start.x + 1;
    const int64_t height = int64_t{start.y} - end.y + 1;
    if (width <= 0 || height <= 0 || texture.width == 0 || texture.height == 0)
        return;

    // The host's bytes arrive blue first; a device whose textures are blue first keeps them as they are.
    const bool swap = forceSwap || Record().Capabilities().imageFormat == Devices::EFormat::B8G8R8A8;
    const HQ2D::HQTexturedProps props{
        .uvScale = {float((double(width) + 0.5) / texture.width), float((double(height) + 0.5) / texture.height)},
        .uvOffset = {kInsideTexel / float(texture.width), kInsideTexel / float(texture.height)},
        .rgbOrder = !swap,
        .alphaEnabled = rendition.transparency()};

    // Inside a transparency section the quad joins the per-pixel lists with what is pending; elsewhere it is drawn on
    // its own, in its place among the primitives around it.
    const bool longTerm = IsLongTermTransparency(*this);
    if (!longTerm)
        flush(false);
    const std::array quad{ZT_DCI_Point{start.x, start.y, start.z}, ZT_DCI_Point{end.x + 1, start.y, end.z},
                          ZT_DCI_Point{start.x, end.y - 1, start.z}, ZT_DCI_Point{end.x + 1, end.y - 1, end.z}};
    BuildTexturedBatch<Level>(*this, rendition, int(quad.size()), quad.data(), &kOpaqueWhite, kImageQuadCoordinates,
                              props);
    if (longTerm)
        apply_dirty_state(static_cast<uint32_t>(HQ2D::RendererBit::Triangle));
    else
        flush(false);
}

template void VX_Driver::BlitImage<HQ2D::HQBasic>(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&,
                                                  HQ2D::HQImageSize, bool);
template void VX_Driver::BlitImage<HQ2D::HQMedium>(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&,
                                                   HQ2D::HQImageSize, bool);
template void VX_Driver::BlitImage<HQ2D::HQAdvanced>(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&,
                                                     HQ2D::HQImageSize, bool);

}  // namespace Brivant::Graphics
