/*
 * Keeps a copy of every level and face of a texture in main memory beside the native one, and
 * sends changes from the copy or the caller's texels to the backend. Lock hands out the copy
 * itself and Unlock sends that level; Write updates both sides at once; GenerateMipmaps works from
 * the copies alone, so they must stay in step with the native texture. The public operations take
 * the backend's lock first, and a null m_native marks a texture whose resources were released.
 */
#include "simple_texture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <format>

#include "fault_injection.h"

namespace QRN::Devices {
namespace {

// Integer division drops the remainder, so 300 aligned to 256 gives 555 / 256 * 256 = 512, while
// an exact multiple stays as it is. The alignment must not be zero.
constexpr uint32_t Align(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

/// The mean of four texels of eight-bit channels, rounded to nearest.
void AverageBytes(const std::byte* const (&texels)[4], std::byte* out, uint32_t channels) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
        // Starting at half the divisor turns the truncating division into rounding: texels 1, 2,
        // 2, 2 give 9 / 4 = 2, where a start of 0 would give 1.
        uint32_t sum = 2;
        for (const std::byte* texel : texels)
            sum += std::to_integer<uint32_t>(texel[channel]);
        out[channel] = std::byte(sum / 4);
    }
}

void AverageFloats(const std::byte* const (&texels)[4], std::byte* out, uint32_t channels) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
        float sum = 0;
        for (const std::byte* texel : texels) {
            float value = 0;
            std::memcpy(&value, texel + channel * 4, 4);
            sum += value;
        }
        const float mean = sum / 4;
        std::memcpy(out + channel * 4, &mean, 4);
    }
}

/// How one texel of a level below is made from four above it; null for a format that is not averaged.
using Average = void (*)(const std::byte* const (&)[4], std::byte*, uint32_t);
// Sets the channel count only when it returns a function, so the caller must test the result
// before using the count.
Average AverageOf(EFormat format, uint32_t& channels) {
    switch (format) {
        case EFormat::R8G8B8A8:
        case EFormat::B8G8R8A8:
        case EFormat::B8G8R8X8: channels = 4; return AverageBytes;
        case EFormat::R32Float: channels = 1; return AverageFloats;
        case EFormat::R32G32Float: channels = 2; return AverageFloats;
        case EFormat::R32G32B32Float: channels = 3; return AverageFloats;
        case EFormat::R32G32B32A32Float: channels = 4; return AverageFloats;
        default: return nullptr;
    }
}

}  // namespace

// Counts the halvings of the longer side down to one texel, that side included: 256 by 64 gives 9.
// A size of zero counts as one texel and gives one level.
uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    return static_cast<uint32_t>(std::bit_width(std::max({width, height, 1u})));
}

// Counts tightly packed rows, so the result can be smaller than the copies in m_levels, whose rows
// are padded to kRowAlignment.
uint64_t SimpleTexture::ByteSize(const TextureAttributes& attributes) {
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < attributes.levels; ++level)
        bytes += uint64_t{RowBytes(attributes.format, std::max(attributes.width >> level, 1u))} *
                 RowCount(attributes.format, std::max(attributes.height >> level, 1u));
    return bytes * (attributes.kind == ETextureKind::Cube ? 6 : 1);
}

