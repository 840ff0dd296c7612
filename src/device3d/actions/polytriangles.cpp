// Triangle strips of the engine path: in the rendition's colour, in colours given with the strip, shaded from vertex
// to vertex, and textured.
//
// The engine path has no triangle writers yet: the coloured and textured triangle batches, the face overlay that
// draws glow strips and the pattern textures of stipple faces are still to come. Until then every strip goes to the
// host's routine of its space, with the host-fallback flag raised so that what the host hands back meanwhile is
// drawn as the host meant it. What the bodies decide without a writer (the shadow pass, the usable texture) they
// decide here.
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
namespace {

template <class P>
const StandardDrawTable<P>& TableOr2DD(const StandardDrawTable<P>* table) {
    if constexpr (std::is_same_v<P, ZT_Point_D>)
        return kStandardDraw2DD;
    else
        return *table;
}

/// The strip's texture exists and has an image of some size.
bool HasUsableTexture(const ZT_Rendition& rendition) {
    const ZT_Texture texture = rendition.texture();
    if (!texture)
        return false;
    const ZT_Shared_Image image = texture->image(0, 0);
    return image && image->width() != 0 && image->height() != 0;
}

}  // namespace

template <class Draw>
void VX_Driver::RunHostFallback(Draw draw) {
    struct Restore {
        bool& flag;
        bool saved;
        ~Restore() { flag = saved; }
    } restore{m_hostFallbackRunning, std::exchange(m_hostFallbackRunning, true)};
    draw();
}

template <class P>
void VX_Driver::DrawPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                 const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawPolytriangle", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;
    RunHostFallback([&] { table.Polytriangle(*this, rendition, count, points); });
}

template <class P>
void VX_Driver::DrawColorizedPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                          const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawColorizedPolytriangle", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;
    RunHostFallback([&] { table.Colorized_Polytriangle(*this, rendition, count, points, colors, single); });
}

template <class P>
void VX_Driver::DrawGouraudPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                        const ZT_RGB32* colors, const StandardDrawTable<P>* table) {
    EnterEngineBody("DrawGouraudPolytriangle", kPointName<P>, table);
    if (IsDrawingShadowMap())
        return;
    RunHostFallback([&] { TableOr2DD(table).Gouraud_Polytriangle(*this, rendition, count, points, colors); });
}

template <class P>
void VX_Driver::DrawTexturedPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                         const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameterWidth,
                                         const float* weights, const ZT_Vector* normals,
                                         const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawTexturedPolytriangle", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;
    // Glow strips ignore their texture. Without a texture to show the strip is a plain one in the rendition's colour.
    if (!rendition.IsDrawMode7() && !HasUsableTexture(rendition)) {
        DrawPolytriangle(rendition, count, points, table);
        return;
    }
    RunHostFallback([&] {
        table.Textured_Polytriangle(*this, rendition, count, points, colors, parameters, parameterWidth, weights,
                                    normals);
    });
}

#define VX_INSTANTIATE_ENGINE_STRIPS(P)                                                                           \
    template void VX_Driver::DrawPolytriangle(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>&);   \
    template void VX_Driver::DrawColorizedPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool, \
                                                       const StandardDrawTable<P>&);                              \
    template void VX_Driver::DrawGouraudPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*,         \
                                                     const StandardDrawTable<P>*);                                \
    template void VX_Driver::DrawTexturedPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*,        \
                                                      const ZT_Parameter*, int, const float*, const ZT_Vector*,   \
                                                      const StandardDrawTable<P>&);
VX_INSTANTIATE_ENGINE_STRIPS(ZT_DCI_Point)
VX_INSTANTIATE_ENGINE_STRIPS(ZT_Point)
VX_INSTANTIATE_ENGINE_STRIPS(ZT_Point_D)
#undef VX_INSTANTIATE_ENGINE_STRIPS

}  // namespace Brivant::Graphics
