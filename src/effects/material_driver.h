// What a material reads of the driver it draws for. The 3D device implements it; the materials see no more of it.
#pragma once

#include <qrn/matrix.h>
#include <qrn/resources.h>
#include <qrn/virtual_device.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;

/// The per-pixel transparency state of a draw, as the transparency-capable effects need it.
struct FragmentFacts {
    /// Fragments go to the per-pixel lists: the driver draws long-term data, the lists are on and usable.
    bool linkedLists = false;
    bool drawsClipRegion = false;    ///< The driver is drawing a clip region into its mask.
    bool clipRegionApplies = false;  ///< A clip region's mask limits what is drawn.
    Devices::TextureInstance* clipTexture = nullptr;
    uint32_t fragmentCapacity = 0;
    uint32_t frameStamp = 0;
    /// Headers per row of the lists: the screen's width, which a viewport smaller than the screen does not give.
    uint32_t listRowWidth = 0;
};

/// The integer logical coordinates of a driver: their centre, and the matrix that takes them to clip space.
struct LogicalMapping2D {
    int32_t centerX = 0;
    int32_t centerY = 0;
    QRN::Objects::ADevMatrix matrix;

    bool SameCenter(const LogicalMapping2D& other) const {
        return centerX == other.centerX && centerY == other.centerY;
    }
};

/// The surface values of the geometry being drawn, which the surface materials copy into their instances. Compared
/// and stored whole.
struct SurfaceValues {
    std::array<float, 3> diffuse{1, 1, 1};
    std::array<float, 3> ambient{0, 0, 0};
    std::array<float, 3> specular{0, 0, 0};
    std::array<float, 3> emissive{0, 0, 0};
    float glossiness = 0;  ///< The specular power.
    float opacity = 1;
    float reflection = 0;
    /// What the reflective and procedural surface materials work from.
    std::array<float, 4> parameters{};
    float mirrorSign = 1;        ///< -1 for a mirrored view.
    float diffuseMapFactor = 1;  ///< How much a texture replaces the diffuse colour.
};
/// Floats alone, without padding, so that comparing the bytes compares every value.
static_assert(sizeof(SurfaceValues) == 21 * sizeof(float));

/// The stripes that the zebra material paints, by default as the engine's zebra effect paints them: black and white
/// along x, one pair a unit.
struct ZebraValues {
    int32_t kind = 0;  ///< 1 to 5 stripe by the normal; the material writes any other kind as 0, by the position.
    std::array<float, 3> direction{1, 0, 0};
    float density = 1;
    std::array<float, 3> color0{0, 0, 0};
    std::array<float, 3> color1{1, 1, 1};
};

/// The tones of Gooch shading. The light direction is in the eye's frame; with the view vector (0, 0, 1) of the
/// default, the highlight faces the camera. The warm tone takes 0.6 of the vertex colour and the cool one 0.2, the
/// shares the technique is usually shown with.
struct GoochValues {
    std::array<float, 3> lightDirection{-1, 1, -1};
    float viewDirection = 1;
    float diffuseWarm = 0.6f;
    float diffuseCool = 0.2f;
};

/// One map of the driver's shadow-map set, resolved by the driver for the shadow effect.
struct ShadowMapInput {
    int32_t lightClass = 0;  ///< The host's: 2 distant, 3 point, 4 spot; any other casts no shadow.
    std::array<float, 3> color{1, 1, 1};
    /// Towards a distant light; the position of a point or spot light.
    std::array<float, 3> vector{0, 0, 1};
    int32_t falloff = 0;  ///< 0 none, 1 inverse distance, 2 inverse square distance.
    float range = 1e19f;  ///< Beyond it a point or spot light casts nothing; 1e19 without a limit.
    /// World to the light's clip space, as the map was drawn.
    QRN::Objects::ADevMatrix viewProjection;
    /// A spot light's cone on the map: its centre (0 to 1) and its squared radius.
    std::array<float, 3> circle{0.5f, 0.5f, 0.25f};
    /// Over the map's depths.
    QRN::Objects::Ref<Devices::TextureInstance> texture;
    uint32_t width = 0;
    uint32_t height = 0;
};