// Needs a native texture that is not null, since every level is uploaded here, those without
// initial texels as zeros.
SimpleTexture::SimpleTexture(std::shared_ptr<Backend> backend, const TextureAttributes& attributes,
                             std::unique_ptr<NativeTarget> native, const std::byte* texels)
    : DeviceResource(std::move(backend), ByteSize(attributes)),
      m_attributes(attributes),
      m_layout{attributes.format, attributes.width, attributes.height, attributes.levels, Faces()},
      m_native(std::move(native)),
      m_levels(std::size_t{attributes.levels} * Faces()) {
    for (uint32_t face = 0; face < Faces(); ++face) {
        for (uint32_t level = 0; level < attributes.levels; ++level) {
            Level& data = LevelOf(level, face);
            data.width = std::max(attributes.width >> level, 1u);
            data.height = std::max(attributes.height >> level, 1u);
            data.rowPitch = Align(RowBytes(attributes.format, data.width), kRowAlignment);
            const uint32_t rows = RowCount(attributes.format, data.height);
            data.bytes.resize(std::size_t{data.rowPitch} * rows);
            // The source holds only the top level of each face, tightly packed. The pointer is not
            // reset between faces, so the next face's texels must follow directly.
            if (texels && level == 0) {
                const uint32_t rowBytes = RowBytes(attributes.format, data.width);
                for (uint32_t row = 0; row < rows; ++row, texels += rowBytes)
                    std::memcpy(data.bytes.data() + std::size_t{row} * data.rowPitch, texels, rowBytes);
            }
            Upload(level, face);
        }
    }
}

// Returns an empty rectangle when refused. One lock at a time covers the whole texture, whichever
// level it is for; the returned pointer leads into m_levels, which ReleaseResources leaves alone
// while m_locked is set.
LockedRect SimpleTexture::Lock(ELockMode mode, uint32_t level, uint32_t face) {
    const auto lock = m_backend->Lock();
    if (m_locked || !m_native || level >= m_attributes.levels || face >= Faces() || m_backend->IsLost())
        return {};
    CheckHazard(level, face);
    Level& data = LevelOf(level, face);
    if (mode == ELockMode::Discard)
        std::ranges::fill(data.bytes, std::byte{0});
    m_locked = true;
    m_lockedLevel = level;
    m_lockedFace = face;
    return {data.bytes.data(), data.rowPitch};
}

void SimpleTexture::Unlock() {
    const auto lock = m_backend->Lock();
    // The exchange clears the flag in every case, and an Unlock without a Lock ends here.
    if (!std::exchange(m_locked, false) || !m_native)
        return;
    Upload(m_lockedLevel, m_lockedFace);
}

bool SimpleTexture::Write(uint32_t level, uint32_t face, const TexelBox* region, const void* texels, uint32_t rowPitch,
                          std::size_t byteCount) {
    const auto lock = m_backend->Lock();
    if (!m_native || !texels || level >= m_attributes.levels || face >= Faces() || m_backend->IsLost())
        return false;
    Level& data = LevelOf(level, face);
    const TexelBox box = region ? *region : TexelBox{0, 0, data.width, data.height};
    const EFormat format = m_attributes.format;
    // A compressed block cannot be written in part, so an edge must fall between blocks or on the
    // level's own border. With 4-texel blocks and a width of 10, edges 8 and 10 pass and 6 does
    // not.
    const auto onBlockEdge = [&](uint32_t value, uint32_t size) {
        return !IsCompressed(format) || value % kBlockSide == 0 || value == size;
    };
    // Refusing empty boxes here also keeps the subtractions below, and rows - 1, from wrapping
    // around.
    if (box.left >= box.right || box.top >= box.bottom || box.right > data.width || box.bottom > data.height ||
        !onBlockEdge(box.left, data.width) || !onBlockEdge(box.right, data.width) ||
        !onBlockEdge(box.top, data.height) || !onBlockEdge(box.bottom, data.height))
        return false;
    const uint32_t rowBytes = RowBytes(format, box.right - box.left);
    const uint32_t rows = RowCount(format, box.bottom - box.top);
    // The last row need not be padded: 3 rows of 100 bytes at a pitch of 256 need 2 * 256 + 100 =
    // 612 bytes.
    if (rowPitch < rowBytes || byteCount < std::size_t{rowPitch} * (rows - 1) + rowBytes)
        return false;

    const auto* source = static_cast<const std::byte*>(texels);
    // Turns a texel position into a row of blocks: with 4-texel blocks, a top of 8 gives 3 - 1 =
    // 2. The left offset in bytes is found the same way.
    const uint32_t firstRow = RowCount(format, box.top + 1) - 1;
    const uint32_t leftBytes = RowBytes(format, box.left + 1) - RowBytes(format, 1);
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(data.bytes.data() + std::size_t{firstRow + row} * data.rowPitch + leftBytes,
                    source + std::size_t{row} * rowPitch, rowBytes);
    m_backend->WriteTexture(*m_native, m_layout, m_layout.Subresource(level, face), box, source, rowPitch);
    m_backend->Use(*m_native);
    Diagnostics::CountTexelsSent(uint64_t{box.right - box.left} * (box.bottom - box.top));
    return true;
}

