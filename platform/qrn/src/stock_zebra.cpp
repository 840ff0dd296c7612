// "Stock_Zebra": see <qrn/stock_effects.h> for its shading.
#include <qrn/draw_context.h>
#include <qrn/stock_effects.h>

#include <array>

#include "program_store.h"
#include "stock_effect.h"
#include "stock_effects.h"

namespace QRN::Devices {
namespace {

using Objects::Intern;
using Objects::InternA;

// The instance's parameters, by index, in the order in which the constructor adds them.
enum ZebraParameter : int32_t { kType, kStripeColor0, kStripeColor1, kStripeDir, kStripeDensity };

// The only key bit. Update passes no extra macros, so there are at most two variants, with keys 0
// and 1.
constexpr uint64_t kNormalStripesBit = 1;
constexpr std::array<const char*, 1> kMacros = {"NORMAL_STRIPES"};
/// The program variables take the parameters of the same names, all but the type.
constexpr std::array<ZebraParameter, 4> kCopied = {kStripeColor0, kStripeColor1, kStripeDir, kStripeDensity};

// The type of the stripes is compiled in through the key, while colours, direction and density are
// passed as values.
class ZebraEffect final : public StockEffect<ZebraEffect, ZebraEffectInstance> {
public:
    // Zero, so a device that does not interpolate colours uses the same variants as one that does.
    static constexpr uint64_t kFlatKeyBit = 0;

    explicit ZebraEffect(AVirtualDevice& device) : StockEffect(device, L"STOCK_ZEBRA") {
        const std::array<ShaderSource, 2> sources = StageSources("ZebraVS", "ZebraPS", "Stock_Zebra");
        // The order must match kCopied, because the binding uses one entry number for both: entry
        // 2 is StripeDir in each.
        const std::array<Objects::UString, 4> variables = {Intern(L"StripeColor0"), Intern(L"StripeColor1"),
                                                           Intern(L"StripeDir"), Intern(L"StripeDensity")};
        InitializeSpecializationTable(sources.data(), sources.size(), kMacros.data(), kMacros.size(), variables.data(),
                                      variables.size());
        ParameterSet& parameters = Parameters();
        parameters.Add(Objects::MakeRef<AParameter>(Intern(L"ZebraEffectType"), EParameterType::Int));
        auto black = Objects::MakeRef<AParameter>(Intern(L"StripeColor0"), EParameterType::Float4);
        // With the white below, these defaults give black and white stripes, both with alpha 1,
        // before any setter is called.
        constexpr Color kBlack = {0, 0, 0, 1};
        black->Default(kBlack.data(), sizeof(kBlack));
        parameters.Add(black);
        auto white = Objects::MakeRef<AParameter>(Intern(L"StripeColor1"), EParameterType::Float4);
        constexpr Color kWhite = {1, 1, 1, 1};
        white->Default(kWhite.data(), sizeof(kWhite));
        parameters.Add(white);
        auto direction = Objects::MakeRef<AParameter>(Intern(L"StripeDir"), EParameterType::Float4);
        // The direction takes a Float4, of which the fourth component stays 0, as in the setter.
        constexpr Color kAlongX = {1, 0, 0, 0};
        direction->Default(kAlongX.data(), sizeof(kAlongX));
        parameters.Add(direction);
        auto density = Objects::MakeRef<AParameter>(Intern(L"StripeDensity"), EParameterType::Float);
        density->DefaultFloat(1.0f);
        parameters.Add(density);
        InitializeTextureIndexMap();
    }

    // The type is left out, since no program variable takes it; a change of type shows only
    // through the key. A switch of variant comes with `force`, so the other variant gets all four
    // values.
    void BindSpecializedParameters(void* /*reserved*/, ASpecializationEffectInstance& source, EffectInstance& variant,
                                   bool force) override {
        const std::vector<int32_t>& map = CurrentVariant()->IndexMap();
        for (std::size_t entry = 0; entry < kCopied.size(); ++entry)
            if (force || source.Values().IsChanged(kCopied[entry]))
                variant.Values().CopyFrom(map[entry], source.Values(), kCopied[entry]);
    }

    /// Kinds 1 to 5 run the stripes along the normal; any other along the position.
    static uint64_t KeyOf(const EffectInstance& instance) {
        // Type 3 gives key 1; types 0 and 6 lie outside the range and give key 0.
        const int32_t type = instance.Values().GetInt(kType);
        return type >= 1 && type <= 5 ? kNormalStripesBit : 0;
    }
};

}  // namespace

// Creates the effect for the effect cache, which sees only the interface.
Ref<IRenderEffect> MakeStockZebra(AVirtualDevice& device) {
    return Objects::MakeRef<ZebraEffect>(device);
}

// Going from 2 to 4 keeps the key; going from 2 to 0 makes the next update choose the other
// variant.
void ZebraEffectInstance::ZebraEffectType(int32_t type) {
    Values().AsInt(kType, type);
}

void ZebraEffectInstance::StripeColor0(const Devices::Color& color) {
    Values().AsFloat4(kStripeColor0, color[0], color[1], color[2], color[3]);
}

void ZebraEffectInstance::StripeColor1(const Devices::Color& color) {
    Values().AsFloat4(kStripeColor1, color[0], color[1], color[2], color[3]);
}

// Widens the three components to the four of the parameter, with 0 as the last. The vector is
// stored as given, without being normalized.
void ZebraEffectInstance::StripeDir(const Vector3& direction) {
    Values().AsFloat4(kStripeDir, direction[0], direction[1], direction[2], 0);
}

void ZebraEffectInstance::StripeDensity(float density) {
    Values().AsFloat(kStripeDensity, density);
}

// Keeps the class of the instance, as the copy is made from a ZebraEffectInstance.
Ref<EffectInstance> ZebraEffectInstance::Clone() const {
    return Objects::MakeRef<ZebraEffectInstance>(*this);
}

}  // namespace QRN::Devices