/// What the shadow material takes of the driver while a shadow-map set is active.
struct ShadowMapFacts {
    std::vector<ShadowMapInput> maps;
    bool normals = true;  ///< The light functions weigh the shadow by the surface's normal.
    float bias = 0.2f;    ///< World units by which surfaces are pushed towards their lights.
    QRN::Objects::Ref<Devices::ASamplerState> sampler;
    /// The model matrix followed by the host's handedness matrix.
    QRN::Objects::ADevMatrix modelToHandedWorld;
    bool advancedMaterials = false;  ///< The lookups filter over 2 x 2 texels.
};

/// The source of texture coordinates of a texture record that maps the environment.
inline constexpr uint32_t kEnvironmentMapping = 3;

class MaterialDriver {
public:
    /// Null without one.
    virtual Devices::AVirtualDevice* EngineDevice() const = 0;
    /// The texture of the driver's current texture record; null without a record, which is usual before the first
    /// textured draw, and null once the driver is no longer among the live ones.
    virtual Devices::TextureInstance* CurrentTexture() const = 0;
    /// The current texture record asks for decal blending; false without one.
    virtual bool CurrentTextureIsDecal() const = 0;
    /// The shared render state blends.
    virtual bool BlendEnabled() const = 0;
    /// Sets whether the shared render state blends, for the batch about to draw, without drawing what is queued
    /// first; answers what it was. A material that changes it for its batch puts it back after the draw. A driver
    /// that draws no lines has no such state to change.
    virtual bool ExchangeBlend(bool /*on*/) { return false; }
    /// Sets whether the batch about to draw blends a colour already weighted by its alpha (a source factor of one), as
    /// `ExchangeBlend` does the blend flag; answers what it was.
    virtual bool ExchangeWeightedBlend(bool /*on*/) { return false; }
    /// Sets the shared fading level for the batch about to draw, as `ExchangeBlend` does the blend flag; answers what
    /// it was.
    virtual uint8_t ExchangeFadingLevel(uint8_t /*level*/) { return 0; }
    /// Sets whether the batch about to draw takes the depth lead of a strip's edge pieces, as `ExchangeBlend` does the
    /// blend flag; answers what it was. A driver that draws no edges has no lead.
    virtual bool ExchangeEdgeLead(bool /*lead*/) { return false; }
    /// The driver draws in the host's order, by draw-order depths; never, for a driver without them.
    virtual bool DrawsInDrawOrder() const { return false; }
    /// The driver smooths the lines that ask for it; never, for a driver that draws no lines.
    virtual bool AntiAliasing() const { return false; }
    /// The geometry being drawn carries a colour per vertex; never, for a driver that draws no surfaces.
    virtual bool PerVertexColors() const { return false; }
    /// The surface values of the geometry being drawn; the defaults, for a driver that draws no surfaces.
    virtual const SurfaceValues& SurfaceAttributes() const {
        static const SurfaceValues defaults;
        return defaults;
    }
    virtual const ZebraValues& Zebra() const {
        static const ZebraValues defaults;
        return defaults;
    }
    virtual const GoochValues& Gooch() const {
        static const GoochValues defaults;
        return defaults;
    }
    /// The current texture record's source of texture coordinates; 0 without a record.
    virtual uint32_t CurrentTextureCoordinateSource() const { return 0; }
    /// The driver draws into its incremental layer, whose second target takes each pixel's depth; never, for a
    /// driver without one.
    virtual bool DrawsIncrementally() const { return false; }
    /// The surface materials that can are to write each pixel's depth into the second target; never, for a driver
    /// without one.
    virtual bool DepthWriteFlag() const { return false; }
    /// The shadow-map set being applied, each map with its depths; false without an active set, or when a map of it
    /// has no depths of this driver, and then nothing of the set is to be written.
    virtual bool ShadowMaps(ShadowMapFacts& /*facts*/) const { return false; }
    /// The camera that the shadow map being drawn is seen from is a perspective one (also when the map has none,
    /// as a default camera is); true for a driver that draws no shadow maps.
    virtual bool ShadowMapIsPerspective() const { return true; }
    /// The text being drawn is highlighted; never, for a driver that draws no text.
    virtual bool TextHighlight() const { return false; }
    virtual FragmentFacts Fragments() const = 0;
    virtual LogicalMapping2D LogicalCoordinates() const = 0;

protected:
    ~MaterialDriver() = default;
};

}  // namespace Brivant::Graphics
