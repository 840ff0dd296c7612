#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/draw_stage.h"
#include "hq2d/context.h"
#include "hq2d/program_names.h"
#include "hq2d/record_stream.h"
#include "hq2d/records.h"
#include "hq2d/render_mode.h"

namespace Brivant::Graphics::HQ2D {

class HQDrawHandle;
class HQGeometry;
class HQRendererSet;

/// Ties an entry of the resource table to a variable of a pass's programs.
struct HQSlotDesc {
    std::wstring_view slot;
    std::wstring_view variable;
    std::wstring_view entry;
    Engine::BGResourceSlotKind kind = Engine::BGResourceSlotKind::Texture;
};

/// The entries from which a pipeline state is compiled; any may be null.
struct HQPipelineDesc {
    Engine::GIName vertexFormat = nullptr;
    Engine::GIName primInfo = nullptr;
    Engine::GIName effect = nullptr;
    Engine::GIName blendState = nullptr;
    Engine::GIName rasterState = nullptr;
    Engine::GIName depthState = nullptr;
    Engine::BGPixelFormat depthFormat = Engine::BGPixelFormat::D24UnormS8Uint;
    std::vector<Engine::BGPixelFormat> targetFormats;
    /// Draws into the per-pixel lists' targets, which have one sample a pixel whatever the screen's.
    bool listTargets = false;
};

/// How a primitive that is too long for its streams is cut.
struct HQPieceRule {
    size_t maxPoints = 0;     ///< What empty streams hold.
    size_t sharedPoints = 0;  ///< Repeated at each cut: 0 for lists, 1 for line strips, 2 for triangle strips.
};

struct HQImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The stride of a host's raster is the signed distance in bytes from the first pixel of one row to that of the next. A
// host whose rows run upward in memory, as those of a bottom-up image do, hands a negative one; the first row is still
// the top one. Every path that reads a host's raster takes its rows by the three rules below.

/// The bytes of one pixel of a host's raster.
inline constexpr int64_t kHostPixelBytes = 4;

/// The size of a host's row stride, whichever way its rows run.
constexpr int64_t HostRowPitchSize(int64_t rowPitch) {
    return rowPitch < 0 ? -rowPitch : rowPitch;
}

/// Whether a host's image of `width` four-byte pixels a row, its rows `rowPitch` bytes apart from `pixels` on, can be
/// read row by row: a pitch whose size is below a row's bytes would make rows overlap and the last one run past the
/// host's memory. Every path that reads a host's raster refuses the others.
constexpr bool AreHostRowsReadable(const void* pixels, int64_t width, int64_t rowPitch) {
    return pixels && HostRowPitchSize(rowPitch) >= width * kHostPixelBytes;
}

/// The longest side that either API allows a texture: the textured passes take no image longer than this on a side.
inline constexpr uint32_t kMaxImageSide = 16384;

/// Whether the textured passes can hold an image of `width` x `height` texels.
constexpr bool FitsImageTexture(int64_t width, int64_t height) {
    return width <= kMaxImageSide && height <= kMaxImageSide;
}

/// The first pixel of row `row` of a host's raster whose rows are `rowPitch` bytes apart, either way.
template <class Byte>
constexpr Byte* HostRow(Byte* pixels, int64_t row, int64_t rowPitch) {
    return pixels + static_cast<ptrdiff_t>(row * rowPitch);
}

/// A stride in whole four-byte pixels, for the routines that step through rows a pixel at a time: its size rounded
/// down, so that a stride that runs upward never steps below the rows that the host's stride spans.
constexpr int64_t WholePixelRowPitch(int64_t rowPitch) {
    const int64_t size = HostRowPitchSize(rowPitch) / kHostPixelBytes * kHostPixelBytes;
    return rowPitch < 0 ? -size : size;
}

/// Collects the records of one family of primitives in streams and draws them in batches, through named entries of a
/// resource table and never through the graphics API.
///
/// Set-up is `CreateResources`, the table's `UpdateAll`, `CreateStreams`, `CreateStages`, `ResetPasses`. A batch is any
/// number of `Add`, then `UploadStreams`, `SetDrawCounts`, `Submit`, `ResetStreams`.
///
/// The static members register, bind and write what all renderers share. Registering a name that is taken keeps the
/// first descriptor, and whatever names a missing entry, slot or constant does nothing.
class HQRenderer {
public:
    using Name = Engine::GIName;
    using Table = Engine::BGResourceTable;
    using Pass = Engine::BGDrawPass;

