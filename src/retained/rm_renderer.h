// The renderers of retained content. Their records stay on the GPU in the textures of the buckets; a frame writes only
// lists: for each pass kind that a bucket draws, the records to draw in an index texture, and the depth of each entry
// in a draw-order texture. The pass draws one instance per entry, and its programs, which the immediate renderer of
// the family shares, find the record through the entry:
//
//     instance i --> index entry e (texel i) --> record e (texels k e ... k e + k - 1 of a record texture)
//                \-> depth (texel i of the draw-order texture)
//
// Every pass kind exists as a native pass, which draws into the screen target, and as a transparency pass, which
// draws into the per-pixel lists; each stage holds one of the two of every kind. One renderer of each family serves
// the buckets of all drivers. What the five families differ in is a table, `HQRMRendererDesc`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/streamed_resource.h"
#include "hq2d/family_renderer.h"

namespace Brivant::Graphics::HQ2D {

/// The most record textures and pass kinds of any family.
inline constexpr size_t kMaxRMRecordTextures = 5;
inline constexpr size_t kMaxRMPassKinds = 9;

/// Native or transparency: the index of each pair below, and of a renderer's two stages.
enum class RMStage : uint32_t { Native = 0, OIT = 1 };

/// A texture whose records the buckets keep; the renderer registers it, each bucket makes its own.
struct HQRMRecordTextureDesc {
    std::wstring_view name;  ///< Also its slot's name.
    std::wstring_view variable;
    Engine::BGPixelFormat format;
    uint32_t texelsPerCapacityUnit = 1;  ///< The texture has this many texels for each unit of capacity.
};

/// An element count in units of the renderer's capacity.
struct HQRMEntryCount {
    uint32_t numerator = 1;
    uint32_t denominator = 1;

    constexpr uint32_t Of(uint32_t capacity) const { return capacity * numerator / denominator; }
};

struct HQRMEffectNames {
    std::wstring_view effect;
    std::wstring_view vertexShader;
    std::wstring_view pixelShader;
};

struct HQRMPassKindDesc {
    HQPassKind programs;  ///< The column of the family's program table.
    std::array<std::wstring_view, 2> pass;
    std::array<std::wstring_view, 2> pipelineState;
    std::array<HQRMEffectNames, 2> effect;
    /// Named after the entry, whose texture is shared by the kinds that name the same one.
    HQSlotDesc indices;
    HQSlotDesc drawOrder;
    HQRMEntryCount entries;
    HQPassShape shape;
    uint32_t recordSlots = 0;  ///< Bit r binds record texture r.
    bool patterned = false;    ///< Binds the family's pattern slots.
};

struct HQRMRendererDesc {
    const wchar_t* capacitySetting;
    uint32_t defaultCapacity;
    std::span<const HQRMRecordTextureDesc> records;
    std::span<const HQSlotDesc> patternSlots;
    /// Entries that the draw context fills at each frame preparation.
    std::span<const std::wstring_view> externalTextures;
    std::span<const HQRMPassKindDesc> kinds;
    std::array<std::wstring_view, 2> stage;
    /// Pass kinds in the order their passes run in each stage.
    std::array<std::span<const uint32_t>, 2> stageOrder;
    /// Whose descriptor the sequential index texture is made from.
    std::wstring_view sequentialIndices;
    /// Gives each pass a "gOpaque" constant, true up to this position in the stage.
    std::optional<size_t> lastOpaquePass;
};

/// What one bucket draws with: its record textures in the renderer's order, and for each pass kind it draws an index
/// list and a draw-order list. A pass kind without an index list takes no part in the draw.
struct RMDrawSet {
    std::array<Engine::BGPersistTexture*, kMaxRMRecordTextures> records{};
    std::array<Engine::BGRMTransientTexture*, kMaxRMPassKinds> indices{};
    std::array<Engine::BGRMTransientTexture*, kMaxRMPassKinds> drawOrder{};
};

/// Reads a capacity setting: a decimal number, at most 65536, where -1 and everything above count as 65536. Without
/// the setting, or with one that holds no number in the signed 32-bit range, the default.
uint32_t ReadRMCapacity(const wchar_t* setting, uint32_t fallback);

/// Takes no geometry and draws only when a bucket asks it to.
class HQRMRenderer : public HQRenderer {
public:
    static constexpr uint32_t kMaxCapacity = 65536;

    /// The element count of the family's textures.
    uint32_t Capacity() const { return m_capacity; }
    /// Where the renderer registered its resources; null before `CreateResources`.
    Table* ResourceTable() const { return m_table; }
    const HQRMRendererDesc& Describe() const { return m_desc; }

    void CreateResources(Table& table) override;
    void CreateStages() override;
    /// In the place of the streams: the lists of the pass kinds and the sequential index texture.
    void CreateStreams(Table& table) override;
    void ReleaseResources() override;

