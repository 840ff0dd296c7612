/*
 * Works out the vertex and pixel program names of each primitive family, stores them in the
 * renderer's program table, and then has the renderer create its resources. The public functions
 * differ in their base names, the modes they fill and their treatment of glow; Register runs the
 * common loop, and Compose interns the finished names. A name depends on kind, per-pixel
 * transparency and glow but not on clipping, so a clipped mode gets the same programs as its
 * unclipped counterpart.
 */
#include "hq2d/program_names.h"

#include <format>
#include <span>

#include "hq2d/renderer.h"

namespace Brivant::Graphics::HQ2D {

using Engine::BGResourceTable;

namespace {

using BaseNames = std::span<const std::wstring_view>;

/// Most families tell the aliased modes from the smooth ones by a constant, and fill only the smooth modes' cells.
enum class Modes { All, AntiAliased };

// The digits 0, 1, 6 and 7 stand for plain, glow, per-pixel transparency and both together.
constexpr std::wstring_view DigitOf(HQVariant variant) {
    if (variant.oit)
        return variant.glow ? L"7" : L"6";
    return variant.glow ? L"1" : L"0";
}

HQProgramNames Compose(std::wstring_view base, std::wstring_view digit) {
    return {Engine::InternWString(std::format(L"{}{}vs", base, digit)),
            Engine::InternWString(std::format(L"{}{}ps", base, digit))};
}

/// Fills each cell with `programsOf(kind, variant)` and creates the renderer's resources.
template <class ProgramsOf>
void Register(HQRenderer& renderer, BGResourceTable& table, Modes modes, size_t kindCount, ProgramsOf programsOf) {
    for (uint32_t bits = 0; bits < RenderMode::kCount; ++bits) {
        const RenderMode mode(bits);
        // The aliased modes are the odd values, so this leaves 0, 2, 4 and 6. Skipped cells keep
        // what they held, which is null in a new table.
        if (modes == Modes::AntiAliased && !mode.IsAntiAliased())
            continue;
        // `kindCount` must not exceed `HQProgramTable::kMaxKinds`, because `At` indexes its arrays
        // without a check.
        for (size_t kind = 0; kind < kindCount; ++kind) {
            for (const bool glow : {false, true})
                renderer.Programs().At(mode, kind, glow) = programsOf(kind, {mode.HasPerPixelTransparency(), glow});
        }
    }
    // Comes after the loops so that the table is filled before any resource is created.
    renderer.CreateResources(table);
}

void RegisterAllVariants(HQRenderer& renderer, BGResourceTable& table, Modes modes, BaseNames bases) {
    Register(renderer, table, modes, bases.size(),
             [bases](size_t kind, HQVariant variant) { return Compose(bases[kind], DigitOf(variant)); });
}

/// For fills, where only the kinds from `firstGlowKind` to `lastGlowKind` have a glow program that blends.
void RegisterFill(HQRenderer& renderer, BGResourceTable& table, BaseNames bases, size_t firstGlowKind,
                  size_t lastGlowKind) {
    Register(renderer, table, Modes::AntiAliased, bases.size(), [=](size_t kind, HQVariant variant) {
        // Without per-pixel transparency, a kind outside the range falls back to its plain
        // program: triangle kind 0 with glow gives trianglelist0vs, while kind 4 gives
        // trianglelist1vs. With per-pixel transparency the glow stays, so kind 0 gives
        // trianglelist7vs.
        if (!variant.oit && (kind < firstGlowKind || kind > lastGlowKind))
            variant.glow = false;
        return Compose(bases[kind], DigitOf(variant));
    });
}

}  // namespace

void RegisterShaderVariantNames(HQRenderer& renderer, BGResourceTable& table) {
    RegisterAllVariants(renderer, table, Modes::All, LineShaderBaseNames);
}

void RegisterArcShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    RegisterAllVariants(renderer, table, Modes::All, ArcShaderBaseNames);
}

void RegisterHatchShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    RegisterAllVariants(renderer, table, Modes::AntiAliased, HatchShaderBaseNames);
}

void RegisterTriangleShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    constexpr size_t kTransparentFlatList = 4;
    constexpr size_t kTransparentFlatStrip = 5;
    RegisterFill(renderer, table, TriangleShaderBaseNames, kTransparentFlatList, kTransparentFlatStrip);
}

void RegisterTextShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    constexpr size_t kTransparentText = 1;
    RegisterFill(renderer, table, TextShaderBaseNames, kTransparentText, kTransparentText);
}

void RegisterDotShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    // A glow dot is a program of its own rather than a variant of the plain dot.
    constexpr size_t kGlowDot = 1;
    Register(renderer, table, Modes::AntiAliased, kGlowDot + 1, [](size_t kind, HQVariant variant) {
        if (variant.glow && kind != kGlowDot)
            return HQProgramNames{};
        // The base name already tells glow, so the digit leaves it out: glowdot and singledot are
        // each followed by 0 or 6.
        return Compose(variant.glow ? L"glowdot" : L"singledot", DigitOf({.oit = variant.oit}));
    });
}

void RegisterBasicPrimShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    static constexpr std::array kBases = {L"basicprim", L"gradient", L"textured", L"basicfill", L"gradientfill"};
    Register(renderer, table, Modes::AntiAliased, kBases.size(), [](size_t kind, HQVariant variant) {
        return variant.glow ? HQProgramNames{} : Compose(kBases[kind], DigitOf(variant));
    });
}

void RegisterStencilShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    static constexpr std::array kBases = {L"drawstencil", L"clearregion"};
    Register(renderer, table, Modes::AntiAliased, kBases.size(), [](size_t kind, HQVariant variant) {
        // The digit is 0 even with per-pixel transparency, so both settings share drawstencil0 and
        // clearregion0.
        return variant.glow ? HQProgramNames{} : Compose(kBases[kind], DigitOf(kPlainVariant));
    });
}

void RegisterTransparencyShaderNames(HQRenderer& renderer, BGResourceTable& table) {
    static constexpr std::array kBases = {L"oit_clear", L"oit_blend"};
    Register(renderer, table, Modes::AntiAliased, kBases.size(), [](size_t kind, HQVariant variant) {
        // These names have no digit, as in oit_clearvs. Only modes 0 and 2 get them; cells with
        // transparency or glow are set to null.
        return variant == kPlainVariant ? Compose(kBases[kind], L"") : HQProgramNames{};
    });
}

}  // namespace Brivant::Graphics::HQ2D
