/*
 * Draws text through a nested legacy effect. `Update` moves changes from the outer instance to the
 * nested one and then updates the nested effect with it.
 */
#include "effects/text_dt_effect.h"

#include <qrn/mutex.h>

#include "effects/shader_macros.h"

namespace Brivant::Graphics {
namespace {

// Only the first and the last of the five entry points are named; the empty ones leave their
// stages out.
EffectSourceDesc TextDTSource() {
    return {.macros = new BasicShaderMacros,
            .resourceName = L"TextDT",
            .entryPoints = {"TextDTVS", "", "", "", "TextDTPS"},
            .hasNormalVariant = false};
}

}  // namespace

// The order of this list must match the indices in `TextDTParameter`: the texture is 0 and the
// highlight 1.
TextDTEffect::TextDTEffect(Devices::AVirtualDevice& device)
    : SingleLegacyEffect(device, TextDTSource(),
                         {LegacyParameter(L"gTexture", Devices::EParameterType::Texture),
                          LegacyParameter(L"gHighlight", Devices::EParameterType::Bool)}) {
    m_formatOfInstance = true;
}

void TextDTEffect::Update(Devices::ADrawContext& context, Devices::EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    Devices::IRenderEffect* nested = Nested();
    if (!nested)
        return;
    bool force = false;
    Devices::EffectInstance* local = NestedInstance(instance, *nested, force);
    if (!local)
        return;
    if (instance.Values().IsModified()) {
        const QRN::Objects::Threads::Lock lock(instance.SyncRoot());
        instance.NestedData().SetDirty();
        instance.Values().ClearDirty();
        // Remembers the change, since the instance's own mark has just been cleared.
        force = true;
    }
    if (force || local->Values().IsModified()) {
        // The mapping must come before `IndicesOf`, which looks up its result.
        MapParameterIndices(*nested);
        if (const std::vector<int32_t>* indices = IndicesOf(*nested))
            CopyAll(instance.Values(), local->Values(), *indices, /*force=*/true);
    }
    // Runs even when nothing was copied, and last, so that it sees the new values.
    nested->Update(context, *local);
}

Ref<Devices::IRenderEffect> TextDTEffect::Clone(Devices::AVirtualDevice& device) {
    return MakeTextDTEffect(device);
}

Ref<Devices::IRenderEffect> MakeTextDTEffect(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new TextDTEffect(device));
}

}  // namespace Brivant::Graphics