    // The lists that the buckets fill; null where none could be made.
    Engine::BGRMTransientTexture* Indices(uint32_t kind) const { return m_indices[kind]; }
    Engine::BGRMTransientTexture* DrawOrder(uint32_t kind) const { return m_drawOrder[kind]; }
    /// Holds i at element i, for buckets that draw all their records in order. Made again when it is missing.
    Engine::BGRMTransientTexture* SequentialIndices(Table& table);

    /// The writable copy that a full bucket has given up, for the next bucket of the same records.
    Engine::GIAutoPtrT<Engine::BGTexture> TakeSpareWritableCopy() {
        return std::exchange(m_spareWritableCopy, nullptr);
    }
    void KeepSpareWritableCopy(Engine::GIAutoPtrT<Engine::BGTexture> copy) { m_spareWritableCopy = std::move(copy); }

    /// Draws the bucket's lists in the stage of the renderer's mode. The context has been prepared.
    void DrawBucket(Table& table, const RMDrawSet& set);

    // Nothing to batch.
    void MapStreams() override {}
    void UnmapStreams() override {}
    void Add(const HQGeometry&, Table&) override {}
    void Render(Table&) override {}
    void UploadStreams() override {}
    void ResetStreams() override {}

protected:
    /// `desc` is a constant.
    HQRMRenderer(Engine::BGDeviceInterface* device, HQContext* context, const HQRMRendererDesc& desc);

private:
    Name PassName(uint32_t kind, RMStage stage) const { return Intern(m_desc.kinds[kind].pass[size_t(stage)]); }
    void RegisterEffects(Table& table);
    void AddPass(Engine::BGDrawStage& stage, uint32_t kind, RMStage which) const;

    void BindRecordTextures(Table& table, const RMDrawSet& set) const;
    void BindFrameTextures(Table& table, const RMDrawSet& set) const;
    void SetPassDrawCounts(Table& table, const RMDrawSet& set, RMStage stage) const;
    void BindPassSlots(Pass& pass, uint32_t kind, Table& table) const;

    const HQRMRendererDesc& m_desc;
    uint32_t m_capacity;
    Table* m_table = nullptr;
    Engine::GIAutoPtrT<Engine::BGTexture> m_spareWritableCopy;
    Engine::GIAutoPtrT<Engine::BGRMTransientTexture> m_sequentialIndices;
    std::array<Engine::GIAutoPtrT<Engine::BGRMTransientTexture>, kMaxRMPassKinds> m_indices;
    std::array<Engine::GIAutoPtrT<Engine::BGRMTransientTexture>, kMaxRMPassKinds> m_drawOrder;
};

/// Segments and polylines: thin, wide and line-typed.
class HQRMPolylineRenderer final : public HQRMRenderer {
public:
    enum Kind : uint32_t {
        BasicSegment,
        BasicSegmentOpaque,
        SingleSegment,
        BasicLine,
        BasicLineOpaque,
        SingleLine,
        WideLine,
        LineType,
        WideLineType
    };
    enum Record : uint32_t { SingleSegmentRecords, Vertices, Styles, Segments, PatternRows };
    HQRMPolylineRenderer(Engine::BGDeviceInterface* device, HQContext* context);
};

/// The dashes of hatch patterns.
class HQRMHatchLineRenderer final : public HQRMRenderer {
public:
    enum Kind : uint32_t { HatchLineType, HatchWideLineType, HatchCapsLineType };
    enum Record : uint32_t { Vertices, Styles, Segments, PatternRows };
    HQRMHatchLineRenderer(Engine::BGDeviceInterface* device, HQContext* context);
};

/// One-pixel dots.
class HQRMPointRenderer final : public HQRMRenderer {
public:
    enum Kind : uint32_t { Opaque, Transparent };
    enum Record : uint32_t { Dots };
    HQRMPointRenderer(Engine::BGDeviceInterface* device, HQContext* context);
};

/// Circles, ellipses and their arcs.
class HQRMEllipticalArcRenderer final : public HQRMRenderer {
public:
    enum Kind : uint32_t {
        EllipticalArcDash,
        CircleArcDash,
        EllipticalArcCaps,
        CircleLineType,
        CircleLineTypeCaps,
        EllipseLineType
    };
    enum Record : uint32_t { Arcs, PatternRows };
    HQRMEllipticalArcRenderer(Engine::BGDeviceInterface* device, HQContext* context);
};

/// Filled triangles, in one colour or with a colour at each corner.
class HQRMTriangleRenderer final : public HQRMRenderer {
public:
    enum Kind : uint32_t { FlatOpaque, GouraudOpaque, FlatTransparent, GouraudTransparent };
    enum Record : uint32_t { Flat, Gouraud };
    HQRMTriangleRenderer(Engine::BGDeviceInterface* device, HQContext* context);
};

}  // namespace Brivant::Graphics::HQ2D
