/*
 * Turns parsed state blocks into Direct3D 11 description structs. Each converter sets defaults,
 * wraps the block in a BlockReader and asks it for one field after another by name. Evaluate then
 * makes a value of the expression's text, either through the name table passed for that field or
 * as a number. RequireAllTaken has to come last, since it compares the number of assignments
 * handed out with the size of the block.
 */
#include <fx/state_blocks.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <span>
#include <type_traits>

namespace Fx {
namespace {

struct NamedValue {
    std::string_view name;
    int value;
};
using Names = std::span<const NamedValue>;

// Effect source spells an enumerator without its Direct3D prefix.
constexpr NamedValue kBooleans[] = {{"FALSE", 0}, {"TRUE", 1}};
// Direct3D composes these from bits: 0x01 for linear mip, 0x04 for linear magnification, 0x10 for
// linear minification and 0x80 for comparison, so 0x94 is 0x80 + 0x10 + 0x04. A filter not listed
// can still be given as a number.
constexpr NamedValue kFilters[] = {{"MIN_MAG_MIP_POINT", 0x00},
                                   {"MIN_MAG_POINT_MIP_LINEAR", 0x01},
                                   {"MIN_POINT_MAG_LINEAR_MIP_POINT", 0x04},
                                   {"MIN_POINT_MAG_MIP_LINEAR", 0x05},
                                   {"MIN_LINEAR_MAG_MIP_POINT", 0x10},
                                   {"MIN_LINEAR_MAG_POINT_MIP_LINEAR", 0x11},
                                   {"MIN_MAG_LINEAR_MIP_POINT", 0x14},
                                   {"MIN_MAG_MIP_LINEAR", 0x15},
                                   {"ANISOTROPIC", 0x55},
                                   {"COMPARISON_MIN_MAG_MIP_POINT", 0x80},
                                   {"COMPARISON_MIN_MAG_LINEAR_MIP_POINT", 0x94},
                                   {"COMPARISON_MIN_MAG_MIP_LINEAR", 0x95},
                                   {"COMPARISON_ANISOTROPIC", 0xD5}};
constexpr NamedValue kAddressModes[] = {{"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 3}, {"BORDER", 4}, {"MIRROR_ONCE", 5}};
constexpr NamedValue kComparisons[] = {{"NEVER", 1},   {"LESS", 2},      {"EQUAL", 3},         {"LESS_EQUAL", 4},
                                       {"GREATER", 5}, {"NOT_EQUAL", 6}, {"GREATER_EQUAL", 7}, {"ALWAYS", 8}};
constexpr NamedValue kBlendFactors[] = {
    {"ZERO", 1},           {"ONE", 2},
    {"SRC_COLOR", 3},      {"INV_SRC_COLOR", 4},
    {"SRC_ALPHA", 5},      {"INV_SRC_ALPHA", 6},
    {"DEST_ALPHA", 7},     {"INV_DEST_ALPHA", 8},
    {"DEST_COLOR", 9},     {"INV_DEST_COLOR", 10},
    {"BLEND_FACTOR", 14},  {"INV_BLEND_FACTOR", 15},
    {"SRC1_COLOR", 16},    {"INV_SRC1_COLOR", 17},
    {"SRC1_ALPHA", 18},    {"INV_SRC1_ALPHA", 19},
    {"SRC_ALPHA_SAT", 11},
};
constexpr NamedValue kBlendOps[] = {{"ADD", 1}, {"SUBTRACT", 2}, {"REV_SUBTRACT", 3}, {"MIN", 4}, {"MAX", 5}};
// ZERO is 0 here, 1 among the blend factors and 2 among the stencil operations, so a field must be
// read with its own table.
constexpr NamedValue kDepthWriteMasks[] = {{"ZERO", 0}, {"ALL", 1}};
constexpr NamedValue kStencilOps[] = {{"KEEP", 1},     {"ZERO", 2},   {"REPLACE", 3}, {"INCR_SAT", 4},
                                      {"DECR_SAT", 5}, {"INVERT", 6}, {"INCR", 7},    {"DECR", 8}};
constexpr NamedValue kFillModes[] = {{"WIREFRAME", 2}, {"SOLID", 3}};
constexpr NamedValue kCullModes[] = {{"NONE", 1}, {"FRONT", 2}, {"BACK", 3}};

// Names are tried first, ignoring case, and other text is read as a number, so 0x15 and
// MIN_MAG_MIP_LINEAR give the same filter. A number is not checked against the members of an
// enumeration.
template <class T>
T Evaluate(const Expression& expression, Names names = {}) {
    for (const auto& [name, value] : names) {
        if (EqualsIgnoringCase(name, expression.text))
            return static_cast<T>(value);
    }
    // Base 0 accepts decimal, 0x and leading-zero octal. The long long leaves room for 0xFFFFFFFF,
    // which a 32-bit long would clamp to 0x7FFFFFFF.
    const char* text = expression.text.c_str();
    char* end = nullptr;
    T number;
    if constexpr (std::is_floating_point_v<T>)
        number = std::strtof(text, &end);
    else
        number = static_cast<T>(std::strtoll(text, &end, 0));
    // Both conversions leave end at the start when they find no number, as with a misspelt
    // enumerator.
    if (end == text)
        throw EffectError("unknown state value " + expression.text);
    return number;
}

/// Hands a block's assignments out to the fields of a description, and complains of any that no field takes.
class BlockReader {
public:
    explicit BlockReader(const StateBlock& block) : m_block(block) {}

    /// The value last assigned to the field, if any.
    const Expression* Take(std::string_view field, unsigned index = 0) {
        const Expression* value = nullptr;
        for (const StateAssignment& assignment : m_block) {
            if (assignment.index == index && EqualsIgnoringCase(assignment.field, field)) {
                value = &assignment.value;
                // Duplicates count as well: "CullMode = NONE; CullMode = FRONT;" yields FRONT and
                // adds 2, matching the two entries in the block. Ask for each pair of field and
                // index only once, or its assignments are counted again and the total no longer
                // fits.
                ++m_taken;
            }
        }
        return value;
    }

    // Leaves the target alone when the block lacks the field, which is how defaults survive. The
    // target's type selects the conversion in Evaluate.
    template <class T>
    void Read(std::string_view field, T& target, Names names = {}, unsigned index = 0) {
        if (const Expression* value = Take(field, index))
            target = Evaluate<T>(*value, names);
    }

    // Catches a wrong index as well as a wrong name: Filter[1] or BlendEnable[8] is never asked
    // for, so the count falls short.
    void RequireAllTaken() const {
        if (m_taken != m_block.size())
            throw EffectError("unknown state");
    }

private:
    // Held by reference, and Take returns pointers into it, so the block must outlive both.
    const StateBlock& m_block;
    size_t m_taken = 0;
};

// Uses the caller's reader so that both faces count towards the same total. With the prefix
// FrontFace, the first field asked for is FrontFaceStencilFail.
D3D11_DEPTH_STENCILOP_DESC ReadStencilFace(BlockReader& reader, const std::string& prefix) {
    D3D11_DEPTH_STENCILOP_DESC face{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                    D3D11_COMPARISON_ALWAYS};
    reader.Read(prefix + "StencilFail", face.StencilFailOp, kStencilOps);
    reader.Read(prefix + "StencilDepthFail", face.StencilDepthFailOp, kStencilOps);
    reader.Read(prefix + "StencilPass", face.StencilPassOp, kStencilOps);
    reader.Read(prefix + "StencilFunc", face.StencilFunc, kComparisons);
    return face;
}

}  // namespace

// Passes no name table, so only numbers are accepted; -1 wraps to 0xFFFFFFFF.
UINT ToUnsigned(const Expression& literal) {
    return Evaluate<UINT>(literal);
}

std::array<float, 4> ToFloat4(const Expression& constructor) {
    // Must precede the transform, which would write past the array given five arguments and leave
    // a float unset given three. The constructor's own name is not looked at.
    if (constructor.arguments.size() != 4)
        throw EffectError("expected four numbers");
    std::array<float, 4> values;
    std::ranges::transform(constructor.arguments, values.begin(), [](const auto& e) { return Evaluate<float>(e); });
    return values;
}

D3D11_SAMPLER_DESC ToSamplerDesc(const StateBlock& block) {
    D3D11_SAMPLER_DESC desc{};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    // Address modes and comparisons are numbered from 1, so the zeros left by the initializer
    // would not be valid here.
    desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MaxAnisotropy = 1;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    // Opens the whole mip range; a MaxLOD left at zero would hold sampling to the most detailed
    // level.
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;

    BlockReader reader(block);
    reader.Read("Filter", desc.Filter, kFilters);
    reader.Read("AddressU", desc.AddressU, kAddressModes);
    reader.Read("AddressV", desc.AddressV, kAddressModes);
    reader.Read("AddressW", desc.AddressW, kAddressModes);
    reader.Read("MipLODBias", desc.MipLODBias);
    reader.Read("MaxAnisotropy", desc.MaxAnisotropy);
    reader.Read("ComparisonFunc", desc.ComparisonFunc, kComparisons);
    reader.Read("MinLOD", desc.MinLOD);
    reader.Read("MaxLOD", desc.MaxLOD);
    // Taken as an expression because the numbers are in its arguments; Read would try to evaluate
    // the word float4 itself and throw.
    if (const Expression* color = reader.Take("BorderColor"))
        std::ranges::copy(ToFloat4(*color), desc.BorderColor);
    reader.RequireAllTaken();
    return desc;
}

D3D11_BLEND_DESC ToBlendDesc(const StateBlock& block) {
    D3D11_BLEND_DESC desc{};
    // Without this, Direct3D applies RenderTarget[0] to all targets and ignores the other entries.
    desc.IndependentBlendEnable = TRUE;
    D3D11_RENDER_TARGET_BLEND_DESC inherited{FALSE,           D3D11_BLEND_ONE,  D3D11_BLEND_ZERO,   D3D11_BLEND_OP_ADD,
                                             D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, 0x0F};

    BlockReader reader(block);
    reader.Read("AlphaToCoverageEnable", desc.AlphaToCoverageEnable, kBooleans);
    for (unsigned i = 0; i < std::size(desc.RenderTarget); ++i) {
        // The copy happens first and the reference then binds to the array element, so the reads
        // below write straight into desc.
        D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[i] = inherited;
        reader.Read("SrcBlend", target.SrcBlend, kBlendFactors, i);
        reader.Read("DestBlend", target.DestBlend, kBlendFactors, i);
        reader.Read("BlendOp", target.BlendOp, kBlendOps, i);
        reader.Read("SrcBlendAlpha", target.SrcBlendAlpha, kBlendFactors, i);
        reader.Read("DestBlendAlpha", target.DestBlendAlpha, kBlendFactors, i);
        reader.Read("BlendOpAlpha", target.BlendOpAlpha, kBlendOps, i);
        // With SrcBlend = SRC_ALPHA and BlendEnable[1] = TRUE, target 1 blends by SRC_ALPHA, while
        // target 2 has the same factor but stays disabled with mask 0x0F.
        if (i == 0)
            inherited = target;  // The first target's equation serves the others; its enable and mask do not.
        reader.Read("BlendEnable", target.BlendEnable, kBooleans, i);
        // The mask has no names and is written as a number: 0x07 enables red, green and blue but
        // not alpha.
        reader.Read("RenderTargetWriteMask", target.RenderTargetWriteMask, {}, i);
    }
    reader.RequireAllTaken();
    return desc;
}

D3D11_DEPTH_STENCIL_DESC ToDepthStencilDesc(const StateBlock& block) {
    D3D11_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = TRUE;
    desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    desc.DepthFunc = D3D11_COMPARISON_LESS;
    desc.StencilReadMask = desc.StencilWriteMask = 0xFF;

    BlockReader reader(block);
    reader.Read("DepthEnable", desc.DepthEnable, kBooleans);
    reader.Read("DepthWriteMask", desc.DepthWriteMask, kDepthWriteMasks);
    reader.Read("DepthFunc", desc.DepthFunc, kComparisons);
    reader.Read("StencilEnable", desc.StencilEnable, kBooleans);
    reader.Read("StencilReadMask", desc.StencilReadMask);
    reader.Read("StencilWriteMask", desc.StencilWriteMask);
    // Both faces must be read before RequireAllTaken, or their assignments would be reported as
    // unknown.
    desc.FrontFace = ReadStencilFace(reader, "FrontFace");
    desc.BackFace = ReadStencilFace(reader, "BackFace");
    reader.RequireAllTaken();
    return desc;
}

D3D11_RASTERIZER_DESC ToRasterizerDesc(const StateBlock& block) {
    D3D11_RASTERIZER_DESC desc{};
    // Neither the fill nor the cull enumeration has a member 0, so both need a value here; the
    // fields not set keep zero or FALSE.
    desc.FillMode = D3D11_FILL_SOLID;
    desc.CullMode = D3D11_CULL_BACK;
    desc.DepthClipEnable = TRUE;

    BlockReader reader(block);
    reader.Read("FillMode", desc.FillMode, kFillModes);
    reader.Read("CullMode", desc.CullMode, kCullModes);
    reader.Read("FrontCounterClockwise", desc.FrontCounterClockwise, kBooleans);
    reader.Read("DepthBias", desc.DepthBias);
    reader.Read("DepthBiasClamp", desc.DepthBiasClamp);
    reader.Read("SlopeScaledDepthBias", desc.SlopeScaledDepthBias);
    reader.Read("DepthClipEnable", desc.DepthClipEnable, kBooleans);
    reader.Read("ScissorEnable", desc.ScissorEnable, kBooleans);
    reader.Read("MultisampleEnable", desc.MultisampleEnable, kBooleans);
    reader.Read("AntialiasedLineEnable", desc.AntialiasedLineEnable, kBooleans);
    reader.RequireAllTaken();
    return desc;
}

}  // namespace Fx