bool SimpleTexture::GenerateMipmaps() {
    const auto lock = m_backend->Lock();
    uint32_t channels = 0;
    const Average average = AverageOf(m_attributes.format, channels);
    if (!m_native || !average || m_backend->IsLost())
        return false;
    const uint32_t texelBytes = InfoOf(m_attributes.format).bytesPerTexel;
    for (uint32_t face = 0; face < Faces(); ++face) {
        // Levels must go upward, as each is averaged from the one just made.
        for (uint32_t level = 1; level < m_attributes.levels; ++level) {
            const Level& above = LevelOf(level - 1, face);
            Level& below = LevelOf(level, face);
            // A side of one texel above stays one texel: both of its texels are the same one.
            const auto at = [&](uint32_t x, uint32_t y) {
                return above.bytes.data() + std::size_t{std::min(y, above.height - 1)} * above.rowPitch +
                       std::size_t{std::min(x, above.width - 1)} * texelBytes;
            };
            // An odd side loses its last texel: a width of 5 gives 2 below, which read columns 0
            // to 3.
            for (uint32_t y = 0; y < below.height; ++y)
                for (uint32_t x = 0; x < below.width; ++x)
                    average({at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)},
                            below.bytes.data() + std::size_t{y} * below.rowPitch + std::size_t{x} * texelBytes,
                            channels);
            Upload(level, face);
        }
    }
    return true;
}

// Does nothing while another reference is held or a lock is open. Afterwards the null m_native
// makes the other operations stop before they reach the emptied m_levels.
void SimpleTexture::ReleaseResources() {
    const auto lock = m_backend->Lock();
    if (RefCount() > 1 || m_locked)
        return;
    m_native.reset();
    m_levels.clear();
    ReleaseMemory();
    Invalidate();
}

void SimpleTexture::Upload(uint32_t level, uint32_t face) {
    const Level& data = LevelOf(level, face);
    m_backend->WriteTexture(*m_native, m_layout, m_layout.Subresource(level, face), {0, 0, data.width, data.height},
                            data.bytes.data(), data.rowPitch);
    m_backend->Use(*m_native);
    Diagnostics::CountTexelsSent(uint64_t{data.width} * data.height);
}

// Only reports; the lock goes ahead either way. The cheap tests come first, so the message is
// built only when someone listens and the fence of the last sampling draws is still pending.
void SimpleTexture::CheckHazard(uint32_t level, uint32_t face) {
    if (m_backend->KeepsBufferCopies() || !Diagnostics::IsListening() ||
        m_backend->IsCompleteAsSeen(m_native->lastSampled))
        return;
    const std::wstring name = Name() ? *Name() : std::wstring();
    Diagnostics::Report(
        {.kind = Diagnostics::EventKind::Hazard,
         .value = m_native->lastSampled,
         .detail = std::format("lock of level {} of face {} of texture \"{}\", which the draws of "
                               "fence {} sample",
                               level, face, std::string(name.begin(), name.end()), m_native->lastSampled)});
}

// A texture of another backend gives null and does not fall back to the target; the target is
// asked only when the instance holds no SimpleTexture.
NativeTarget* NativeOf(const TextureInstance& instance, const Backend& backend) {
    if (const auto* texture = dynamic_cast<const SimpleTexture*>(instance.TheTexture().Get()))
        return texture->BelongsTo(backend) ? texture->Native() : nullptr;
    return NativeOf(instance.Target().Get(), backend);
}

}  // namespace QRN::Devices
