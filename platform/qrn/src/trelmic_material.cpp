#include <qrn/caches.h>
#include <qrn/trelmic_material.h>
#include <qrn/virtual_device.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace QRN::Devices {
namespace {

/// The attachment under which a texture instance carries its pattern.
Objects::UString ProceduralAttachment() {
    static const Objects::UString name = Objects::Intern(L"QRN_PROCEDURAL_TEXTURE_DATA");
    return name;
}

constexpr uint32_t kProceduralSide = 4;

std::byte ToByte(float channel) {
    return static_cast<std::byte>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

void* TrelmicMaterialEffectInstance::QueryInterface(InterfaceId id) {
    return id == InterfaceID ? this : BasicMaterialEffectInstance::QueryInterface(id);
}

Ref<EffectInstance> TrelmicMaterialEffectInstance::Clone() const {
    return Objects::MakeRef<TrelmicMaterialEffectInstance>(*this);
}

ProceduralTextureData* ProceduralTextureData::Of(const TextureInstance& texture) {
    // The instance holds the data as a constant object among its attachments; whoever holds the instance may change it.
    const auto* data =
        dynamic_cast<const ProceduralTextureData*>(texture.GetAttachmentRefCountedData(ProceduralAttachment()));
    return const_cast<ProceduralTextureData*>(data);
}

void ProceduralTextureData::Attach(TextureInstance& texture, ProceduralTextureData* data) {
    texture.SetAttachmentRefCountedData(ProceduralAttachment(), data);
}

Ref<ASimpleTexture> BuildProceduralTexture(AVirtualDevice& device, const ProceduralTextureData& data,
                                           const Objects::ADevMatrix& /*matrix*/) {
    // One colour looks the same wherever the domain and the matrix put it.
    const Color& color = data.PatternColor();
    const std::array<std::byte, 4> texel = {ToByte(color[0]), ToByte(color[1]), ToByte(color[2]), ToByte(color[3])};
    std::array<std::byte, 4 * kProceduralSide * kProceduralSide> texels{};
    for (size_t offset = 0; offset < texels.size(); offset += texel.size())
        std::copy(texel.begin(), texel.end(), texels.begin() + static_cast<std::ptrdiff_t>(offset));
    TextureAttributes attributes;
    attributes.width = kProceduralSide;
    attributes.height = kProceduralSide;
    attributes.format = EFormat::R8G8B8A8;
    return device.Caches().Textures().Acquire(attributes, texels.data());
}

}  // namespace QRN::Devices
