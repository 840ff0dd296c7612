// Triangle strips of the engine path: in the rendition's colour, in colours given with the strip, shaded from vertex
// to vertex, and textured.
//
// A strip with solid faces goes into the coloured triangle batches. The rendition's colour is drawn opaque unless the
// rendition is transparent; colours given with the strip, one for all of it or one per vertex, are drawn as they come,
// flat from the provoking vertex or, for a Gouraud strip, shaded between the vertices. A stippled strip becomes a
// textured one whose texture is the stipple (face_patterns.cpp). A textured strip samples its style's texture through
// the driver's host-texture binding, with the texture coordinates it brings; one whose texture has no pixels is a plain
// strip. Strips of any other face pattern, and those no writer takes, go to the host's routine of their space, with the
// host-fallback flag raised so that what the host hands back meanwhile is drawn as the host meant it. A strip of the
// glow kind is laid over the picture as a face overlay in the glow's fill colour, whatever colours or texture it comes
// with.
#include "base/restore_on_exit.h"
#include "batches/glow_batch.h"
#include "batches/triangle_batch.h"
#include "device3d/actions/point_names.h"
#include "device3d/actions/strip_routes.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
namespace {

/// What a strip without colours shows when its texture cannot be sampled: the host's bytes 0, 0, 255, 255 (blue,
/// green, red, alpha).
constexpr ZT_RGB32 kUntexturedColor = ZT_RGB32::from_argb(0xFFFF0000);

uint32_t Count(int count) {
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

/// Where a strip body sends its strip, in the order the body tests.
enum class StripRoute : uint8_t {
    Glow,     ///< The face overlay, in the glow's fill colour.
    Stipple,  ///< The pattern texture of the host's stipple.
    Solid,    ///< The coloured triangle batches.
    Host,     ///< The host's routine of the strip's space.
};

StripRoute RouteOf(const ZT_Rendition& rendition) {
    if (rendition.IsDrawMode7())
        return StripRoute::Glow;
    switch (rendition.face_mode()) {
        case ZT_Face_Mode::Solid: return StripRoute::Solid;
        case ZT_Face_Mode::Stipple: return IsTexturedFaceRendition(rendition) ? StripRoute::Stipple : StripRoute::Host;
    }
    return StripRoute::Host;
}

/// The strip's texture exists and has an image of some size.
bool HasUsableTexture(const ZT_Texture& texture) {
    if (!texture)
        return false;
    const ZT_Shared_Image image = texture->image(0, 0);
    return image && image->width() != 0 && image->height() != 0;
}

}  // namespace

template <class Draw>
void VX_Driver::RunHostFallback(Draw draw) {
    const RestoreOnExit restore{m_hostFallbackRunning, std::exchange(m_hostFallbackRunning, true)};
    draw();
}

template <class P>
void VX_Driver::DrawPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                 const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawPolytriangle", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;
    switch (RouteOf(rendition)) {
        case StripRoute::Solid: break;
        case StripRoute::Stipple: return DrawTexturedTriangles(rendition, count, points, nullptr, true, table);
        case StripRoute::Glow: return DrawFaceOverlay(count, points, rendition);
        case StripRoute::Host: return RunHostFallback([&] { table.Polytriangle(*this, rendition, count, points); });
    }
    const ZT_RGB32 color = OneColor(rendition, rendition.color());
    SyncAndEnqueueColorStrip(rendition, {.blend = BlendRule::OneColor}, count, points, &color, 0);
}

