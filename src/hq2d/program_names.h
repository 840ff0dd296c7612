#pragma once

// Which compiled program a renderer draws with. A program's name is a base name, the digit of its variant and "vs" or
// "ps": wideline6ps.

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/name.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics::Engine {
class BGResourceTable;
}

namespace Brivant::Graphics::HQ2D {

class HQRenderer;

/// Every pass exists in up to four variants, each with programs, an effect, a pipeline state and a stage of its own.
struct HQVariant {
    bool oit = false;   ///< Draws into the per-pixel transparency lists.
    bool glow = false;  ///< Draws highlighted primitives.

    constexpr bool operator==(const HQVariant&) const = default;
};

inline constexpr HQVariant kPlainVariant{};
inline constexpr HQVariant kOITVariant{.oit = true};
inline constexpr HQVariant kGlowVariant{.glow = true};
inline constexpr HQVariant kGlowOITVariant{.oit = true, .glow = true};

/// A place in a family's list of base names. Each family names its places in an enumeration of its own.
struct HQPassKind {
    uint32_t index = 0;

    constexpr HQPassKind() = default;
    template <class Kind>
        requires std::is_enum_v<Kind> || std::is_integral_v<Kind>
    constexpr HQPassKind(Kind kind) : index(static_cast<uint32_t>(kind)) {}

    constexpr bool operator==(const HQPassKind&) const = default;
};

inline constexpr std::array<std::wstring_view, 10> LineShaderBaseNames = {
    L"basicsegment", L"basicsegment", L"segment",      L"basicline",  L"basicline",
    L"simpleline",   L"wideline",     L"ltsimpleline", L"ltwideline", L"gradientline"};
inline constexpr std::array<std::wstring_view, 6> ArcShaderBaseNames = {L"ellipse",  L"circle",        L"ellipsecaps",
                                                                        L"ltcircle", L"ltellipsecaps", L"ltellipse"};
inline constexpr std::array<std::wstring_view, 3> HatchShaderBaseNames = {L"lthatchsimpleline", L"lthatchwideline",
                                                                          L"lthatchcaps"};
inline constexpr std::array<std::wstring_view, 10> TriangleShaderBaseNames = {
    L"trianglelist",  L"trianglestrip",  L"gdtrianglelist",  L"gdtrianglestrip", L"trianglelist",
    L"trianglestrip", L"gdtrianglelist", L"gdtrianglestrip", L"textrianglelist", L"textrianglestrip"};
inline constexpr std::array<std::wstring_view, 2> TextShaderBaseNames = {L"text", L"text"};

struct HQProgramNames {
    Engine::GIName vertex = nullptr;
    Engine::GIName pixel = nullptr;
};

/// A renderer's programs by render mode, kind and glow. Cells that no pass of the family reads may stay null.
class HQProgramTable {
public:
    static constexpr uint32_t kMaxKinds = 10;

    HQProgramNames& At(RenderMode mode, HQPassKind kind, bool glow) { return m_cells[mode.Value()][kind.index][glow]; }

    const HQProgramNames& Of(HQPassKind kind, HQVariant variant) const {
        return m_cells[variant.oit ? RenderMode::kPerPixelTransparency : 0][kind.index][variant.glow];
    }

private:
    std::array<std::array<std::array<HQProgramNames, 2>, kMaxKinds>, RenderMode::kCount> m_cells{};
};

// Each of these fills the program table of an immediate or retained renderer of its family, and then has the renderer
// create its resources in `table`.

/// Polylines.
void RegisterShaderVariantNames(HQRenderer& renderer, Engine::BGResourceTable& table);
void RegisterArcShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);
void RegisterHatchShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);
void RegisterTriangleShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);
/// Kind 0 is opaque text; kind 1 is transparent and highlighted text.
void RegisterTextShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);
/// Kind 0 is the opaque dot; kind 1 is the transparent dot and the glow dot.
void RegisterDotShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);
/// The kinds are plain, gradient and textured.
void RegisterBasicPrimShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);
/// Kind 0 is the stencil mask, kind 1 the region clear.
void RegisterStencilShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);
/// Kind 0 is the clear, kind 1 the resolve; both have only the plain variant.
void RegisterTransparencyShaderNames(HQRenderer& renderer, Engine::BGResourceTable& table);

}  // namespace Brivant::Graphics::HQ2D
