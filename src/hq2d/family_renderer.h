#pragma once

// A family that draws from data textures is a table of passes and a few streams:
//
//     constexpr HQPassDesc kPasses[] = {
//         {.kind = Kind::Strip, .pass = L"RibbonOpaque", .effect = L"Ribbon", .shape = kOneStrip,
//          .counted = {L"IndexTex", L"gRibbonIndexTex", L"RibbonOpaqueIndexTex"}, .indexEntries = 16384,
//          .slots = kRibbonTextures, .traits = HQPassTrait::Opaque},
//     };
//     constexpr HQFamilyDesc kRibbons{.stage = L"Ribbon", .passes = kPasses};
//
//     class HQRibbonRenderer final : public HQFamilyRenderer {
//         RecordStream<RibbonVertex>& vertices = AddDataStream<RibbonVertex>(L"RibbonVertexTex", format, 16384);
//     };
//
// Each row gives a plain and a transparency pass, "RibbonOpaquePass" and "RibbonOpaqueOITPass", with their shaders,
// effects, primitive infos, pipeline states and index texture. What is left to the family is to write its records.

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/flags.h"
#include "hq2d/renderer.h"

namespace Brivant::Graphics::HQ2D {

/// What a pass draws for each record of the stream that it counts.
struct HQPassShape {
    Engine::BGTopology topology = Engine::BGTopology::None;
    /// The vertices of one instance; 0 makes each record one vertex of a single instance.
    uint32_t verticesPerRecord = 0;
};

inline constexpr HQPassShape kPointPerRecord{Engine::BGTopology::PointList, 1};
inline constexpr HQPassShape kLinePerRecord{Engine::BGTopology::LineList, 2};
inline constexpr HQPassShape kTrianglePerRecord{Engine::BGTopology::TriangleList, 3};
inline constexpr HQPassShape kQuadPerRecord{Engine::BGTopology::TriangleStrip, 4};
inline constexpr HQPassShape kOneStrip{Engine::BGTopology::TriangleStrip, 0};

enum class HQPassTrait : uint32_t {
    Opaque = 1,           ///< In a two-phase flush the plain pass runs in the first phase.
    Textured = 2,         ///< Samples the uploaded image.
    AntiAliasedOnly = 4,  ///< Draws nothing while anti-aliasing is off.
    AliasedOnly = 8,      ///< Draws nothing while it is on.
};

struct HQPassDesc {
    HQPassKind kind;           ///< Chooses the programs, and finds the index stream again.
    std::wstring_view pass;    ///< The stem of the names of the pass and its pipeline state.
    std::wstring_view effect;  ///< The stem of the names of the effect and its shaders; empty is the same as `pass`.
    HQPassShape shape;
    HQSlotDesc counted;         ///< The stream whose uploaded records are drawn.
    uint32_t indexEntries = 0;  ///< Not 0 makes `counted` an index stream of this capacity, added by the base class.
    std::span<const HQSlotDesc> slots;  ///< What else the programs read.
    Flags<HQPassTrait> traits;
};

struct HQFamilyDesc {
    std::wstring_view stage;                 ///< The stem of the four stages' names.
    std::span<const HQPassDesc> passes;      ///< In the order they run.
    std::span<const HQPassDesc> glowPasses;  ///< These run first, so a halo lies under the rest of its batch.
    std::span<const HQPassKind> oitOrder;    ///< The order of the transparency passes, where it is another.
    std::span<const std::wstring_view> externalTextures;  ///< Entries that the context fills.
    /// Gives every pass but the glow passes a "gOpaque" constant, true up to this position in the stage.
    std::optional<size_t> lastOpaquePass;
};

/// Registers, builds, counts and submits the passes of an `HQFamilyDesc`.
class HQFamilyRenderer : public HQRenderer {
public:
    void CreateResources(Table& table) override;
    void CreateStages() override;
    void CreateStreams(Table& table) override;
    void ReleaseResources() override;
    void SetDrawCounts(Table& table) override;
    void Submit(Table& table) override;

    /// The index stream of a kind that has one; its plain and transparency passes share it.
    IndexStream& Indices(HQPassKind kind) const { return *m_indices[kind.index]; }
    IndexStream& GlowIndices(HQPassKind kind) const { return *m_glowIndices[kind.index]; }

    /// The family's shaders and effects alone, with the programs that `renderer` has been given.
    static void RegisterEffects(const HQFamilyDesc& family, const HQRenderer& renderer, Table& table);

protected:
    /// `family` is a constant.
    HQFamilyRenderer(Engine::BGDeviceInterface* device, HQContext* context, const HQFamilyDesc& family);

private:
    /// One row in one variant, with what a flush needs of it looked up beforehand.
    struct CountedPass {
        const HQPassDesc* desc = nullptr;
        bool oit = false;
        const HQStream* stream = nullptr;
        Engine::GIAutoPtrT<Engine::BGPrimInfo> primInfo;
    };
    using IndexStreams = std::array<IndexStream*, HQProgramTable::kMaxKinds>;

    void AddIndexStreams(std::span<const HQPassDesc> passes, IndexStreams& streams);
    bool HasOpaqueConstants(HQVariant variant) const { return m_family.lastOpaquePass && !variant.glow; }
    void AddPass(Engine::BGDrawStage& stage, const HQPassDesc& desc, HQVariant variant) const;
    DrawCounts CountsOf(const CountedPass& pass) const;

    const HQFamilyDesc& m_family;
    IndexStreams m_indices{};
    IndexStreams m_glowIndices{};
    std::vector<CountedPass> m_countedPasses;
    /// By whether the mode has per-pixel transparency.
    std::array<Name, 2> m_mainStage{};
    std::array<Name, 2> m_glowStage{};
};

}  // namespace Brivant::Graphics::HQ2D

template <>
inline constexpr bool Brivant::Graphics::kIsFlagEnum<Brivant::Graphics::HQ2D::HQPassTrait> = true;
