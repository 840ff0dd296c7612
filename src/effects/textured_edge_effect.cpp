/*
 * Holds both the effect that draws brush-stroke lines and the material that feeds it. The material
 * loads the stroke images and writes them with the width into its instance; when a variant of the
 * effect is bound, `BindSpecializedParameters` copies them on into that variant's variables.
 * `LoadStrokeTextures` must run before `SetParameters`, which otherwise writes null textures.
 * `Flush` and `ApplyDrawState` form a pair around each batch that switches blending on and puts it
 * back.
 */
#include "effects/textured_edge_effect.h"

#include <qrn/caches.h>
#include <qrn/effect_cache.h>
#include <qrn/virtual_device.h>

#include <array>
#include <memory>

#include "effects/effect_source.h"
#include "effects/keyed_effect.h"
#include "effects/resource_image_loader.h"

namespace Brivant::Graphics {
namespace {

using QRN::Objects::Intern;
using QRN::Objects::InternA;
using QRN::Objects::UString;

/// The variables the instance's values are copied into, by their semantics.
namespace Bound {
// These are positions in the array that `BoundNames` returns, so the two must be changed together:
// `kTextureSampler` is 3 because "TextureSampler" is the fourth name.
constexpr int32_t kWidth = 0;
constexpr int32_t kStrokeTexture = 1;
constexpr int32_t kStrokeWidthTexture = 2;
constexpr int32_t kTextureSampler = 3;
}  // namespace Bound

// The array is static, so the pointer that the constructor takes from it stays valid for the life
// of the program.
const std::array<UString, 4>& BoundNames() {
    static const std::array<UString, 4> names = {Intern(L"Width"), Intern(L"StrokeTexture"),
                                                 Intern(L"StrokeWidthTexture"), Intern(L"TextureSampler")};
    return names;
}

constexpr Devices::VertexField kPositionField{Devices::FieldType::kWord3, Devices::FieldUsage::kPosition, 0, 0};

}  // namespace

TexturedEdgeEffect::TexturedEdgeEffect(Devices::AVirtualDevice& device, std::string source)
    : PreviewLineEffect(device, std::move(source), TexturedEdgeParameter::kClipTexture) {
    // Reads the text through `Source()` because `source` has already been moved into the base and
    // can no longer be relied on.
    InitializeSpecializationTable(Source().data(), static_cast<uint32_t>(Source().size()), kPreviewLineMacros,
                                  static_cast<uint32_t>(std::size(kPreviewLineMacros)), BoundNames().data(),
                                  static_cast<uint32_t>(BoundNames().size()), InternA("TexturedEdge"));
    // The order in which parameters are added has to match `TexturedEdgeParameter`: "Width" 0,
    // "OnePixelTexture" 1, "WidthTexture" 2 and "Clip Texture" 3. The flag marks that the default
    // of 5 is present, and is added to the flags already set.
    auto width = QRN::Objects::MakeRef<Devices::AParameter>(Intern(L"Width"), Devices::EParameterType::Float);
    width->DefaultFloat(kTexturedEdgeWidth);
    width->Flags(width->Flags() | Devices::kParameterHasDefault);
    Parameters().Add(std::move(width));
    for (const wchar_t* name : {L"OnePixelTexture", L"WidthTexture", L"Clip Texture"})
        Parameters().Add(QRN::Objects::MakeRef<Devices::AParameter>(Intern(name), Devices::EParameterType::Texture));
    // Comes last, when the list holds its texture parameters.
    InitializeTextureIndexMap();
}

// The position has the same layout whatever format is asked for, so the argument is ignored.
Devices::VertexField TexturedEdgeEffect::PositionField(const Devices::VertexFormat&) const {
    return kPositionField;
}

Ref<Devices::EffectInstance> TexturedEdgeEffect::NewInstance() {
    return Ref<Devices::EffectInstance>(new TexturedEdgeEffectInstance(*this, NextInstanceId()));
}

// Passes on the text that this effect already holds, so the source is not loaded a second time for
// the other device.
Ref<Devices::IRenderEffect> TexturedEdgeEffect::Clone(Devices::AVirtualDevice& device) {
    return Ref<Devices::IRenderEffect>(new TexturedEdgeEffect(device, Source()));
}

void TexturedEdgeEffect::BindSpecializedParameters(void*, Devices::ASpecializationEffectInstance& source,
                                                   Devices::EffectInstance& variant, bool force) {
    // Without a binding there is no compiled variant to write to, and the call ends with nothing
    // copied.
    const std::optional<VariantBinding> binding = BindingToCompiledVariant(*this, source, variant);
    if (!binding)
        return;
    const auto& [compiled, map, from, to] = *binding;
    // Each value is copied only when it has changed, unless `force` asks for all of them. The
    // index on the source side is that of the parameter list; the one on the variant's side goes
    // through `map`.
    if (force || from.IsChanged(TexturedEdgeParameter::kWidth))
        to.AsFloat(BoundIndex(map, Bound::kWidth), from.GetFloat(TexturedEdgeParameter::kWidth));
    // The two strokes share the thin one's sampler.
    if (force || from.IsChanged(TexturedEdgeParameter::kOnePixelTexture)) {
        Devices::TextureInstance* stroke = from.GetTexture(TexturedEdgeParameter::kOnePixelTexture);
        to.AsTexture(BoundIndex(map, Bound::kStrokeTexture), stroke);
        // The sampler is taken from the thin stroke's texture, so without that texture null is
        // bound for both strokes. A change of the wide stroke alone does not touch it.
        to.AsSampler(BoundIndex(map, Bound::kTextureSampler), stroke ? stroke->SamplerState() : nullptr);
    }
    if (force || from.IsChanged(TexturedEdgeParameter::kWidthTexture))
        to.AsTexture(BoundIndex(map, Bound::kStrokeWidthTexture),
                     from.GetTexture(TexturedEdgeParameter::kWidthTexture));
    // The cast is unchecked and relies on `NewInstance`, which makes no other type of instance for
    // this effect.
    BindListParameters(compiled, static_cast<TexturedEdgeEffectInstance&>(source), variant, force);
}

// The material

namespace {

Ref<Devices::IRenderEffect> MakeTexturedEdgeEffect(Devices::AVirtualDevice& device) {
    // Off Direct3D 11 there is no source, and no variant compiles: the material then draws nothing.
    std::string text;
    LoadSpecializationSource(L"texturededge", /*transparency=*/true, text);
    return Ref<Devices::IRenderEffect>(new TexturedEdgeEffect(device, std::move(text)));
}

/// A stroke image as a texture of `format`, or null when the image is missing or not four bytes a pixel.
Ref<Devices::TextureInstance> LoadStroke(Devices::AVirtualDevice& device, VX_ResourceImageLoader& loader,
                                         const wchar_t* name, Devices::EFormat format) {
    const std::unique_ptr<VX_ResourceImage> image = loader.Load(name);
    // Both formats that the material asks for take four bytes a pixel, so an image of another
    // depth would not fit the texture. The thin stroke, at 800 x 10, comes to 32,000 bytes.
    if (!image || image->bytesPerPixel != 4 || !image->pixels)
        return nullptr;
    const Devices::TextureAttributes attributes{.width = image->width,
                                                .height = image->height,
                                                .format = format,
                                                .levels = 1,
                                                .usage = Devices::EUsage::Dynamic};
    Ref<Devices::ASimpleTexture> texture =
        device.Caches().Textures().Acquire(attributes, image->pixels.get(), Devices::EResize::Shrink);
    if (!texture)
        return nullptr;
    return QRN::Objects::MakeRef<Devices::TextureInstance>(std::move(texture));
}

}  // namespace

VX_TexturedEdgeMaterial::VX_TexturedEdgeMaterial(MaterialDriver& driver, QRN::Objects::UString effectKey)
    : VX_PreviewLineMaterial(driver, effectKey, MaterialKind::kTexturedEdge, MakeTexturedEdgeEffect) {}

// Null when the material has no instance or one of another type; callers skip their work then.
TexturedEdgeEffectInstance* VX_TexturedEdgeMaterial::Edge() const {
    return dynamic_cast<TexturedEdgeEffectInstance*>(Instance());
}

void VX_TexturedEdgeMaterial::LoadStrokeTextures() {
    Devices::AVirtualDevice* device = Driver().EngineDevice();
    if (!device)
        return;
    VX_ResourceImageLoader loader;
    // The thin stroke keeps its alpha; the wide one is read for its colour alone.
    m_strokeDefault = LoadStroke(*device, loader, kStrokeDefaultImage, Devices::EFormat::B8G8R8A8);
    // The format with an unused fourth byte takes the same four bytes a pixel, so the same loader
    // serves both strokes.
    m_strokeWidth = LoadStroke(*device, loader, kStrokeWidthImage, Devices::EFormat::B8G8R8X8);
    const Ref<Devices::ASamplerState> sampler =
        device->Caches().SamplerStates().Acquire(Devices::EFilter::Trilinear, Devices::EAddressMode::Clamp);
    // The loop goes over copies of the two references, but these point to the same texture
    // instances as the members, so the sampler reaches the members' textures. A stroke that failed
    // to load is passed over.
    for (const Ref<Devices::TextureInstance>& stroke : {m_strokeDefault, m_strokeWidth}) {
        if (stroke)
            stroke->SamplerState(sampler);
    }
}

void VX_TexturedEdgeMaterial::SetParameters() {
    // The lambda takes its own references on the strokes, so they outlive the write even if the
    // members are replaced meanwhile. An absent stroke is written as null.
    WriteParameters([strokeDefault = m_strokeDefault, strokeWidth = m_strokeWidth](Devices::EffectInstance& instance) {
        Devices::ParameterValues& values = instance.Values();
        values.AsFloat(TexturedEdgeParameter::kWidth, kTexturedEdgeWidth);
        values.AsTexture(TexturedEdgeParameter::kOnePixelTexture, strokeDefault.Get());
        values.AsTexture(TexturedEdgeParameter::kWidthTexture, strokeWidth.Get());
    });
    // The fragment state is applied to the instance's operator directly, outside
    // `WriteParameters`, and only if there is an instance.
    if (TexturedEdgeEffectInstance* edge = Edge())
        ApplyFragmentState(edge->Operator());
}

// Blending goes on before the fragment state is applied. The state is applied again here, since
// `SetParameters` need not run before every batch.
void VX_TexturedEdgeMaterial::Flush(VX_Buffers&) {
    m_blending.Enter(Driver());
    if (TexturedEdgeEffectInstance* edge = Edge())
        ApplyFragmentState(edge->Operator());
}

// Must follow each `Flush`; without it the shared blending flag would stay on for whatever is
// drawn next.
void VX_TexturedEdgeMaterial::ApplyDrawState() {
    m_blending.Leave(Driver());
}

}  // namespace Brivant::Graphics
