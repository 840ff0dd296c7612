// The factors of a blend's alpha channel, as both APIs take them: they number their factors as the engine does.
#pragma once

#include <qrn/states.h>

namespace QRN::Devices {

/// The alpha channel cannot take a colour factor: its alpha form stands for it.
constexpr EBlend AlphaForm(EBlend factor) {
    switch (factor) {
        case EBlend::SourceColor: return EBlend::SourceAlpha;
        case EBlend::InverseSourceColor: return EBlend::InverseSourceAlpha;
        default: return factor;
    }
}

struct AlphaFactors {
    EBlend source = EBlend::One;
    EBlend destination = EBlend::Zero;
};

/// The colour's factors in their alpha form. For coverage, a draw whose destination factor keeps d of what a pixel
/// holds leaves 1 - d (1 - A) of it covered, A what was covered before: the source's alpha times one where d is its
/// inverse, or times zero where d is one, plus A times d. A draw that keeps nothing covers by its alpha, all of the
/// pixel when it is opaque.
constexpr AlphaFactors AlphaFactorsOf(const BlendDesc& desc) {
    const EBlend destination = AlphaForm(desc.destination);
    if (!desc.coverageAlpha)
        return {AlphaForm(desc.source), destination};
    return {destination == EBlend::One ? EBlend::Zero : EBlend::One, destination};
}

}  // namespace QRN::Devices