    /// A draw covers at most this many vertices and instances: the length of the two identity streams.
    static constexpr uint32_t kMaxIds = 65536;

    HQRenderer(Engine::BGDeviceInterface* device, HQContext* context) : m_device(device), m_context(context) {}
    HQRenderer(const HQRenderer&) = delete;
    HQRenderer& operator=(const HQRenderer&) = delete;
    virtual ~HQRenderer() = default;

    // ---- Set-up ----

    /// Registers the renderer's descriptors; its programs have been named.
    virtual void CreateResources(Table& table) = 0;
    virtual void CreateStages() {}
    virtual void CreateStreams(Table& table);
    /// Resolves the slots of every pass in `table`.
    void ResetPasses(const Table& table);
    /// Lets go of the streams' resources, the images, the stages, the context and the device.
    virtual void ReleaseResources();

    HQProgramTable& Programs() { return m_programs; }
    void JoinSet(HQRendererSet& set, RendererMask typeMask);
    HQRendererSet* OwningSet() const { return m_set; }
    RendererMask TypeMask() const { return m_typeMask; }
    void SetDrawHandle(HQDrawHandle* handle) { m_drawHandle = handle; }
    HQDrawHandle* DrawHandle() const { return m_drawHandle; }

    // ---- Batches ----

    /// The mode in which the batch will be drawn; set before each primitive.
    void SetMode(RenderMode mode) { m_mode = mode; }
    RenderMode Mode() const { return m_mode; }
    /// While set, the main passes neither test the depths nor write them, and a clipped mode keeps its stencil test:
    /// for a fill that only paints, as a window's colour inside its clip region does.
    void SetDepthIgnored(bool ignored) { m_depthIgnored = ignored; }

    virtual void MapStreams();
    virtual void UnmapStreams();
    virtual void Add(const HQGeometry& geometry, Table& table);
    /// Draws the batch now, through the draw handle if there is one and the mode allows. Afterwards the streams are
    /// empty, whatever the handle did.
    virtual void Render(Table& table);
    virtual void UploadStreams();
    virtual void SetDrawCounts(Table&) {}
    virtual void Submit(Table&) {}
    /// `Submit`, restricted to the pass lists that `selectors` names, if it names any.
    void SubmitPasses(Table& table, RendererMask selectors);
    virtual void ResetStreams();

    /// Calls `write(first, count)` for pieces that together cover `pointCount` points, drawing the batch before any
    /// piece for which `fits(count)` is false.
    template <class Fits, class Write>
    void WriteInPieces(Table& table, size_t pointCount, HQPieceRule rule, Fits fits, Write write) {
        for (size_t first = 0; first < pointCount;) {
            size_t count = pointCount - first;
            if (!fits(count)) {
                Render(table);
                count = std::min(count, rule.maxPoints);
            }
            write(first, count);
            if (first + count == pointCount)
                break;
            first += count - rule.sharedPoints;
        }
    }

    // ---- Images ----

    /// Makes an image of four-byte pixels, or else `external`, the texture of the textured passes. `textureSize` gets
    /// the size of that texture, whose first rows and columns the image fills: the caller scales its texture
    /// coordinates by image size / texture size. The rows lie `rowPitch` bytes apart, either way (`HostRow`). False
    /// when there is no texture or no renderer to sample it.
    bool UploadImage(const void* pixels, uint32_t width, uint32_t height, ptrdiff_t rowPitch, HQImageSize& textureSize,
                     Engine::BGTexture* external, Table& table);
    /// Whether the textured passes sample `texture` now.
    static bool IsBoundImage(const Engine::BGTexture* texture, Table& table);
    void ReleaseTransientTextures();

    // ---- Names ----

    static Name Intern(std::wstring_view text) { return Engine::InternWString(std::wstring(text)); }
    /// For passes, pipeline states and stages: ("WideLine", glow OIT, "Pass") is "WideLineGlowOITPass".
    static Name VariantName(std::wstring_view stem, HQVariant variant, std::wstring_view role);
    /// For effects and shaders: ("WideLine", glow OIT, "VS") is "WideLineVS_Glow_OIT".
    static Name EffectName(std::wstring_view stem, HQVariant variant, std::wstring_view role = L"Effect");
    static Name PrimInfoName(Name pass);
    /// The pass that a primitive info is named after.
    static Name BaseName(Name primInfo);
    static Name OpaqueConstantsName(Name pass);

    // ---- Registration ----

