// What the engine path's solid and line effects take from the draw context and their instance's transparency state
// alike: the uniforms their sources name for it, whether the context clips by any plane, and whether it interpolates
// colours.
#pragma once

#include <qrn/draw_context.h>
#include <qrn/effects.h>

namespace Brivant::Graphics {

namespace Devices = QRN::Devices;

struct OitState;

/// The uniforms of the effect files that no semantic binds, by the names the sources give them.
struct ContextUniformNames {
    QRN::Objects::UString fragmentBufferSize = QRN::Objects::Intern(L"gFragmentBufferSize");
    QRN::Objects::UString frameFlag = QRN::Objects::Intern(L"gFrameFlag");
    QRN::Objects::UString listRowWidth = QRN::Objects::Intern(L"gListRowWidth");
    QRN::Objects::UString clipTexture = QRN::Objects::Intern(L"gClipTex");
    QRN::Objects::UString clipSampler = QRN::Objects::Intern(L"gClipSampler");
    QRN::Objects::UString logicalCenterX = QRN::Objects::Intern(L"gLogicalCenterX");
    QRN::Objects::UString logicalCenterY = QRN::Objects::Intern(L"gLogicalCenterY");
    QRN::Objects::UString logicalMatrix = QRN::Objects::Intern(L"gLCSMatrix");
};

/// The names, interned once for the process.
const ContextUniformNames& ContextUniforms();

/// Hands a variant that reads the per-pixel fragment lists their size, the frame's stamp and the row width from `oit`.
void BindListValues(const OitState& oit, Devices::ParameterSet& variantParameters, Devices::ParameterValues& to);

/// Hands a variant that reads the clip region its texture (none when `clip` is null) and sampler, and takes the
/// texture's own changes.
void BindClipRegion(Devices::TextureInstance* clip, Devices::ParameterSet& variantParameters,
                    Devices::ParameterValues& to);

/// Whether one of the context's clipping planes is on; the programs take the first 16 only.
bool HasEnabledPlane(const Devices::ADrawContext& context);

/// Whether colours are interpolated across a primitive, as the bound rasterizer state says; the API's default does.
bool Interpolates(const Devices::ADrawContext& context);

}  // namespace Brivant::Graphics
