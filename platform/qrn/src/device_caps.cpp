/*
 * Answers what a device can do. Formats and sample counts are asked of the back end, while the
 * limits on sizes and counts are fixed numbers that the pending faults can replace. A format that
 * is refused for a usage is exchanged for a wider one, step by step, until one is taken or the
 * chain ends in Unknown.
 */
#include <qrn/device_caps.h>

#include "backend.h"
#include "fault_injection.h"

namespace QRN::Devices {
namespace {

/// The next format that holds every channel of `format`.
EFormat Wider(EFormat format) {
    // The steps must never form a circle, since GetCompatibleFormat follows them until it meets
    // Unknown. B8G8R8X8, for one, goes to B8G8R8A8, then R8G8B8A8, then Unknown.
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

namespace {

uint32_t Limit(uint32_t Diagnostics::Faults::* limit, uint32_t own) {
    // Zero stands for no imposed limit, so a limit of 0 cannot be imposed.
    const uint32_t imposed = Diagnostics::PendingFaults().*limit;
    return imposed ? imposed : own;
}

}  // namespace

uint32_t ADeviceCaps::MaxTextureWidth() const {
    return Limit(&Diagnostics::Faults::maxTextureSize, 16384);
}

uint32_t ADeviceCaps::MaxVertexIndex() const {
    return Limit(&Diagnostics::Faults::maxVertexIndex, 0x7FFFFFFE);
}

uint32_t ADeviceCaps::MaxPrimitiveCount() const {
    return Limit(&Diagnostics::Faults::maxPrimitiveCount, 0x7FFFFFFF);
}

bool ADeviceCaps::SupportsSampleCount(uint32_t count) const {
    // A count is good only if colour and depth targets can both have it.
    return m_backend->SupportsSampleCount(EFormat::R8G8B8A8, count) &&
           m_backend->SupportsSampleCount(EFormat::D24S8, count);
}

}  // namespace QRN::Devices