    /// The identity streams, states, targets and constant buffers that every pass draws with. False when they were
    /// there already.
    static bool RegisterCommonResources(Table& table);
    static void RegisterScreenConstants(Table& table);
    static bool RegisterVaringStates(Table& table);
    static void RegisterOpaqueConstants(Name pass, Table& table);
    /// The two textured constant buffers, the entry of the uploaded image and its sampler.
    static void RegisterTexturedResources(Table& table);
    static void RegisterTexturedPrimConstants(Table& table);
    static void RegisterTexturedPropConstants(Table& table);
    static void RegisterDynamicTextureSampler(Table& table);

    /// A two-dimensional texture that the CPU rewrites for every batch.
    static Engine::BGTextureFields StreamedTextureFields(Engine::BGPixelFormat format, uint32_t width, uint32_t height);
    /// Element e lies in column e mod 1024 of row e div 1024.
    static void RegisterDataTexture(Name name, Engine::BGPixelFormat format, uint32_t elements, Table& table);
    /// `data` stays valid until the entry is realised.
    static void RegisterStaticVertexBuffer(Name name, uint32_t stride, Engine::BGBytes data, Table& table);
    static void RegisterDynamicVertexBuffer(Name name, uint32_t stride, uint32_t count, Table& table);
    static void RegisterIndexBuffer(Name name, uint32_t count, Table& table);
    static void RegisterVertexShader(Name name, Name program, Table& table);
    static void RegisterPixelShader(Name name, Name program, Table& table);
    static void RegisterLinkedEffect(Name name, Name vertexShader, Name pixelShader, Table& table);
    /// The two shaders and the effect named after `stem`, with this renderer's programs of that kind and variant.
    void RegisterEffect(std::wstring_view stem, HQPassKind kind, HQVariant variant, Table& table) const;
    static void RegisterPrimInfo(Name pass, Engine::BGTopology topology, Table& table);
    static void RegisterPipelineState(Name name, const HQPipelineDesc& desc, Table& table);
    /// The pipeline state of a pass that draws from the identity streams with the usual states of its variant.
    static void RegisterRecordPipelineState(Name name, Name pass, Name effect, HQVariant variant, Table& table);

    /// Entries whose resources the table never creates: they come through `SupplyResource`.
    static void RegisterTarget(Name name, Table& table);
    static void RegisterZBuffer(Name name, Table& table);
    static void RegisterRWBuffer(Name name, Table& table);
    static void RegisterTexture(Name name, Table& table);
    /// Null withdraws the resource; one of the wrong type is ignored. False when there is no such entry.
    static bool SupplyResource(Name name, Engine::BGDeviceResource* resource, Table& table);

    // ---- Constants and counts ----

    static void SetRetainMode(Table& table, bool retained);
    /// `depth` is a draw key's bits.
    static void SetColorConstants(ColorWord color, HQDrawKey depth, Table& table);
    static void SetTextureConstants(const HQTexturedProps& props, Table& table);
    /// Tells the stage's passes up to that position that they draw opaque content, and the others that they do not.
    void SetOpaque(Name stage, size_t lastOpaqueIndex, Table& table) const;

    struct DrawCounts {
        uint32_t vertices = 0;  ///< For each instance; 0 draws nothing.
        uint32_t indices = 0;
        uint32_t instances = 0;
    };
    static void SetCounts(Engine::BGPrimInfo* primInfo, Engine::BGTopology topology, DrawCounts counts);

    // ---- Passes ----

    Engine::GIAutoPtrT<Pass> CreateGraphicsDrawPass(Name name) const;
    /// A pass that draws from the identity streams, bound to all that its variant needs but the family's own textures.
    Engine::GIAutoPtrT<Pass> CreateRecordPass(Name name, Name effect, Name pipelineState, HQVariant variant) const;

    // Bindings take effect at `ResetPasses`.
    static void SetVertexFormat(Pass& pass, Name name) { pass.Bind(Engine::BGSlot::VertexFormat(), name); }
    static void SetBlendState(Pass& pass, Name name) { pass.Bind(Engine::BGSlot::BlendState(), name); }
    static void SetRasterState(Pass& pass, Name name) { pass.Bind(Engine::BGSlot::RasterState(), name); }
    static void SetDepthState(Pass& pass, Name name) { pass.Bind(Engine::BGSlot::DepthState(), name); }
    static void SetPipelineState(Pass& pass, Name name) { pass.Bind(Engine::BGSlot::PipelineState(), name); }
    /// The effect, the pass's own primitive info and the varying states.
    static void BindEffect(Pass& pass, Name effect);
    static void BindSlot(Pass& pass, const HQSlotDesc& slot);
    static void BindVertexIdStreams(Pass& pass);
    void BindStates(Pass& pass, bool transparency, bool depthTest) const;
    static void BindTargets(Pass& pass, bool transparency);
    static void BindClipTexture(Pass& pass, bool transparency);
    static void BindConstantBuffers(Pass& pass, bool transparency, bool glow);
    static void BindColorTexture(Pass& pass);
    /// The two textured constant buffers, the uploaded image and its sampler.
    static void BindTexturedResources(Pass& pass);

