/*
 * Connects the materials to the engine's stock effects. A constructor passes an interned effect
 * key to the material base and sets the kind, which later decides what is written and which vertex
 * components are asked for. The setters first read the driver into local values, then hand
 * `WriteParameters` a lambda that holds copies of them, so the lambda depends on neither the
 * driver nor the caller's variables when it runs. Inside it the instance is cast to its concrete
 * type, and an instance of another type is left untouched.
 */
#include "effects/stock_materials.h"

#include <qrn/stock_effects.h>

#include <array>

namespace Brivant::Graphics {
namespace {

/// The reflection blend that the basic materials start with: their environment texture shows fully.
constexpr float kFullReflection = 1.0f;

// Interned at the first call and kept from then on, so no interning takes place while the
// program's global objects are still being constructed. The two functions below follow the same
// pattern.
QRN::Objects::UString StockSolid() {
    static const QRN::Objects::UString name = QRN::Objects::Intern(Devices::kStockSolid);
    return name;
}

QRN::Objects::UString StockBasicMaterial() {
    static const QRN::Objects::UString name = QRN::Objects::Intern(Devices::kStockBasicMaterial);
    return name;
}

QRN::Objects::UString StockZebra() {
    static const QRN::Objects::UString name = QRN::Objects::Intern(Devices::kStockZebra);
    return name;
}

/// Blending as a decal, which lays the texture over the colour by the texture's alpha; 0 multiplies.
constexpr int32_t kDecalBlending = 1;
/// The stripe kinds that run along the normal; the effect stripes any other kind by the position.
constexpr int32_t kFirstNormalZebra = 1;
constexpr int32_t kLastNormalZebra = 5;

// Alpha is fixed at 1 because these colours carry no opacity of their own; the basic material
// hands the surface's opacity over separately.
Devices::Color Opaque(const std::array<float, 3>& rgb) {
    return {rgb[0], rgb[1], rgb[2], 1.0f};
}

// Null when the instance belongs to another effect, so every caller must test the result before it
// writes.
Devices::SolidEffectInstance* AsSolid(Devices::EffectInstance& instance) {
    return dynamic_cast<Devices::SolidEffectInstance*>(&instance);
}

Devices::BasicMaterialEffectInstance* AsBasic(Devices::EffectInstance& instance) {
    return dynamic_cast<Devices::BasicMaterialEffectInstance*>(&instance);
}

}  // namespace

// Variant 0 gives kind 0 and variant 1 gives kind 2. Kind 1 cannot be reached this way; the
// textured subclass names it directly. The empty tag selects the other constructor, which
// otherwise would have the same parameter types as this one.
VX_VertexMaterial::VX_VertexMaterial(MaterialDriver& driver, uint32_t variant)
    : VX_VertexMaterial(driver, 2 * variant, KindTag{}) {}

VX_VertexMaterial::VX_VertexMaterial(MaterialDriver& driver, uint32_t kind, KindTag)
    : VX_Material(driver, StockSolid()) {
    // The kind must be set before the other methods are used, since `SetParameters`, `Flush` and
    // `RequiredVertexFlags` all branch on it.
    SetKind(kind);
}

void VX_VertexMaterial::SetParameters() {
    // Only kind 2 reads the colour of the instance. Kind 1, which inherits this method, falls on
    // the vertex side together with kind 0.
    const int32_t source =
        Kind() == MaterialKind::kVertexOneColor ? Devices::ColorSource::kMaterial : Devices::ColorSource::kVertex;
    WriteParameters([source](Devices::EffectInstance& instance) {
        if (Devices::SolidEffectInstance* solid = AsSolid(instance)) {
            solid->ColorSource(source);
            solid->VertexColorAlphaFlag(true);
        }
    });
}

// The single colour may change from one batch to the next without a new call of `SetParameters`,
// so it is written here. The other kinds find their colours in the vertices and return at once.
void VX_VertexMaterial::Flush(VX_Buffers&) {
    if (Kind() != MaterialKind::kVertexOneColor)
        return;
    const SurfaceValues& surface = Driver().SurfaceAttributes();
    // The opacity travels as the colour's alpha: a red surface at half opacity gives {1, 0, 0,
    // 0.5}. The lambda captures this copy and not the `surface` reference, which points into the
    // driver's own state.
    const Devices::Color color = {surface.diffuse[0], surface.diffuse[1], surface.diffuse[2], surface.opacity};
    WriteParameters([color](Devices::EffectInstance& instance) {
        if (Devices::SolidEffectInstance* solid = AsSolid(instance))
            solid->Color(color);
    });
}

uint32_t VX_VertexMaterial::RequiredVertexFlags() const {
    // One colour for the whole batch needs none in the vertices.
    return Kind() == MaterialKind::kVertexOneColor ? VertexFlag::kPosition : VertexFlag::kPosition | VertexFlag::kColor;
}

VX_VertexTextureMaterial::VX_VertexTextureMaterial(MaterialDriver& driver)
    : VX_VertexMaterial(driver, MaterialKind::kVertexTexture, KindTag{}) {}

// The driver is asked about blending and the decal now, while its current texture record is the
// one that belongs to `texture`. The lambda holds a reference on the texture, which keeps it alive
// until the write has run.
void VX_VertexTextureMaterial::SetTexture(Devices::TextureInstance* texture) {
    const bool alpha = Driver().BlendEnabled();
    const int32_t blending = Driver().CurrentTextureIsDecal() ? kDecalBlending : 0;
    WriteParameters(
        [texture = Ref<Devices::TextureInstance>(texture), alpha, blending](Devices::EffectInstance& instance) {
            Devices::SolidEffectInstance* solid = AsSolid(instance);
            if (!solid)
                return;
            // Clearing first means that a null `texture` leaves the instance without one. The
            // alpha flag and the blend mode then keep their old values and are written again with
            // the next texture.
            solid->Texture(nullptr);
            if (!texture)
                return;
            solid->Texture(texture.Get());
            // A decal keeps its alpha here whenever the driver blends, unlike in the basic texture
            // material, where a decal switches the flag off.
            solid->TextureAlphaFlag(alpha);
            solid->TextureBlendMode(blending);
        });
}

// The reflection blend is written once, at construction; `SetParameters` does not touch it, so a
// change of surface leaves it as it is.
VX_BasicMaterial::VX_BasicMaterial(MaterialDriver& driver, uint32_t kind) : VX_Material(driver, StockBasicMaterial()) {
    SetKind(kind);
    // Without an instance (no device, or no such stock effect) there is nothing to write to.
    WriteParameters([](Devices::EffectInstance& instance) {
        if (Devices::BasicMaterialEffectInstance* basic = AsBasic(instance))
            basic->ReflectionBlend(kFullReflection);
    });
}

void VX_BasicMaterial::SetParameters() {
    const SurfaceValues surface = Driver().SurfaceAttributes();
    const bool perVertex = Driver().PerVertexColors();
    WriteParameters([surface, perVertex](Devices::EffectInstance& instance) {
        Devices::BasicMaterialEffectInstance* basic = AsBasic(instance);
        if (!basic)
            return;
        // With colours per vertex the instance's diffuse colour and opacity are left at their last
        // values, as the vertices supply both. When the driver goes back to one colour, the other
        // branch writes both afresh, so no old value shows.
        if (perVertex) {
            basic->DiffuseColorSource(Devices::ColorSource::kVertex);
        } else {
            basic->DiffuseColorSource(Devices::ColorSource::kMaterial);
            basic->DiffuseColor(Opaque(surface.diffuse));
            basic->Opacity(surface.opacity);
        }
        basic->AmbientColor(Opaque(surface.ambient));
        basic->SpecularColor(Opaque(surface.specular));
        basic->EmissiveColor(Opaque(surface.emissive));
        basic->Glossiness(surface.glossiness);
    });
}

void VX_BasicMaterial::SetTexture(Devices::TextureInstance* texture) {
    // The null test comes first, so the driver's texture record is consulted only when there is a
    // texture. With any other coordinate source null is written, which also removes an environment
    // texture set earlier. The textured subclass replaces this method without calling it.
    const bool reflects = texture && Driver().CurrentTextureCoordinateSource() == kEnvironmentMapping;
    WriteParameters(
        [texture = Ref<Devices::TextureInstance>(reflects ? texture : nullptr)](Devices::EffectInstance& instance) {
            if (Devices::BasicMaterialEffectInstance* basic = AsBasic(instance))
                basic->EnvironmentTexture(texture.Get());
        });
}

// While the driver blends, a plain texture gets alpha true and mode 0, and a decal gets alpha
// false and mode 1. Without blending the alpha flag is false for both, and the mode still follows
// the decal.
void VX_BasicTextureMaterial::SetTexture(Devices::TextureInstance* texture) {
    const bool decal = Driver().CurrentTextureIsDecal();
    const bool alpha = Driver().BlendEnabled() && !decal;
    const int32_t blending = decal ? kDecalBlending : 0;
    WriteParameters(
        [texture = Ref<Devices::TextureInstance>(texture), alpha, blending](Devices::EffectInstance& instance) {
            Devices::BasicMaterialEffectInstance* basic = AsBasic(instance);
            if (!basic)
                return;
            // The previous texture goes first, whether or not another takes its place.
            basic->BaseTexture(nullptr);
            if (!texture)
                return;
            basic->BaseTexture(texture.Get());
            basic->BaseTextureAlphaFlag(alpha);
            basic->BaseTextureBlendMode(blending);
        });
}

// Asks the same driver flag as `SetParameters`. If the flag changes, that method has to run again,
// or the instance would still name the old source of the diffuse colour while the vertices follow
// the new one.
uint32_t VX_BasicMaterial::RequiredVertexFlags() const {
    const uint32_t flags = VertexFlag::kPosition | VertexFlag::kNormal;
    return Driver().PerVertexColors() ? flags | VertexFlag::kColor : flags;
}

VX_ZebraMaterial::VX_ZebraMaterial(MaterialDriver& driver) : VX_Material(driver, StockZebra()) {
    SetKind(MaterialKind::kZebra);
}

void VX_ZebraMaterial::SetParameters() {
    // A copy, so that replacing the kind below leaves the driver's own record as it was. Kinds 1
    // to 5 pass through; any other, such as 7 or -1, becomes 0 and is striped by position.
    ZebraValues zebra = Driver().Zebra();
    if (zebra.kind < kFirstNormalZebra || zebra.kind > kLastNormalZebra)
        zebra.kind = 0;
    WriteParameters([zebra](Devices::EffectInstance& instance) {
        auto* stripes = dynamic_cast<Devices::ZebraEffectInstance*>(&instance);
        if (!stripes)
            return;
        stripes->ZebraEffectType(zebra.kind);
        stripes->StripeColor0(Opaque(zebra.color0));
        stripes->StripeColor1(Opaque(zebra.color1));
        stripes->StripeDir(zebra.direction);
        stripes->StripeDensity(zebra.density);
    });
}

}  // namespace Brivant::Graphics