template <class P>
void VX_Driver::DrawColorizedPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                          const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawColorizedPolytriangle", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;
    switch (RouteOf(rendition)) {
        case StripRoute::Solid: break;
        case StripRoute::Stipple: return DrawTexturedTriangles(rendition, count, points, colors, single, table);
        case StripRoute::Glow: return DrawFaceOverlay(count, points, rendition);
        case StripRoute::Host:
            return RunHostFallback(
                [&] { table.Colorized_Polytriangle(*this, rendition, count, points, colors, single); });
    }
    // Without colours the strip takes the rendition's, as the host's routine does, opaque unless the rendition is
    // transparent.
    if (!colors) {
        const ZT_RGB32 color = OneColor(rendition, rendition.color());
        SyncAndEnqueueColorStrip(rendition, {.blend = BlendRule::OneColor}, count, points, &color, 0);
        return;
    }
    if (single) {
        // One colour handed with the strip for all of it. It blends by its own alpha whatever the pen, as the 2D
        // pipeline draws it: a convex polygon with a colour comes here whenever the gate to the pipeline is closed,
        // and was drawn opaque where the same polygon through the gate blended. Under a transparent pen it blends as
        // the pen's colour does; under an opaque one a translucent colour blends as a colour list's. Its points are
        // where the rendition says, as with a colour list: in logical coordinates it must land where the view maps
        // them.
        const bool blendsByList = !rendition.transparency() && !colors[0].is_opaque();
        SyncAndEnqueueColorStrip(rendition,
                                 {.blend = blendsByList ? BlendRule::ColorList : BlendRule::OneColor,
                                  .ownColors = blendsByList ? std::span(colors, 1) : std::span<const ZT_RGB32>()},
                                 count, points, colors, 0);
        return;
    }
    SyncAndEnqueueColorStrip(rendition, {.blend = BlendRule::ColorList}, count, points, colors, 1);
}

template <class P>
void VX_Driver::DrawGouraudPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                        const ZT_RGB32* colors, const StandardDrawTable<P>* table) {
    EnterEngineBody("DrawGouraudPolytriangle", kPointName<P>, table);
    if (IsDrawingShadowMap())
        return;
    const auto host = [&] {
        RunHostFallback([&] { TableOr2DD(table).Gouraud_Polytriangle(*this, rendition, count, points, colors); });
    };
    switch (RouteOf(rendition)) {
        case StripRoute::Solid:
            // Only the shaded strip needs colours: a glow ignores them, and the stipple takes the rendition's instead.
            if (!colors)
                return host();
            break;
        case StripRoute::Stipple:
            return DrawTexturedTriangles(rendition, count, points, colors, false, TableOr2DD(table));
        case StripRoute::Glow: return DrawFaceOverlay(count, points, rendition);
        case StripRoute::Host: return host();
    }
    SyncAndEnqueueColorStrip(rendition, {.blend = BlendRule::ColorList, .smoothShading = true}, count, points, colors,
                             1);
}

template <class P>
void VX_Driver::SyncAndEnqueueColorStrip(const ZT_Rendition& rendition, PrimitiveSyncForm form, int count,
                                         const P* points, const ZT_RGB32* colors, int32_t colorStride) {
    if (colorStride != 0)
        form.ownColors = {colors, Count(count)};
    // The coloured batch cuts a strip in pixels to the band around the window, but hands one in logical coordinates,
    // which its material maps, to the rasteriser whole, whose own cut is not to be relied on that far out.
    if (rendition.integer_coordinates() && MapsBeyondGuardBand(count, points, GuardBand::kTriangleReach)) {
        DrawLogicalLineInPixels(rendition, form, count, points,
                                [&](const ZT_Rendition&, int n, const ZT_Point_D* placed) {
                                    EnqueueColorPolytriangle(*this, Count(n), placed, colors, false, colorStride);
                                });
        return;
    }
    SyncPrimitiveState(rendition, form);
    EnqueueColorPolytriangle(*this, Count(count), points, colors, rendition.integer_coordinates(), colorStride);
}

template <class P>
void VX_Driver::DrawTexturedPolytriangle(const ZT_Rendition& rendition, int count, const P* points,
                                         const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameterWidth,
                                         const float* weights, const ZT_Vector* normals,
                                         const StandardDrawTable<P>& table) {
    EnterEngineBody("DrawTexturedPolytriangle", kPointName<P>, &table);
    if (IsDrawingShadowMap())
        return;
    const auto host = [&](const ZT_Vector* handedNormals) {
        RunHostFallback([&] {
            table.Textured_Polytriangle(*this, rendition, count, points, colors, parameters, parameterWidth, weights,
                                        handedNormals);
        });
    };
    // Glow strips ignore their texture.
    if (rendition.IsDrawMode7())
        return DrawFaceOverlay(count, points, rendition);
    // Without a texture to show the strip is a plain one in the rendition's colour.
    const ZT_Texture texture = rendition.texture();
    if (!HasUsableTexture(texture))
        return DrawPolytriangle(rendition, count, points, table);
    // Lit strips are the host's; so are strips without coordinates to sample by.
    if (rendition.face_mode() != ZT_Face_Mode::Solid || normals || !parameters)
        return host(normals);

    // The texels may blend by their own alpha, which the pen does not tell: the strips that consolidation holds are
    // drawn first, as under any translucent primitive.
    m_consolidation.FlushBeforeBlending();
    const ZT_Rendition& carrier = StyleTextureCarrier(rendition, texture);
    if (!BindTextureForDraw(carrier, false))
        return host(nullptr);
    constexpr PrimitiveSyncForm kForm{.blend = BlendRule::ColorList};
    // The textured batch has no material of logical coordinates, and draws through the pixel projection that the
    // primitive before it left, if any: so a strip in logical coordinates is drawn in pixels, at the points where the
    // view maps its own, as the dashed and glowing lines are.
    if (rendition.integer_coordinates()) {
        ZT_Rendition inPixels = rendition;
        inPixels.set_integer_coordinates(false);
        InlineBuffer<ZT_Point_D> placed(Count(count));
        if (PlaceLogicalLine(inPixels, kForm, std::span(points, placed.Span().size()), placed.Span()))
            DrawBoundTexturedStrip(carrier, count, std::as_const(placed).Data(), colors, parameters, host);
        return;
    }
    SyncPrimitiveState(rendition, kForm);
    DrawBoundTexturedStrip(carrier, count, points, colors, parameters, host);
}