    // ---- Stages ----

    /// A new, empty stage in the renderer's stage map.
    Engine::BGDrawStage& CreateDrawStage(Name name);
    Engine::BGDrawStage* FindStage(Name name) const { return m_stages.Find(name); }
    Pass* FindPass(Name stage, Name pass) const;
    /// Runs the stage's passes: all of them, or the lists selected for this submit.
    void ExecuteStage(Name stage) const;

    /// Whether the device wants transparency passes drawn without the depth test, and the mode has them.
    bool UseZOff() const;
    /// The depth states that the mode calls for, in a main stage and in a glow stage.
    Name MainDepthState() const;
    Name GlowDepthState() const;
    /// Takes effect at once.
    void SetStageDepthState(Name stage, Name depthState, const Table& table) const;

    Engine::BGDeviceInterface* Device() const { return m_device; }
    HQContext* Context() const { return m_context; }

protected:
    // A renderer adds its streams while it is constructed, and registers them all with `RegisterStreams`. The
    // operations above then create, map, upload and reset them.

    template <class Record>
    RecordStream<Record>& AddDataStream(std::wstring_view name, Engine::BGPixelFormat format, uint32_t texels) {
        return AddStream<Record>(name, HQStream::Storage::DataTexture, format,
                                 texels * Engine::BytesPerPixel(format) / sizeof(Record));
    }
    template <class Vertex>
    RecordStream<Vertex>& AddVertexBuffer(std::wstring_view name, uint32_t vertices) {
        return AddStream<Vertex>(name, HQStream::Storage::VertexBuffer, {}, vertices);
    }
    IndexStream& AddIndexBuffer(std::wstring_view name, uint32_t indices) {
        return AddStream<uint32_t>(name, HQStream::Storage::IndexBuffer, {}, indices);
    }
    void RegisterStreams(Table& table) const;
    HQStream* FindStream(Name name) const;

    /// The two ways to `Render`.
    void RenderThroughHandle(Table& table);
    void RenderAlone(Table& table);

private:
    template <class Record>
    RecordStream<Record>& AddStream(std::wstring_view name, HQStream::Storage storage, Engine::BGPixelFormat format,
                                    uint32_t capacity) {
        m_streams.push_back(std::make_unique<RecordStream<Record>>(
            HQStream::Layout{Intern(name), storage, format, sizeof(Record), capacity}));
        return static_cast<RecordStream<Record>&>(*m_streams.back());
    }

    bool AcquireImageTexture(HQImageSize size);
    void WriteImageRows(const void* pixels, HQImageSize textureSize, HQImageSize imageSize, ptrdiff_t rowPitch);

    Engine::GIAutoPtrT<Engine::BGDeviceInterface> m_device;
    Engine::GIAutoPtrT<HQContext> m_context;
    HQRendererSet* m_set = nullptr;
    HQDrawHandle* m_drawHandle = nullptr;
    RenderMode m_mode;
    bool m_depthIgnored = false;
    RendererMask m_typeMask;

    HQProgramTable m_programs;
    std::vector<std::unique_ptr<HQStream>> m_streams;
    Engine::GIHashMap<Engine::GIAutoPtrT<Engine::BGDrawStage>> m_stages;

    /// By size, height in the upper half. Sizes are powers of two, so images of similar size share a texture.
    Engine::GIHashMap<Engine::GIAutoPtrT<Engine::BGTransientTexture>, uint64_t> m_imageTextures;
    Engine::GIAutoPtrT<Engine::BGTransientTexture> m_currentImage;
};

/// Registers the shared resources, and draws nothing.
class HQDefaultRenderer final : public HQRenderer {
public:
    using HQRenderer::HQRenderer;

    void CreateResources(Table& table) override { RegisterCommonResources(table); }
};

}  // namespace Brivant::Graphics::HQ2D
