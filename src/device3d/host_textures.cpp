#include "device3d/host_textures.h"

#include <zarvo/material.h>
#include <zarvo/rendition.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "base/draw_thread_queue.h"
#include "device3d/actions/host_data.h"
#include "device3d/driver_3d.h"
#include "device3d/global.h"
#include "device3d/texel_codec.h"

namespace Brivant::Graphics {
namespace {

using namespace QRN::Devices;
using QRN::Objects::MakeRef;
using QRN::Objects::Ref;

constexpr uint32_t kTexelBytes = 4;
/// Below this on either side a texture is never compressed: a block would be mostly padding.
constexpr int32_t kSmallestCompressedSide = 5;
constexpr uint32_t kBlockSide = 4;
/// After the cache refuses a texture it is asked again at the same size, then at halved sizes, in all this often.
constexpr int kAcquireRetries = 4;
/// Sides are halved only while both are at least this.
constexpr uint32_t kSmallestHalvedSide = 8;
/// The host's mipmap modes that have the levels generated.
constexpr bool GeneratesMipmaps(ZT_Mipmap_Mode mode) {
    return mode == ZT_Mipmap_Mode::Linear || mode == ZT_Mipmap_Mode::LinearBetweenLevels;
}
/// A host filter description whose border is partly unset cannot be given to the engine.
constexpr uint32_t kUnsetBorder = 0xFFFFFFFF;

/// Host addressing that the engine can sample as the host means it.
bool IsAdmittedAddressMode(ZT_Address_Mode mode, bool border) {
    switch (mode) {
        case ZT_Address_Mode::Clamp:
        case ZT_Address_Mode::Wrap:
        case ZT_Address_Mode::Mirror: return true;
        case ZT_Address_Mode::Border: return border;
    }
    return false;
}

bool IsAdmittedFilter(const ZT_Texture_Filter& filter) {
    switch (filter.kind) {
        case ZT_Filter_Kind::Plain: return true;
        case ZT_Filter_Kind::Mipmapped: {
            const auto mode = static_cast<int32_t>(filter.mipmap_mode);
            return mode >= 0 && mode <= 3 && filter.level_mode >= 0 && filter.level_mode <= 2 &&
                   std::ranges::none_of(filter.border, [](uint32_t value) { return value == kUnsetBorder; });
        }
        default: return filter.sampling == 4;
    }
}

/// The host's blue, green, red, alpha as the device's default format stores them: swapped to red first unless the
/// device takes them as they are.
void ToDeviceOrder(std::span<Texel> texels, EFormat format) {
    if (format == EFormat::B8G8R8A8)
        return;
    for (Texel& t : texels)
        std::swap(t.b, t.r);
}

/// The texels of an image of four bytes a texel, rows packed; empty for any other image.
std::vector<Texel> ReadTexels(const ZT_Image_Data& image) {
    const int32_t w = image.width();
    const int32_t h = image.height();
    if (image.format() != ZT_Raster_Format::RGB32 || w <= 0 || h <= 0 || std::ssize(image.rows()) < h)
        return {};
    std::vector<Texel> texels(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(texels.data() + size_t(y) * size_t(w), image.rows()[y], size_t(w) * kTexelBytes);
    return texels;
}

/// Compresses `texels` (`width` x `height`, both multiples of the block side) into a locked level, row of blocks by
/// row of blocks.
void CopyCompressed(const LockedRect& locked, std::span<const Texel> texels, uint32_t width, uint32_t height) {
    const size_t rowBytes = size_t{width / kBlockSide} * kBC2BlockBytes;
    std::vector<std::byte> blocks(BC2ImageBytes(width, height));
    CompressBlocksBC2(blocks, width, height, texels, width);
    for (uint32_t row = 0; row < height / kBlockSide; ++row)
        std::memcpy(locked.bytes + size_t{row} * locked.rowPitch, blocks.data() + row * rowBytes, rowBytes);
}

/// Fills the smaller levels of a compressed texture from its first level's texels (`texture`'s size): the engine
/// averages only uncompressed texels, so each level is halved from the one above here and compressed. A level whose
/// sides are below a block repeats its last column and row to fill one. A level that cannot be locked ends the chain.
void WriteCompressedMipmaps(ASimpleTexture& texture, std::vector<Texel> texels, ELockMode mode) {
    uint32_t width = texture.Width();
    uint32_t height = texture.Height();
    for (uint32_t level = 1; level < texture.Levels(); ++level) {
        texels = HalveTexels(texels, width, height);
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
        const uint32_t blockWidth = (width + kBlockSide - 1) / kBlockSide * kBlockSide;
        const uint32_t blockHeight = (height + kBlockSide - 1) / kBlockSide * kBlockSide;
        std::vector<Texel> blocks(size_t{blockWidth} * blockHeight);
        for (uint32_t y = 0; y < blockHeight; ++y)
            for (uint32_t x = 0; x < blockWidth; ++x)
                blocks[size_t{y} * blockWidth + x] =
                    texels[size_t{std::min(y, height - 1)} * width + std::min(x, width - 1)];
        const LockedRect locked = texture.Lock(mode, level);
        if (!locked.bytes)
            return;
        CopyCompressed(locked, blocks, blockWidth, blockHeight);
        texture.Unlock();
    }
}

bool IsPowerOfTwo(uint32_t value) {
    return std::has_single_bit(value);
}

/// Sampling on this axis reads the texture's own edge texels: repeated end to end (wrap, mirror), or drawn on past
/// the edge (clamp).
bool ReadsTextureEdge(EAddressMode mode) {
    return mode == EAddressMode::Wrap || mode == EAddressMode::Mirror || mode == EAddressMode::Clamp;
}

}  // namespace

// The record

VX_CachedTexture::VX_CachedTexture(VX_GlobalCaches& caches, VX_Driver* owner)
    : ZT_Cached_Data(&VX_Global::kCachedDataTag), m_owner(owner) {
    List(caches);
}

VX_CachedTexture::~VX_CachedTexture() {
    Unlist();
    ReleaseEngineTexture(TextureRecordState::None);
    // Also a record whose texture could not be made may be current somewhere.
    LeaveEveryDriver();
}

void VX_CachedTexture::LeaveEveryDriver() const {
    VX_Global* global = VX_Global::Current();
    if (!global)
        return;
    // The first view to draw a host texture made its record, but every view that draws the texture after it takes
    // the record from the texture: any of them may be drawing with it, its batches waiting.
    for (VX_Driver* driver : global->recentDrivers)
        driver->ForgetTextureRecord(*this);
}

VX_CachedTexture* VX_CachedTexture::Of(const ZT_Cached_Data* data) {
    if (!data || data->type_tag() != &VX_Global::kCachedDataTag)
        return nullptr;
    return dynamic_cast<VX_CachedTexture*>(const_cast<ZT_Cached_Data*>(data));
}

void VX_CachedTexture::SetRaster(Ref<ASimpleTexture> raster, TextureRecordState state) {
    if (raster != m_raster) {
        if (m_state == TextureRecordState::RenderTexture) {
            m_raster = nullptr;
            m_instance = nullptr;
        } else {
            ReleaseEngineTexture(TextureRecordState::None);
        }
        m_raster = std::move(raster);
        m_state = m_raster ? state : TextureRecordState::None;
        m_instance = m_raster ? MakeRef<TextureInstance>(m_raster) : nullptr;
    }
    // The host's texture, and the record on it, may outlive the process-wide state that listed it: the record is
    // listed where the views that draw with it now keep theirs.
    if (VX_Global* global = VX_Global::Current(); global && !m_registered)
        List(global->caches);
}

void VX_CachedTexture::AdoptInstance(Ref<TextureInstance> instance) {
    m_raster = instance->TheTexture();
    m_instance = std::move(instance);
}

void VX_CachedTexture::ReleaseEngineTexture(TextureRecordState keep) {
    if (!m_raster || m_state == keep)
        return;
    LeaveEveryDriver();
    const Ref<ASimpleTexture> raster = std::exchange(m_raster, nullptr);
    // The instance holds the texture too: it goes first, so that the second release finds the texture ours alone.
    m_instance = nullptr;
    if (m_state != TextureRecordState::Borrowed)
        raster->ReleaseResources();
    m_state = TextureRecordState::None;
}

void VX_CachedTexture::Release() {
    // A driver's render texture is the driver's to let go of.
    ReleaseEngineTexture(TextureRecordState::RenderTexture);
    Unlist();
}

void VX_CachedTexture::List(VX_GlobalCaches& caches) {
    const std::lock_guard lock(caches.mutex);
    caches.cachedTextures.insert(this);
    m_caches = &caches;
    m_registered = true;
}

void VX_CachedTexture::Unlist() {
    if (!m_registered)
        return;
    const std::lock_guard lock(m_caches->mutex);
    m_caches->cachedTextures.erase(this);
    m_caches = nullptr;
    m_registered = false;
}

void VX_GlobalCaches::ReleaseCachedTextures() {
    const std::lock_guard lock(mutex);
    while (!cachedTextures.empty())
        (*cachedTextures.begin())->Release();
}

const ZT_Texture_Data* SurfaceTexture(const ZT_Rendition& rendition) {
    const ZT_Surface& surface = rendition.surface();
    return surface && surface->texture ? surface->texture.get() : nullptr;
}

bool MaterialTextureSkipped(const ZT_Texture_Data& texture) {
    return !texture.mapping.on || texture.mapping.kind == ZT_Mapping_Kind::Environment;
}

bool EngineTakesTexture(const ZT_Texture_Data& texture, bool borderAddressing) {
    return !MaterialTextureSkipped(texture) && IsAdmittedAddressMode(texture.u_mode, borderAddressing) &&
           IsAdmittedAddressMode(texture.v_mode, borderAddressing) && IsAdmittedFilter(texture.filter);
}

EAddressMode EngineAddressMode(int32_t hostMode) {
    switch (static_cast<ZT_Address_Mode>(hostMode)) {
        case ZT_Address_Mode::Border: return EAddressMode::Border;
        case ZT_Address_Mode::Clamp: return EAddressMode::Clamp;
        case ZT_Address_Mode::Wrap: return EAddressMode::Wrap;
        case ZT_Address_Mode::Mirror: return EAddressMode::Mirror;
    }
    return EAddressMode::Wrap;
}

namespace {

/// How the engine samples a host texture, the texture coordinates it takes, and whether its levels are generated. A
/// filter kind without a sampling of the engine's keeps the filter and the coordinates given.
bool ReadSampling(const ZT_Texture_Data& texture, TextureSampling& sampling, uint32_t& coordinates) {
    sampling.u = EngineAddressMode(static_cast<int32_t>(texture.u_mode));
    sampling.v = EngineAddressMode(static_cast<int32_t>(texture.v_mode));
    sampling.w = EngineAddressMode(static_cast<int32_t>(texture.w_mode));
    switch (texture.filter.kind) {
        case ZT_Filter_Kind::Plain:
            coordinates = 2;
            sampling.filter = EFilter::Point;
            return false;
        case ZT_Filter_Kind::Mipmapped:
            coordinates = static_cast<uint32_t>(std::clamp(texture.dimension, 1, 2)) + 1;
            switch (texture.filter.mipmap_mode) {
                case ZT_Mipmap_Mode::Nearest:
                case ZT_Mipmap_Mode::LinearBetweenLevels: sampling.filter = EFilter::Bilinear; break;
                case ZT_Mipmap_Mode::Linear: sampling.filter = EFilter::Trilinear; break;
                default: sampling.filter = EFilter::Point;
            }
            return GeneratesMipmaps(texture.filter.mipmap_mode);
        case ZT_Filter_Kind::Cube:
            coordinates = 3;
            sampling.filter = EFilter::Bilinear;
            return false;
    }
    return false;
}

}  // namespace

// Binding

bool VX_Driver::BindTextureForDraw(const ZT_Rendition& rendition, bool hasNormals) {
    if (TryBindRenditionTexture(rendition, hasNormals))
        return true;
    DropTextureRecord();
    return false;
}

void VX_Driver::DropTextureRecord() {
    if (!m_currentTexture)
        return;
    ApplyStateChanges(m_bufferSets.Textured());
    m_currentTexture = nullptr;
}

bool VX_Driver::TryBindRenditionTexture(const ZT_Rendition& rendition, bool hasNormals) const {
    const ZT_Texture_Data* texture = SurfaceTexture(rendition);
    if (!texture || MaterialTextureSkipped(*texture))
        return false;
    // The host may have changed how the current texture is sampled since it was admitted.
    if (m_currentTexture && VX_CachedTexture::Of(texture->cached_data()) == m_currentTexture)
        return EngineTakesTexture(*texture, Global().borderAddressing);
    switch (rendition.surface()->kind) {
        case ZT_Surface_Kind::Colored:
        case ZT_Surface_Kind::Standard:
        case ZT_Surface_Kind::TwoTone: break;
        case ZT_Surface_Kind::Textured:
            // The rendition's own material draws it.
            if (hasNormals && HasTexturedMaterial(rendition))
                return false;
            break;
        default: return false;
    }
    return EngineTakesTexture(*texture, Global().borderAddressing);
}

bool VX_Driver::BindHostTexture(const ZT_Rendition& rendition) {
    const ZT_Texture_Data* texture = SurfaceTexture(rendition);
    if (!texture)
        return true;
    const bool renderTarget = texture->drawn_into;
    VX_CachedTexture* record = nullptr;
    TextureRecordState state = TextureRecordState::HostTexture;
    if (renderTarget) {
        // What was drawn from the texture's last contents must be drawn before they change.
        const PendingBufferTable::Mask textured = m_bufferSets.Textured();
        const PendingBufferTable::Mask transparent = m_bufferSets.Transparent();
        const bool everything = (rendition.face_flags() & ZT_Face_Flag::Blend) == 0
                                    ? (transparent & textured) != 0
                                    : transparent != 0 || (m_bufferSets.Pending() & ~textured) != 0;
        ApplyStateChanges(everything ? PendingBufferTable::kAll : textured);
        if (!m_renderTexture)
            m_renderTexture = std::make_unique<VX_CachedTexture>(Global().caches, this);
        record = m_renderTexture.get();
        state = TextureRecordState::RenderTexture;
    } else {
        record = VX_CachedTexture::Of(texture->cached_data());
        if (!record) {
            texture->invalidate_cached_data();
            auto made = std::make_unique<VX_CachedTexture>(Global().caches, this);
            record = made.get();
            texture->set_cached_data(std::move(made));
            DropTextureRecord();
        }
    }

    bool created = true;
    if (record != m_currentTexture || renderTarget) {
        const bool mipmaps = ReadSampling(*texture, record->sampling, record->coordinateCount);
        if (record->State() != state || renderTarget) {
            Ref<ASimpleTexture> made = texture->kind() == ZT_Texture_Kind::CubeMap
                                           ? UploadCubeMapFaces(*texture, *record)
                                           : CreateHostTextureResources(*texture, mipmaps, *record);
            created = bool(made);
            record->SetRaster(std::move(made), state);
        }
        record->decal = texture->decal;
    } else {
        // The host changed how the current texture is sampled or laid on, which a record made earlier does not know:
        // what was drawn so far keeps what it was drawn with, and what follows takes the texture as it is now. Its
        // texels are made again only with a new record.
        TextureSampling sampling = record->sampling;
        uint32_t coordinates = record->coordinateCount;
        ReadSampling(*texture, sampling, coordinates);
        if (sampling != record->sampling || coordinates != record->coordinateCount || record->decal != texture->decal) {
            ApplyStateChanges(m_bufferSets.Textured());
            record->sampling = sampling;
            record->coordinateCount = coordinates;
            record->decal = texture->decal;
        }
    }
    SetTextureTransform(record);
    return created;
}

void VX_Driver::SetTextureTransform(VX_CachedTexture* record) {
    // The text batch samples the current texture too: a run of glyphs is drawn before another takes its place.
    // The batches take the matrix when they are drawn: what is queued with the record before goes first.
    if (record != m_currentTexture) {
        ResumeSectionAfterGlyphs();
        ApplyStateChanges(m_bufferSets.Textured());
    }
    if (record) {
        TextureSampling& current = Global().currentSampling;
        const auto adopt = [&](auto& field, auto value) {
            if (field == value)
                return;
            ApplyStateChanges(m_bufferSets.Textured());
            field = value;
            m_sampler = nullptr;
        };
        adopt(current.u, record->sampling.u);
        adopt(current.v, record->sampling.v);
        adopt(current.w, record->sampling.w);
        adopt(current.filter, record->sampling.filter);
        m_textureMatrix.m[0][0] = record->scaleX;
        m_textureMatrix.m[1][1] = record->scaleY;
        m_textureMatrix.m[3][0] = record->offsetX;
        m_textureMatrix.m[3][1] = record->offsetY;
    }
    m_currentTexture = record;
}

void VX_Driver::ForgetTextureRecord(const VX_CachedTexture& record) {
    if (m_currentTexture != &record)
        return;
    ApplyStateChanges(PendingBufferTable::kAll);
    m_currentTexture = nullptr;
}

void VX_Driver::FinishSampling(const VX_CachedTexture& record) {
    ForgetTextureRecord(record);
    if (Record().IsDirect3D12()) {
        flush(true);
        FinishAllWork();
    }
}

DrawTexture VX_Driver::CurrentDrawTexture() {
    if (!m_currentTexture || !m_currentTexture->Instance())
        return {};
    AVirtualDevice* device = EngineDevice();
    const TextureSampling& sampling = Global().currentSampling;
    if ((!m_sampler || m_samplerSampling != sampling) && device) {
        m_sampler = device->Caches().SamplerStates().Acquire(sampling.filter, sampling.u);
        m_sampler->addressV = sampling.v;
        m_sampler->addressW = sampling.w;
        m_samplerSampling = sampling;
    }
    return {.instance = m_currentTexture->Instance(),
            .matrix = m_textureMatrix,
            .sampler = m_sampler,
            .textureMode = m_currentTexture->coordinateCount == 3};
}

// Making the engine textures

Ref<ASimpleTexture> VX_Driver::AcquireTexture(ETextureKind kind, uint32_t width, uint32_t height, EFormat format,
                                              bool mipmaps, EUsage usage, EAccess access) {
    AVirtualDevice* device = EngineDevice();
    if (!device || width == 0 || height == 0)
        return nullptr;
    // Past the device's largest sides the texture keeps its proportions, no side below one texel.
    const DeviceCapabilities& limits = Record().Capabilities();
    uint64_t w = width;
    uint64_t h = height;
    if (limits.maxTextureWidth != 0 && w > limits.maxTextureWidth) {
        h = std::max<uint64_t>(1, h * limits.maxTextureWidth / w);
        w = limits.maxTextureWidth;
    }
    if (limits.maxTextureHeight != 0 && h > limits.maxTextureHeight) {
        w = std::max<uint64_t>(1, w * limits.maxTextureHeight / h);
        h = limits.maxTextureHeight;
    }
    // A compressed texture is made of whole blocks, and a device refuses one whose sides end inside a block: a side
    // that shrinking leaves there is cut back to the last whole block, one block at least.
    const auto wholeBlocks = [&] {
        if (format != EFormat::BC2)
            return;
        w = std::max<uint64_t>(kBlockSide, w / kBlockSide * kBlockSide);
        h = std::max<uint64_t>(kBlockSide, h / kBlockSide * kBlockSide);
    };
    wholeBlocks();
    TextureAttributes attributes;
    attributes.format = format;
    attributes.levels = mipmaps ? 0 : 1;
    attributes.usage = usage;
    attributes.access = access;
    attributes.kind = kind;
    const auto acquire = [&] {
        attributes.width = static_cast<uint32_t>(w);
        attributes.height = static_cast<uint32_t>(h);
        return device->Caches().Textures().Acquire(attributes);
    };
    if (Ref<ASimpleTexture> texture = acquire())
        return texture;
    // What the process keeps of host textures goes, and this driver's upload textures of images with it. Nothing is
    // freed under its user: queued work holds references of its own, and no upload entry is in use while a texture
    // is made (an entry's ring makes its textures through the device's cache itself).
    Global().caches.ReleaseCachedTextures();
    m_uploadTextures.clear();
    for (int attempt = 0; attempt < kAcquireRetries; ++attempt) {
        if (attempt > 0) {
            if (w < kSmallestHalvedSide || h < kSmallestHalvedSide)
                break;
            w /= 2;
            h /= 2;
            wholeBlocks();
        }
        if (Ref<ASimpleTexture> texture = acquire())
            return texture;
    }
    return nullptr;
}

Ref<ASimpleTexture> VX_Driver::CreateHostTextureResources(const ZT_Texture_Data& texture, bool mipmaps,
                                                          VX_CachedTexture& record) {
    const ZT_Shared_Image image = texture.image(0, 0);
    if (!image)
        return nullptr;
    std::vector<Texel> texels = ReadTexels(*image);
    if (texels.empty())
        return nullptr;
    const auto w = static_cast<uint32_t>(image->width());
    const auto h = static_cast<uint32_t>(image->height());
    const EFormat defaultFormat = Record().Capabilities().imageFormat;
    const bool direct3D12 = Record().Kind() == DeviceKind::Direct3D12;

    Ref<ASimpleTexture> made;
    bool compressed = false;
    if (texture.drawn_into) {
        // A power-of-two width is padded by four texels, so that sampling past the image stays off its first column.
        // An axis that repeats (wrap or mirror) samples the texture's whole width or height as one period, and one
        // that clamps draws the texture's last texel on: there the texture is the image's own size, since padding, or
        // the rest of a larger texture kept from an earlier image, would be repeated or drawn on in its place.
        const bool exactWidth = ReadsTextureEdge(record.sampling.u);
        const bool exactHeight = ReadsTextureEdge(record.sampling.v);
        const uint32_t neededWidth = IsPowerOfTwo(w) && !exactWidth ? w + 4 : w;
        const auto holds = [](uint32_t side, uint32_t needed, bool exact) {
            return exact ? side == needed : side >= needed;
        };
        const Ref<ASimpleTexture>& held = record.Raster();
        if (held && holds(held->Width(), neededWidth, exactWidth) && holds(held->Height(), h, exactHeight)) {
            // The draws queued before keep what they read: Direct3D 12 writes into the next texture of the ring,
            // another device is told to submit them before the texture changes.
            if (direct3D12 && &record == m_renderTexture.get())
                RotateRenderTexture(record);
            else
                Record().engine.PostDrawCall(EFlush::Submit);
            made = record.Raster();
        } else {
            const uint32_t oldWidth = held ? held->Width() : 0;
            const uint32_t oldHeight = held ? held->Height() : 0;
            made = AcquireTexture(ETextureKind::Texture2D, exactWidth ? w : std::max(neededWidth, oldWidth),
                                  exactHeight ? h : std::max(h, oldHeight), defaultFormat, false, EUsage::Dynamic,
                                  EAccess::Write);
            // The ring's textures are of the old size.
            if (&record == m_renderTexture.get())
                m_renderTextureRing.Release();
        }
    } else if (!Global().compressTextures || image->width() < kSmallestCompressedSide ||
               image->height() < kSmallestCompressedSide) {
        made = AcquireTexture(ETextureKind::Texture2D, w, h, defaultFormat, mipmaps, EUsage::Static, EAccess::Write);
    } else {
        const uint32_t bw = (w + kBlockSide - 1) / kBlockSide * kBlockSide;
        const uint32_t bh = (h + kBlockSide - 1) / kBlockSide * kBlockSide;
        made = AcquireTexture(ETextureKind::Texture2D, bw, bh, EFormat::BC2, mipmaps, EUsage::Static, EAccess::Write);
        compressed = made && made->Attributes().format == EFormat::BC2;
    }
    if (!made)
        return nullptr;
    const uint32_t tw = made->Width();
    const uint32_t th = made->Height();

    // Into a texture as large as the image, texels go row by row and the matrix scales onto them; into a smaller one
    // (the device's limits, or the cache's refusals), they are resampled to fill it.
    const bool fits = tw >= w && th >= h;
    if (texture.drawn_into && direct3D12 && fits) {
        // Recorded in order with the draws, so that those before it still read the old contents.
        ToDeviceOrder(texels, defaultFormat);
        const bool threaded = GetDrawThreadQueue().IsRunning();
        if (threaded) {
            record.scaleX = float(w) / float(tw);
            record.scaleY = float(h) / float(th);
        }
        PostFrameWork([made, texels = std::move(texels), w, h, tw, th, threaded, &record] {
            const TexelBox region{0, 0, w, h};
            made->Write(0, 0, &region, texels.data(), w * kTexelBytes, texels.size() * kTexelBytes);
            if (!threaded) {
                record.scaleX = float(w) / float(tw);
                record.scaleY = float(h) / float(th);
            }
        });
        return made;
    }

    // A lock writes into the texture as the GPU sees it, after what is submitted by then.
    if (direct3D12)
        Record().engine.PostDrawCall(EFlush::Submit);
    const ELockMode lockMode = made->Attributes().usage == EUsage::Dynamic ? ELockMode::Discard : ELockMode::Keep;
    const LockedRect locked = made->Lock(lockMode);
    if (!locked.bytes) {
        return nullptr;
    }
    const bool padBorder = !compressed && record.sampling.u == EAddressMode::Border;
    std::vector<Texel> compressedTexels;
    if (compressed) {
        compressedTexels = tw == w && th == h ? std::move(texels) : ResampleBilinearRGBA(texels, w, h, w, tw, th);
        CopyCompressed(locked, compressedTexels, tw, th);
        record.scaleX = record.scaleY = 1;
    } else if ((tw != w || th != h) && !(padBorder && fits)) {
        std::vector<Texel> resampled = ResampleBilinearRGBA(texels, w, h, w, tw, th);
        ToDeviceOrder(resampled, defaultFormat);
        for (uint32_t row = 0; row < th; ++row)
            std::memcpy(locked.bytes + size_t{row} * locked.rowPitch, resampled.data() + size_t{row} * tw,
                        size_t{tw} * kTexelBytes);
        record.scaleX = record.scaleY = 1;
    } else {
        ToDeviceOrder(texels, defaultFormat);
        for (uint32_t row = 0; row < th; ++row) {
            std::byte* out = locked.bytes + size_t{row} * locked.rowPitch;
            const size_t written = row < h ? size_t{w} * kTexelBytes : 0;
            if (written)
                std::memcpy(out, texels.data() + size_t{row} * w, written);
            std::memset(out + written, 0, size_t{tw} * kTexelBytes - written);
        }
        // Whole-coordinate pixel centres read half a texel further, which the texture says it wants.
        const float d = m_drawOrder.enabled && (texture.flags & ZT_Texture_Flag::PixelAligned) ? 0.5f : 0.0f;
        record.scaleX = (float(w) + d) / float(tw);
        record.scaleY = (float(h) + d) / float(th);
    }
    made->Unlock();
    if (mipmaps && compressed)
        WriteCompressedMipmaps(*made, std::move(compressedTexels), lockMode);
    else if (mipmaps)
        PostFrameWork([made] { made->GenerateMipmaps(); });
    return made;
}

void VX_Driver::RotateRenderTexture(VX_CachedTexture& record) {
    AVirtualDevice* device = EngineDevice();
    if (!device || !record.Raster() || !record.Instance())
        return;
    Ref<TextureInstance> next = m_renderTextureRing.Run(
        device, record.Instance(),
        [device](const TextureInstance& model) { return CloneTextureInstance(*device, model); });
    if (next && next->TheTexture())
        record.AdoptInstance(std::move(next));
}

Ref<ASimpleTexture> VX_Driver::UploadCubeMapFaces(const ZT_Texture_Data& texture, VX_CachedTexture& record) {
    const ZT_Shared_Image image = texture.image(0, 0);
    if (!image)
        return nullptr;
    const int32_t size = image->width() / 2;
    if (size <= 0 || image->height() != 3 * size)
        return nullptr;
    const std::vector<Texel> texels = ReadTexels(*image);
    if (texels.empty())
        return nullptr;
    const EFormat defaultFormat = Record().Capabilities().imageFormat;
    const auto s = static_cast<uint32_t>(size);
    Ref<ASimpleTexture> made =
        AcquireTexture(ETextureKind::Cube, s, s, defaultFormat, false, EUsage::Static, EAccess::Write);
    if (!made || made->Width() != s || made->Height() != s)
        return nullptr;
    const auto imageWidth = static_cast<size_t>(image->width());
    std::vector<Texel> face(size_t{s} * s);
    for (uint32_t index = 0; index < 6; ++index) {
        const ZT_Int_XY origin = ZT_Cube_Map_Texture::face_origin(static_cast<int32_t>(index), size);
        // The faces of the middle row are turned left to right; the others upside down.
        const bool mirrored = origin.y == size;
        for (uint32_t y = 0; y < s; ++y)
            for (uint32_t x = 0; x < s; ++x) {
                const uint32_t fromX = mirrored ? s - 1 - x : x;
                const uint32_t fromY = mirrored ? y : s - 1 - y;
                face[size_t{y} * s + x] = texels[(size_t(origin.y) + fromY) * imageWidth + size_t(origin.x) + fromX];
            }
        ToDeviceOrder(face, defaultFormat);
        const LockedRect locked = made->Lock(ELockMode::Keep, 0, index);
        if (!locked.bytes)
            return nullptr;
        for (uint32_t y = 0; y < s; ++y)
            std::memcpy(locked.bytes + size_t{y} * locked.rowPitch, face.data() + size_t{y} * s,
                        size_t{s} * kTexelBytes);
        made->Unlock();
    }
    record.scaleX = record.scaleY = 1;
    return made;
}

}  // namespace Brivant::Graphics
