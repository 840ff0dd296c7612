#pragma once

#include <qrn/export.h>
#include <qrn/resources.h>

#include <cstdint>
#include <memory>

namespace QRN::Devices {

class Backend;

enum class ERasterUsage : uint32_t {
    Target = 1,
    Texture = 8,
    VertexTexture = 72,  ///< A texture that vertex programs load from.
};

enum class EShaderStage : uint32_t { Vertex = 1, Pixel = 3 };

/// What a virtual device can do. Every device has feature level 11_0, which fixes the limits; formats and sample
/// counts are asked of the native device.
class QRN_API ADeviceCaps {
public:
    explicit ADeviceCaps(std::shared_ptr<const Backend> backend);

    bool SupportsFormat(EFormat format, ERasterUsage usage) const;
    /// The format itself when it is supported, else the first supported one that holds all of its channels, else
    /// `Unknown`.
    EFormat GetCompatibleFormat(EFormat format, ERasterUsage usage) const;
    /// For a colour target with its depth target.
    bool SupportsSampleCount(uint32_t count) const;

    uint32_t MaxTextureWidth() const;
    uint32_t MaxTextureHeight() const { return MaxTextureWidth(); }
    uint32_t MaxTextureDepth() const { return 2048; }
    float MaxAnisotropy() const { return 16.0f; }
    uint32_t MaxVertexIndex() const;
    uint32_t MaxPrimitiveCount() const;
    uint32_t MaxRenderTargets() const { return 8; }
    uint32_t MaxSamplers(EShaderStage) const { return 16; }
    float ShaderVersion(EShaderStage) const { return 5.0f; }
    /// Whether a texture can be drawn without repeating it.
    bool SupportsBorderAddressing() const { return true; }

private:
    std::shared_ptr<const Backend> m_backend;
};

}  // namespace QRN::Devices
