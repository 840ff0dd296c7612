// Point clouds: laser scans that the engine's point-cloud module reads, decimates and draws. The driver gives it the
// draw context, a renderer, the render states, the lights and a container of the host's display settings, through
// which the module asks for the effect instance, the world matrix of each scan and the effect's parameters.
//
// With the draw thread on, the module runs there and the host's thread waits for it, so the host's settings, the
// rendition and the cloud stay valid for the draw; each draw then gets a container of its own, so that the two threads
// never share one.
#pragma once

#include <verascan/point_cloud.h>
#include <zarvo/geometry3d.h>
#include <zarvo/rendition.h>

#include <cstdint>
#include <string>
#include <utility>

#include "base/fixed_block_pool.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {

/// What the caller's flags word of a point-cloud draw holds.
namespace PointCloudFlag {
inline constexpr uint32_t kModeMask = 0xF;  ///< The draw's mode; mode 1 degrades the cloud by the frame rate.
inline constexpr uint32_t kModuleFlag = 0x10;
inline constexpr uint32_t kValueShift = 8;  ///< The bits above are a value passed through to the module.
}  // namespace PointCloudFlag

/// The container's kind, as the module reads it.
inline constexpr uint32_t kPointCloudAttributesKind = 6;
/// The most points one draw of the driver's renderer draws.
inline constexpr uint32_t kPointCloudBudget = 0x100000;
/// A draw under more cutting planes than the engine clips with is left to the host.
inline constexpr int32_t kMaxPointCloudPlanes = 8;

/// How far the module may degrade a cloud in mode 1, by the frames a second that the driver reached: below 2.5 level 2,
/// below 5 level 1, up to 15 level 5, up to 30 level 3, above that 4.
int32_t PointCloudDegradationLevel(double framesPerSecond);
/// The milliseconds a draw may take: four seconds a frame plus half a second for frames slower than an eighth of a
/// second, otherwise one second; one second too when no rate is known.
double PointCloudTimeBudget(double framesPerSecond);

/// The host's display settings of one cloud as the module asks for them. The settings and the rendition are borrowed
/// for one draw.
class VX_PointCloudAttributes : public Devices::PointAttributes {
public:
    VX_PointCloudAttributes() { Kind(kPointCloudAttributesKind); }

    /// For the next draw; also hands the module the rendition's modelling matrix. `backingScale` is the device pixels
    /// of one window pixel each way: the settings give point sizes in window pixels, the module draws in device ones.
    void Set(const ZT_Point_Cloud_Settings& settings, const ZT_Rendition& rendition,
             const QRN::Objects::ADevMatrix& world, Ref<Devices::ADrawContext> context, float backingScale);

    void UpdateEffectParameters() override;
    void UpdateWorldMatrix(const Vrhm::Scan::ScanTransform& scan) override;
    Ref<Devices::EffectInstance> CreateEffectInstance(Devices::AVirtualDevice& device) override;
    bool LookupRegionFlag(const std::wstring& name) override;

    /// The gradient's colours, one texel each, for the gradient colour modes.
    void UpdatePointCloudGradientTexture();
    /// One texel a region, `kRegionColumns` to a row: opaque for each region, red where it is shown.
    void UpdatePointCloudRegionTexture();

    static constexpr uint32_t kRegionColumns = 64;

    /// The textures that a container fills for its draws.
    struct Textures {
        Ref<Devices::TextureInstance> gradient;
        Ref<Devices::TextureInstance> region;
    };
    /// A container of the draw thread is new for each draw, while the draws follow one another: it refills the
    /// previous draw's textures rather than making its own.
    void AdoptTextures(Textures textures) {
        m_gradient = std::move(textures.gradient);
        m_region = std::move(textures.region);
    }
    Textures TexturesInUse() const { return {m_gradient, m_region}; }

private:
    /// What `CreateEffectInstance` makes an instance of, for a cloud's settings.
    struct EffectChoice {
        int32_t type = 0;
        uint32_t options = 0;
        int32_t shader = 0;
        bool operator==(const EffectChoice&) const = default;
    };
    static EffectChoice EffectChoiceOf(const ZT_Point_Cloud_Settings& settings);

    const ZT_Point_Cloud_Settings* m_settings = nullptr;
    const ZT_Rendition* m_rendition = nullptr;
    Ref<Devices::ADrawContext> m_context;
    float m_backingScale = 1;
    /// The driver's world matrix when the draw was made.
    QRN::Objects::ADevMatrix m_world;
    Ref<Devices::TextureInstance> m_gradient;
    Ref<Devices::TextureInstance> m_region;
};

/// A container for one draw on the draw thread; it holds the cloud for as long as the draw may read it.
/// One is made for every draw, so they come from a pool of blocks that starts afresh after each device release.
class VX_Pooled_PointCloudAttributes final : public VX_PointCloudAttributes {
public:
    explicit VX_Pooled_PointCloudAttributes(ZT_Point_Cloud cloud) : m_cloud(std::move(cloud)) {}

    static void* operator new(size_t size);
    static void operator delete(void* block);
    /// The process-wide pool of these containers.
    static FixedBlockPool& Pool();

private:
    ZT_Point_Cloud m_cloud;
};

/// What a driver keeps between its point-cloud draws.
struct VX_PointCloudState {
    /// Made at the driver's first point-cloud draw.
    Ref<Devices::APointCloudRenderer> renderer;
    /// The one container of the draws made while the draw thread is off.
    Ref<VX_PointCloudAttributes> attributes;
    /// The render item of the draws, made again only while a queued draw still holds it.
    Ref<Devices::RenderItem> item;
    /// Those of the last container of the draw thread, for the next.
    VX_PointCloudAttributes::Textures textures;
};

}  // namespace Brivant::Graphics
