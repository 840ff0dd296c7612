#include "effects/stock_materials.h"

#include <qrn/stock_effects.h>

namespace Brivant::Graphics {
namespace {

/// The reflection blend that the basic materials start with: their environment texture shows fully.
constexpr float kFullReflection = 1.0f;

QRN::Objects::UString StockSolid() {
    static const QRN::Objects::UString name = QRN::Objects::Intern(Devices::kStockSolid);
    return name;
}

QRN::Objects::UString StockBasicMaterial() {
    static const QRN::Objects::UString name = QRN::Objects::Intern(Devices::kStockBasicMaterial);
    return name;
}

QRN::Objects::UString StockZebra() {
    static const QRN::Objects::UString name = QRN::Objects::Intern(L"Stock_Zebra");
    return name;
}

}  // namespace

VX_VertexMaterial::VX_VertexMaterial(MaterialDriver& driver, uint32_t variant)
    : VX_VertexMaterial(driver, 2 * variant, KindTag{}) {}

VX_VertexMaterial::VX_VertexMaterial(MaterialDriver& driver, uint32_t kind, KindTag)
    : VX_Material(driver, StockSolid()) {
    SetKind(kind);
}

uint32_t VX_VertexMaterial::RequiredVertexFlags() const {
    // One colour for the whole batch needs none in the vertices.
    return Kind() == MaterialKind::kVertexOneColor ? VertexFlag::kPosition : VertexFlag::kPosition | VertexFlag::kColor;
}

VX_VertexTextureMaterial::VX_VertexTextureMaterial(MaterialDriver& driver)
    : VX_VertexMaterial(driver, MaterialKind::kVertexTexture, KindTag{}) {}

VX_BasicMaterial::VX_BasicMaterial(MaterialDriver& driver, uint32_t kind) : VX_Material(driver, StockBasicMaterial()) {
    SetKind(kind);
    // Without an instance (no device, or no such stock effect) there is nothing to write to.
    WriteParameters([](Devices::EffectInstance& instance) {
        if (auto* basic = dynamic_cast<Devices::BasicMaterialEffectInstance*>(&instance))
            basic->ReflectionBlend(kFullReflection);
    });
}

uint32_t VX_BasicMaterial::RequiredVertexFlags() const {
    const uint32_t flags = VertexFlag::kPosition | VertexFlag::kNormal;
    return Driver().PerVertexColors() ? flags | VertexFlag::kColor : flags;
}

VX_ZebraMaterial::VX_ZebraMaterial(MaterialDriver& driver) : VX_Material(driver, StockZebra()) {
    SetKind(MaterialKind::kZebra);
}

uint32_t VX_SorvaneMaterial::RequiredVertexFlags() const {
    Devices::EffectInstance* instance = Instance();
    if (!instance)
        return 0;
    const Ref<Devices::VertexFormat> format = instance->Effect().RequiredVertexFormat(instance, nullptr);
    return format ? CorrectedVertexFlags(format->FormatBits(false)) : 0;
}

}  // namespace Brivant::Graphics
