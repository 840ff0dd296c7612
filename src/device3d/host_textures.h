// Host textures on the 3D device: the engine texture that the driver keeps on a host texture, and the sampling it
// draws with.
//
// A `VX_CachedTexture` hangs on the host texture's cached-data hook and carries the 3D device's shared type tag. Its
// engine texture is made at a size the device takes: shrunk in proportion past the device's largest side, and, when
// the cache still refuses, halved after every cached texture of the process has been let go. Texels are copied row by
// row and the texture matrix scales the coordinates onto the image, unless the texture had to be resampled or
// compressed, which fill it whole.
//
// Every record is listed process-wide, so that a lost device can take all engine textures back at once.
#pragma once

#include <qrn/matrix.h>
#include <qrn/ref_counted.h>
#include <qrn/resources.h>
#include <qrn/states.h>
#include <zarvo/counted.h>

#include <cstdint>

class ZT_Rendition;
class ZT_Texture_Data;

namespace Brivant::Graphics {

class VX_Driver;
struct VX_GlobalCaches;

/// How a record's texture is sampled: the engine's address modes and filter.
struct TextureSampling {
    QRN::Devices::EAddressMode u = QRN::Devices::EAddressMode::Border;
    QRN::Devices::EAddressMode v = QRN::Devices::EAddressMode::Border;
    QRN::Devices::EAddressMode w = QRN::Devices::EAddressMode::Border;
    QRN::Devices::EFilter filter = QRN::Devices::EFilter::Point;

    bool operator==(const TextureSampling&) const = default;
};

/// What a record's engine texture is, which decides how it is let go.
enum class TextureRecordState : uint32_t {
    None = 0,
    HostTexture = 65281,    ///< Made for a host texture: released twice, the second time freeing its memory.
    RenderTexture = 65282,  ///< The driver's texture for host textures that are drawn into; kept when replaced.
    Borrowed = 65283,       ///< Held by someone else as well, so never released twice.
};

/// The engine texture on one host texture (or the driver's render texture), with its sampling and texture matrix.
class VX_CachedTexture final : public ZT_Cached_Data {
public:
    /// Lists itself in `caches`. `owner` is the driver that made it. The record of a host texture is every view's that
    /// draws the texture, so any driver's current record may be this one.
    VX_CachedTexture(VX_GlobalCaches& caches, VX_Driver* owner);
    ~VX_CachedTexture() override;
    VX_CachedTexture(const VX_CachedTexture&) = delete;
    VX_CachedTexture& operator=(const VX_CachedTexture&) = delete;

    /// The record on the hook when it is one, else null: the tag is checked, and the class too, since other cached
    /// data carries the same tag.
    static VX_CachedTexture* Of(const ZT_Cached_Data* data);

    /// Takes `raster` in place of the current one, with a new texture instance on it; the current one is released
    /// unless it is the driver's render texture. Nothing when it is the current one. Lists the record again, in the
    /// process-wide state of the views there are now, if the device's loss or the end of the views before took it off.
    void SetRaster(QRN::Objects::Ref<QRN::Devices::ASimpleTexture> raster, TextureRecordState state);
    /// A render texture takes the ring's next instance, and its texture, in place of the ones it has; the ring keeps
    /// those for the draws queued with them.
    void AdoptInstance(QRN::Objects::Ref<QRN::Devices::TextureInstance> instance);
    /// Lets go of the texture unless its state is `keep`: every driver stops drawing with the record first, and a
    /// texture of this record's own is released a second time to free its memory at once.
    void ReleaseEngineTexture(TextureRecordState keep);
    /// As the device goes, or the cache refuses: the texture is released, unless it is a driver's render texture,
    /// and the record leaves the list until it takes a texture again.
    void Release();

    const QRN::Objects::Ref<QRN::Devices::ASimpleTexture>& Raster() const { return m_raster; }
    const QRN::Objects::Ref<QRN::Devices::TextureInstance>& Instance() const { return m_instance; }
    TextureRecordState State() const { return m_state; }
    VX_Driver* Owner() const { return m_owner; }
    bool IsListed() const { return m_registered; }

    TextureSampling sampling;
    /// 2 for u and v, 3 for u, v and w.
    uint32_t coordinateCount = 2;
    /// The texture matrix's scale and offset, as the driver loads them.
    float scaleX = 1, scaleY = 1;
    float offsetX = 0, offsetY = 0;
    /// The host texture replaces the surface's colour instead of being modulated by it.
    bool decal = false;

private:
    /// Enters the record in the list of `caches`, whose state then lets go of it before it goes itself.
    void List(VX_GlobalCaches& caches);
    void Unlist();
    /// Every live driver whose current record this is draws what it holds and lets go of it.
    void LeaveEveryDriver() const;

    /// The list that holds the record while it is listed.
    VX_GlobalCaches* m_caches = nullptr;
    VX_Driver* m_owner = nullptr;
    QRN::Objects::Ref<QRN::Devices::ASimpleTexture> m_raster;
    QRN::Objects::Ref<QRN::Devices::TextureInstance> m_instance;
    TextureRecordState m_state = TextureRecordState::None;
    bool m_registered = false;
};

/// The texture whose engine copy a rendition's surface material asks for; null for none.
const ZT_Texture_Data* SurfaceTexture(const ZT_Rendition& rendition);

/// The host texture's mapping keeps it off the surface: the mapping is off, or of the environment, which the host
/// works out itself.
bool MaterialTextureSkipped(const ZT_Texture_Data& texture);

/// Whether the engine path's samplers take the host texture as the host means it: a mapping that keeps it on the
/// surface, address modes that the engine samples (border only with `borderAddressing`) and a filter it can be given.
/// A strip of any other texture loses its image there.
bool EngineTakesTexture(const ZT_Texture_Data& texture, bool borderAddressing);

/// The engine's address mode for a host one: border, clamp, wrap and mirror keep their meaning, anything else wraps.
QRN::Devices::EAddressMode EngineAddressMode(int32_t hostMode);

}  // namespace Brivant::Graphics