template <class P, class Host>
void VX_Driver::DrawBoundTexturedStrip(const ZT_Rendition& carrier, int count, const P* points, const ZT_RGB32* colors,
                                       const ZT_Parameter* parameters, const Host& host) {
    // A texture that cannot be made leaves no record current, so that the next strip of it goes to the host too
    // rather than into the textured batch without a texture.
    if (!BindHostTexture(carrier)) {
        SetTextureTransform(nullptr);
        return host(nullptr);
    }
    if (CurrentTextureRecord()) {
        static_assert(sizeof(ZT_Parameter) == 3 * sizeof(float));
        EnqueuePolytriangle(*this, Count(count), points, &parameters[0].u, static_cast<const ZT_RGB32*>(nullptr));
        return;
    }
    // A texture that the engine could not take leaves the strip in its colours, or in opaque red without any. The
    // points are in pixels by now.
    if (colors) {
        EnqueueColorPolytriangle(*this, Count(count), points, colors, false, 1);
        return;
    }
    const ZT_RGB32 untextured = kUntexturedColor;
    EnqueueColorPolytriangle(*this, Count(count), points, &untextured, false, 0);
}

template <class P>
void VX_Driver::DrawFaceOverlay(int count, const P* points, const ZT_Rendition& rendition) {
    // The overlay writers place device pixels: a strip in logical coordinates is laid where the view maps it.
    if (IsLogicalLine<P>(rendition)) {
        DrawLogicalLineInPixels(rendition, {.blend = BlendRule::Keep}, count, points,
                                [this](const ZT_Rendition& inPixels, int n, const ZT_Point_D* placed) {
                                    DrawFaceOverlay(n, placed, inPixels);
                                });
        return;
    }
    // The glow's fill colour is the one its fills take in place of their own.
    const ZT_RGB32 fill = rendition.glow().highlight_color;
    SyncPrimitiveState(rendition, {.blend = BlendRule::Keep});
    EnqueueFaceOverlay(*this, Count(count), points, fill, GlowFadingLevel());
}

#define VX_INSTANTIATE_ENGINE_STRIPS(P)                                                                           \
    template void VX_Driver::DrawPolytriangle(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>&);   \
    template void VX_Driver::DrawColorizedPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool, \
                                                       const StandardDrawTable<P>&);                              \
    template void VX_Driver::DrawGouraudPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*,         \
                                                     const StandardDrawTable<P>*);                                \
    template void VX_Driver::DrawTexturedPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*,        \
                                                      const ZT_Parameter*, int, const float*, const ZT_Vector*,   \
                                                      const StandardDrawTable<P>&);                               \
    template void VX_Driver::SyncAndEnqueueColorStrip(const ZT_Rendition&, PrimitiveSyncForm, int, const P*,      \
                                                      const ZT_RGB32*, int32_t);
VX_INSTANTIATE_ENGINE_STRIPS(ZT_DCI_Point)
VX_INSTANTIATE_ENGINE_STRIPS(ZT_Point)
VX_INSTANTIATE_ENGINE_STRIPS(ZT_Point_D)
#undef VX_INSTANTIATE_ENGINE_STRIPS

}  // namespace Brivant::Graphics
