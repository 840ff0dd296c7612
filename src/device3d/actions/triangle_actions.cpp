// Triangle strips of every colour kind, textured strips, and the 2D polygon of the 3D device.
//
// A strip is sorted by its style and face pattern: a glowing one, or one with solid faces, goes to the GPU; a stippled
// one to the face-pattern path; any other face pattern to the host, which draws it while the driver knows that it does
// (images that come back meanwhile are drawn as dots). A convex polygon becomes a strip and follows the same rules.
#include <zarvo/geometry.h>
#include <zarvo/image.h>
#include <zarvo/standard_draw.h>

#include <array>
#include <cstring>
#include <utility>

#include "actions2d/draw_actions.h"
#include "actions2d/far_logical_strips.h"
#include "actions2d/image_cache.h"
#include "actions2d/strip_order.h"
#include "actions2d/textured_batch.h"
#include "device3d/actions/action_set.h"
#include "device3d/actions/face_patterns.h"
#include "device3d/actions/host_data.h"
#include "device3d/actions/strip_routes.h"
#include "device3d/host_textures.h"

namespace Brivant::Graphics {
namespace {

constexpr ZT_RGB32 kOpaqueWhite = ZT_RGB32::from_argb(0xFFFFFFFF);

/// The copy that a cacheable image keeps on the 2D pipeline, made on first use; null for an image that keeps none.
/// An image whose cached data is the 3D device's own (a shadow map's depth targets, a saved screen region) keeps that:
/// it cannot be made again from the image's pixels, so such a strip is uploaded without a copy.
Engine::BGTexture* AcquireImageCopy(VX_Driver& driver, const ZT_Shared_Image& image) {
    return HQImageDataCache_2D::Acquire(driver, image, /*create=*/!IsVXCachedTexture(image->cached_data()));
}

/// Where a strip's texture coordinates take its image: inside [0, 1] on both axes, repeated on an axis that leaves it,
/// or somewhere the 2D pipeline cannot sample as the host asks.
enum class ImageReach { Inside, Repeated, Elsewhere };

/// The 2D pipeline samples a strip's image either repeated on both axes or with nothing (transparent black) outside
/// it, so a strip whose coordinates leave the image on an axis that the host clamps, mirrors or borders in a colour is
/// not its to draw, nor one that asks for both ways at once.
ImageReach ReachOf(const ZT_Texture_Data& texture, int count, const ZT_Parameter* parameters) {
    bool beyondU = false;
    bool beyondV = false;
    for (int i = 0; parameters && i < count; ++i) {
        beyondU = beyondU || !(parameters[i].u >= 0 && parameters[i].u <= 1);
        beyondV = beyondV || !(parameters[i].v >= 0 && parameters[i].v <= 1);
    }
    const bool clearBorder = texture.filter.border == std::array<uint32_t, 4>{};
    bool repeated = false;
    bool cleared = false;
    for (const auto& [beyond, mode] : {std::pair{beyondU, texture.u_mode}, std::pair{beyondV, texture.v_mode}}) {
        if (!beyond)
            continue;
        if (mode == ZT_Address_Mode::Wrap)
            repeated = true;
        else if (mode == ZT_Address_Mode::Border && clearBorder)
            cleared = true;
        else
            return ImageReach::Elsewhere;
    }
    if (repeated && cleared)
        return ImageReach::Elsewhere;
    return repeated ? ImageReach::Repeated : ImageReach::Inside;
}

/// The 2D pipeline samples an image at its nearest texel: a texture that the host filters between texels is not its to
/// draw. Every mipmap mode but none blends the texels of a level (the engine's samplers filter those bilinearly or
/// trilinearly).
bool IsFilteredBetweenTexels(const ZT_Texture_Data& texture) {
    const ZT_Mipmap_Mode mode = texture.filter.mipmap_mode;
    return texture.filter.kind == ZT_Filter_Kind::Mipmapped &&
           (mode == ZT_Mipmap_Mode::Nearest || mode == ZT_Mipmap_Mode::Linear ||
            mode == ZT_Mipmap_Mode::LinearBetweenLevels);
}

}  // namespace

template <class Level>
template <class P>
void VX_ActionSet<Level>::DrawPlainStrip(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                         const StandardDrawTable<P>& table) {
    if (EnterHQPath(driver, rendition))
        Graphics::BuildPolytriangle<Level>(driver, rendition, count, points);
    else
        driver.DrawPolytriangle(rendition, count, points, table);
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::Polytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                       const StandardDrawTable<P>& table) {
    switch (WayOf(rendition)) {
        case StripWay::FacePattern: return DrawFaceTexture(driver, rendition, count, points, nullptr, true, table);
        case StripWay::Host: {
            const HostFallbackScope scope(driver.m_hostFallbackRunning);
            return table.Polytriangle(driver, rendition, count, points);
        }
        case StripWay::Gpu: break;
    }
    driver.SyncDrawMode<Level>(rendition);
    DrawPlainStrip(driver, rendition, count, points, table);
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::ColorizedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                                const P* points, const ZT_RGB32* colors, bool single,
                                                const StandardDrawTable<P>& table) {
    switch (WayOf(rendition)) {
        case StripWay::FacePattern: return DrawFaceTexture(driver, rendition, count, points, colors, single, table);
        case StripWay::Host: {
            const HostFallbackScope scope(driver.m_hostFallbackRunning);
            return table.Colorized_Polytriangle(driver, rendition, count, points, colors, single);
        }
        case StripWay::Gpu: break;
    }
    driver.SyncDrawMode<Level>(rendition);
    if (EnterHQPath(driver, rendition, OwnColors(colors, count, single)))
        Graphics::BuildColorizedPolytriangle<Level>(driver, rendition, count, points, colors, single);
    else
        driver.DrawColorizedPolytriangle(rendition, count, points, colors, single, table);
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::GouraudPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                              const P* points, const ZT_RGB32* colors,
                                              const StandardDrawTable<P>& table) {
    switch (WayOf(rendition)) {
        case StripWay::FacePattern: return DrawFaceTexture(driver, rendition, count, points, colors, false, table);
        case StripWay::Host: {
            const HostFallbackScope scope(driver.m_hostFallbackRunning);
            return table.Gouraud_Polytriangle(driver, rendition, count, points, colors);
        }
        case StripWay::Gpu: break;
    }
    driver.SyncDrawMode<Level>(rendition);
    if (EnterHQPath(driver, rendition, OwnColors(colors, count)))
        Graphics::BuildGouraudPolytriangle<Level>(driver, rendition, count, points, colors);
    else
        driver.DrawGouraudPolytriangle(rendition, count, points, colors, OwnTable(table));
}

/// Whether a textured strip that the 2D pipeline has just refused is left undrawn: in a Direct3D 12 long-term section
/// drawn into the per-pixel lists the pipeline is a textured strip's only path while its gate is open. With the gate
/// closed every primitive of the section is the engine path's, as on Direct3D 11, and so is a refused strip. Asked
/// after the pipeline's refusal, which brings the driver's transparency state up to date first.
template <class Level>
bool DropsRefusedStrip(const VX_Driver& driver, bool transparencyCase) {
    return transparencyCase && VX_ActionSet<Level>::IsGateOpen(driver) && !driver.KeepsOffHQPath();
}

/// The strip in the rendition's image, through the 2D pipeline. False, with nothing drawn, when the gate is closed or
/// the image cannot be uploaded. A cacheable image, as a face pattern's is, keeps a copy of its own on the 2D pipeline,
/// so that the strips of one image upload it once.
///
/// The textured batch holds one image, colour and depth, so a strip is drawn at once; but strips of one opaque pattern
/// (white vertices, texels opaque or dropped) drawn one after another form a run in one batch. The run is drawn at the
/// depth of its last strip, which lies behind whatever is drawn after it, and with the depth test's "less or equal" a
/// later strip of the run still covers an earlier one, as it does with depths of their own.
///
/// A pattern's samples are moved by `patternShift` (in the host's u and v) as the image is sampled, not in
/// the strip's coordinates: a strip that reaches far beyond the window has corners whose coordinates single precision
/// holds to a whole repeat or more, and is cut where it crosses the window with coordinates carried from them.
template <class Level, class P>
bool DispatchHQTexturedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                    const ZT_RGB32* colors, const ZT_Parameter* parameters,
                                    const StandardDrawTable<P>& table, const ZT_Texture& texture, bool onlyPath,
                                    bool pattern = false, float patternShift = 0) {
    driver.SyncDrawMode<Level>(rendition);
    // Every level asks what Advanced asks, long-term conditions included.
    if (!VX_ActionSet<Level>::IsGateOpen(driver) || driver.KeepsOffHQPath())
        return false;
    // The texels blend by their own alpha whatever the pen, so the strips that consolidation holds are drawn first.
    driver.Consolidation().FlushBeforeBlending();
    VX_ActionSet<Level>::PrepareFrame(driver, rendition);

    const ZT_Shared_Image image = texture->image(0, 0);
    const bool longTerm = IsLongTermTransparency(driver);
    if (longTerm && image->has(ZT_Image_Flag::OneColor)) {
        ZT_RGB32 color;
        std::memcpy(&color, image->pixels(), sizeof color);
        VX_ActionSet<Level>::ColorizedPolytriangle(driver, rendition, count, points, &color, true, table);
        return true;
    }

    Engine::BGTexture* cached = AcquireImageCopy(driver, image);
    // The batch maps all its strips alike and samples them with one shift, so a run holds strips in pixels or logical
    // strips that the programs map; a logical strip that is built in pixels, as one that the view maps far beyond the
    // window is, samples as logical strips do and joins and opens none. A run is open only once its first strip has
    // begun, and the pipeline then knows the window's size that the choice takes.
    const bool logical = rendition.integer_coordinates();
    const bool inPixels = logical && BuildsInPixels(driver, rendition, count, points);
    const bool joinsRun = driver.TakeTexturedRun(cached, logical && !inPixels) && !inPixels &&
                          HQ2D::HQRenderer::IsBoundImage(cached, driver.Renderers().Table());
    // Without a cached copy the upload replaces the texture that pending records may still sample.
    if (!longTerm && !joinsRun)
        driver.flush(/*submit=*/!cached);
    const Raster raster{image->pixels(), uint32_t(image->width()), uint32_t(image->height()), image->row_bytes()};
    std::optional<HQ2D::HQTexturedProps> props = BindImage<Level>(driver, raster, cached);
    // A pattern repeats. An image is repeated only by a texture of its own size, which holds nothing past it; a strip
    // that the 2D pipeline cannot sample as the host asks, by its address modes and its filter, is the engine path's,
    // whose samplers take the host's.
    // Where the engine path draws no strip (`onlyPath`), or would lose the image because its samplers refuse the
    // texture, one is drawn as near as the 2D pipeline comes.
    const ImageReach reach = pattern ? ImageReach::Repeated : ReachOf(*texture, count, parameters);
    const bool ownSize = props && props->uvScale[0] == 1 && props->uvScale[1] == 1;
    const bool repeats = reach == ImageReach::Repeated && (pattern || ownSize);
    const bool sampled = (reach == ImageReach::Inside || repeats) && (pattern || !IsFilteredBetweenTexels(*texture));
    const bool enginePathTakes = !onlyPath && EngineTakesTexture(*texture, VX_Driver::Global().borderAddressing);
    if (!props || (!sampled && enginePathTakes)) {
        // The run's strips are drawn before the caller draws this one another way.
        if (joinsRun)
            driver.flush(false);
        return false;
    }
    props->repeats = repeats;
    OffsetStripSamples(*props, raster.width, raster.height);
    // The host's v runs up the image and the texture's down, so a shift along the host's v moves the sample back.
    if (pattern) {
        props->uvOffset[0] += props->uvScale[0] * patternShift;
        props->uvOffset[1] -= props->uvScale[1] * patternShift;
    }
    const bool builtInPixels = BuildTexturedBatch<Level>(driver, rendition, count, points,
                                                         colors ? colors : &kOpaqueWhite, parameters, *props);
    // In a transparency section the lists order the fragments: the strip draws its own batch and leaves the others'.
    if (longTerm)
        driver.apply_dirty_state(static_cast<uint32_t>(HQ2D::RendererBit::Triangle));
    else if (pattern && cached && !colors && !rendition.transparency() && !driver.highlighting && !builtInPixels)
        driver.OpenTexturedRun(cached, logical);
    else
        driver.flush(false);
    return true;
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::DrawFaceTexture(VX_Driver& driver, const ZT_Rendition& rendition, int count, const P* points,
                                          const ZT_RGB32* colors, bool single, const StandardDrawTable<P>& table) {
    const FacePatternStrip<P> strip(driver, rendition, count, points, colors, single);
    const auto engine = [&] {
        driver.DrawTexturedPolytriangle(strip.textured, count, points, strip.colors.Data(), strip.parameters.Data(), 1,
                                        nullptr, nullptr, table);
    };
    // A pattern texture always has its image.
    const ZT_Texture texture = strip.textured.texture();
    if (!driver.m_hq2dAvailable || !texture)
        return engine();

    const bool transparencyCase = VX_Driver::Record().IsDirect3D12() && IsLongTermTransparency(driver);
    if (strip.textured.HasImageTexture() || transparencyCase) {
        // The texels hold both colours with their alphas, which white vertices leave as they are. Points that the 2D
        // pipeline moves by half a pixel onto the pixel centres sample the pattern there too, off the texel edges.
        const float shift = strip.textured.integer_coordinates() ? 0.0f : 0.5f * kFacePatternScale;
        // In a transparency section a strip that the 2D pipeline refuses with its gate open is not drawn at all.
        if (DispatchHQTexturedPolytriangle<Level>(driver, strip.textured, count, points, nullptr,
                                                  strip.parameters.Data(), table, texture, transparencyCase,
                                                  /*pattern=*/true, shift) ||
            DropsRefusedStrip<Level>(driver, transparencyCase))
            return;
    }
    engine();
}

template <class Level>
template <class P>
void VX_ActionSet<Level>::TexturedPolytriangle(VX_Driver& driver, const ZT_Rendition& rendition, int count,
                                               const P* points, const ZT_RGB32* colors, const ZT_Parameter* parameters,
                                               int parameterWidth, const float* weights, const ZT_Vector* normals,
                                               const StandardDrawTable<P>& table) {
    const auto engine = [&](const ZT_Vector* withNormals) {
        driver.DrawTexturedPolytriangle(rendition, count, points, colors, parameters, parameterWidth, weights,
                                        withNormals, table);
    };
    if (!driver.m_hq2dAvailable)
        return engine(normals);

    const ZT_Texture texture = rendition.texture();
    if (HasStripImage(rendition)) {
        // An image that is not of four-byte texels is not the 2D pipeline's to read, in a section or out of one. Nor is
        // one longer on a side than its textures can be: the engine path, which shrinks such an image, draws the strip
        // in a section too, rather than nothing.
        const ZT_Shared_Image image = texture->image(0, 0);
        const bool transparencyCase = VX_Driver::Record().IsDirect3D12() && IsLongTermTransparency(driver) &&
                                      texture->is_usable() && HQ2D::FitsImageTexture(image->width(), image->height());
        if (!rendition.HasImageTexture() && !transparencyCase)
            return engine(normals);
        // A strip without texture coordinates has nothing to sample its image by: the host's, as on the engine path.
        if (rendition.face_mode() == ZT_Face_Mode::Solid && !normals && parameters) {
            // In a transparency section a strip that the 2D pipeline refuses with its gate open is not drawn at all.
            if (DispatchHQTexturedPolytriangle<Level>(driver, rendition, count, points, colors, parameters, table,
                                                      texture, transparencyCase) ||
                DropsRefusedStrip<Level>(driver, transparencyCase))
                return;
            return engine(nullptr);
        }
        const HostFallbackScope scope(driver.m_hostFallbackRunning);
        return table.Textured_Polytriangle(driver, rendition, count, points, colors, parameters, parameterWidth,
                                           weights, normals);
    }

    // Without a usable texture the strip is a plain one.
    Polytriangle(driver, rendition, count, points, table);
}

template <class Level>
void VX_ActionSet<Level>::Polygon(VX_Driver& driver, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                                  const ZT_RGB32* color) {
    if (!VX_Driver::IsStripPolygon(rendition, count, points))
        return ZD_Standard_Draw_2D_Polygon(driver, rendition, count, points, color);

    const StripOrder strip(points, size_t(count));
    if (!color)
        return Polytriangle(driver, rendition, count, strip.Data(), kStandardDraw2D);
    // The colour is one for the whole polygon.
    ColorizedPolytriangle(driver, rendition, count, strip.Data(), color, true, kStandardDraw2D);
}

template <class Level>
void VX_ActionSet<Level>::InstallTriangles(const Binder& binder) {
    const auto space = [&]<ZT_Space Space>() {
        using P = ZT_Point_Of<Space>;
        binder.BindWithTable<&Polytriangle<P>, Space>(ZT_Actions::Polytriangle<Space>);
        binder.BindWithTable<&ColorizedPolytriangle<P>, Space>(ZT_Actions::ColorizedPolytriangle<Space>);
        binder.BindWithTable<&GouraudPolytriangle<P>, Space>(ZT_Actions::GouraudPolytriangle<Space>);
        binder.BindWithTable<&TexturedPolytriangle<P>, Space>(ZT_Actions::TexturedPolytriangle<Space>);
    };
    space.template operator()<ZT_Space::k2D>();
    space.template operator()<ZT_Space::kDC>();
    space.template operator()<ZT_Space::k2DI>();
    space.template operator()<ZT_Space::kDCI>();
    space.template operator()<ZT_Space::k2DD>();
    binder.Bind<&Polygon>(ZT_Actions::Polygon2D);
}

VX_INSTANTIATE_3D_SETS

}  // namespace Brivant::Graphics
