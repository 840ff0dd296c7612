#include <qrn/device_caps.h>

#include "backend.h"
#include "fault_injection.h"

namespace QRN::Devices {
namespace {

/// Feature level 11_0's limits.
constexpr uint32_t kTextureSize = 16384;
constexpr uint32_t kVertexIndex = 0x7FFFFFFE;
constexpr uint32_t kPrimitiveCount = 0x7FFFFFFF;

uint32_t Lowered(uint32_t own, uint32_t Diagnostics::Faults::* limit) {
    const uint32_t set = Diagnostics::LimitOf(limit);
    return set != 0 && set < own ? set : own;
}

/// The next format that holds every channel of `format`.
EFormat Wider(EFormat format) {
    switch (format) {
        case EFormat::B8G8R8X8: return EFormat::B8G8R8A8;
        case EFormat::B8G8R8A8: return EFormat::R8G8B8A8;
        case EFormat::R8Signed: return EFormat::R32Float;
        case EFormat::R32Float: return EFormat::R32G32Float;
        case EFormat::R32G32Float: return EFormat::R32G32B32Float;
        case EFormat::R32G32B32Float: return EFormat::R32G32B32A32Float;
        default: return EFormat::Unknown;
    }
}

}  // namespace

ADeviceCaps::ADeviceCaps(std::shared_ptr<const Backend> backend) : m_backend(std::move(backend)) {}

bool ADeviceCaps::SupportsFormat(EFormat format, ERasterUsage usage) const {
    return format != EFormat::Unknown && m_backend->SupportsFormat(format, usage);
}

EFormat ADeviceCaps::GetCompatibleFormat(EFormat format, ERasterUsage usage) const {
    while (format != EFormat::Unknown && !SupportsFormat(format, usage))
        format = Wider(format);
    return format;
}

uint32_t ADeviceCaps::MaxTextureWidth() const {
    return Lowered(kTextureSize, &Diagnostics::Faults::maxTextureSize);
}

uint32_t ADeviceCaps::MaxTextureHeight() const {
    return Lowered(kTextureSize, &Diagnostics::Faults::maxTextureSize);
}

uint32_t ADeviceCaps::MaxVertexIndex() const {
    return Lowered(kVertexIndex, &Diagnostics::Faults::maxVertexIndex);
}

uint32_t ADeviceCaps::MaxPrimitiveCount() const {
    return Lowered(kPrimitiveCount, &Diagnostics::Faults::maxPrimitiveCount);
}

bool ADeviceCaps::SupportsSampleCount(uint32_t count) const {
    return m_backend->SupportsSampleCount(EFormat::R8G8B8A8, count) &&
           m_backend->SupportsSampleCount(EFormat::D24S8, count);
}

}  // namespace QRN::Devices
