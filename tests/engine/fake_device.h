/*
 * Lets engine code run in tests with no graphics hardware behind it. Most creation calls that take
 * a descriptor go through Make, which builds an engine resource around a stub backend unless its
 * type is listed as refused; shaders reach CreateBackendShader, which consults the same list.
 * State, draw, map and copy calls append a line of text to one shared list, so a test can compare
 * the exact order. Tests set the public fields before a call to steer it and read them afterwards.
 * No lock guards these fields, so calls from several threads need outside ordering.
 */
#pragma once

#include <algorithm>
#include <format>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/device_common.h"

namespace Brivant::Graphics::Testing {

using namespace Engine;

/// A device without a GPU. It writes down what it is asked, and maps resources to plain memory.
class FakeDevice final : public BGDeviceCommon {
public:
    // Begin and End log nothing, so an effect leaves no trace of its own in the call list.
    struct Effect final : GIEffect {
        using GIEffect::GIEffect;
        void Begin(BGDrawContext*) override {}
        void End(BGDrawContext*) override {}
    };
    // Backs depth buffers as well as render targets, and reports RenderTarget for both.
    struct Target final : GITarget {
        GITargetType GetTargetType() const override { return GITargetType::RenderTarget; }
    };

    std::vector<std::string> calls;
    // Bytes stay here after an unmap, so a test can read what was written or prepare what a later
    // map will show.
    std::map<BGDeviceResource*, std::vector<std::byte>> memory;
    // Consulted by Make and CreateBackendShader; creators with a fixed result ignore it.
    std::set<BGResourceType> refusedTypes;
    // Counts down by one per refused map: with 2, the next two maps return an empty result and the
    // third succeeds.
    uint32_t mapsToRefuse = 0;
    // Handed back as it is. It plays no part in sizing the memory, so a test that sets a wide
    // pitch must allow for the bytes it implies.
    uint32_t mappedRowPitch = 0;
    // Make counts successes, but CreateBackendShader counts attempts, including refused ones.
    int created = 0;
    int destroyed = 0;
    // Set by CreateVertexBuffer alone, and null when that call shares nothing. It holds no
    // reference, so use it only while the resource lives.
    BGDeviceResource* lastShared = nullptr;
    std::string lastProgram;
    // Belongs to the latest CreatePipelineState call. The test fulfils it to finish the pipeline,
    // or replaces it to abandon the job.
    std::promise<GIAutoPtrT<BGDeviceResource>> pipelinePromise;
    BGSubresourceMap pipelineParts;
    // The eight starting numbers all differ, so a mix-up of the two rectangles or of two edges
    // shows up in a comparison.
    Rect4f viewport = {1, 2, 3, 4};
    Rect4f scissorRect = {5, 6, 7, 8};
    /// What any handle opens; none refuses.
    GIAutoPtrT<GITexture> sharedTexture;

    GIDevice* GetBackendDevice() const override { return nullptr; }
    GIName GetApiName() const override { return "Dx11"_name; }
    BGDeviceStatus GetDeviceStatus() const override { return BGDeviceStatus::Ok; }
    void OnResourceDestroyed(BGDeviceResource*) override { ++destroyed; }
    using BGDeviceCommon::SetCaps;

    // clang-format off
    bool CreateVertexFormat(const BGVertexFormatDesc* d, GIAutoPtrT<BGVertexFormat>& o) override { return Make(d, o); }
    bool CreateBlendState(const BGBlendStateDesc* d, GIAutoPtrT<BGBlendState>& o) override { return Make(d, o); }
    bool CreateRasterState(const BGRasterStateDesc* d, GIAutoPtrT<BGRasterState>& o) override { return Make(d, o); }
    bool CreateDepthState(const BGDepthStateDesc* d, GIAutoPtrT<BGDepthState>& o) override { return Make(d, o); }
    bool CreateSamplerState(const BGSamplerStateDesc* d, GIAutoPtrT<BGSamplerState>& o) override { return Make(d, o); }
    bool CreateTarget(const BGTargetDesc* d, GIAutoPtrT<BGTarget>& o) override { return Make(d, o, new Target); }
    bool CreateZBuffer(const BGZBufferDesc* d, GIAutoPtrT<BGZBuffer>& o) override { return Make(d, o, new Target); }
    bool CreateRWBuffer(const BGRWBufferDesc* d, GIAutoPtrT<BGRWBuffer>& o, BGBytes) override {
        return Make(d, o, new GIRWBuffer);
    }
    bool CreateVertexBuffer(const BGVertexBufferDesc* d, GIAutoPtrT<BGVertexBuffer>& o, BGDeviceResource* share,
                            BGBytes) override { lastShared = share; return Make(d, o); }
    bool CreateIndexBuffer(const BGIndexBufferDesc* d, GIAutoPtrT<BGIndexBuffer>& o, BGDeviceResource*,
                           BGBytes) override { return Make(d, o); }
    bool CreateTexBuffer(const BGDeviceBufferDesc* d, GIAutoPtrT<BGTexBuffer>& o, BGDeviceResource*,
                         BGBytes) override { return Make(d, o, new GITexBuffer); }
    bool CreateTexture(const BGTextureDesc* d, GIAutoPtrT<BGTexture>& o, BGDeviceResource* = nullptr,
                       BGDeviceResource* = nullptr, std::span<const void* const> = {}) override {
        return Make(d, o, new GITexture);
    }
    // The shader list is ignored; the program name alone reaches the stub effect.
    bool CreateShaderEffectFromList(const BGEffectDesc* d, std::span<BGShader* const>,
                                    GIAutoPtrT<BGEffect>& o) override { return Make(d, o, new Effect(d->programName)); }
    // This call and the next report success yet leave the output untouched, which lets a test
    // check that callers look at the output as well as the result.
    bool CreateFXEffectFromMemory(BGBytes, const BGEffectDesc*, GIAutoPtrT<BGEffect>&) override { return true; }
    bool CreateSingleShaderEffect(const BGEffectDesc*, BGShader*, GIAutoPtrT<BGEffect>&) override { return true; }
    bool ResizeSwapChain(const BGTargetDesc*, BGTarget*) override { return false; }
    bool CreateSwapChain(void*, GIAutoPtrT<BGTarget>&) override { return false; }
    bool CreateDepthTarget(void*, void*, GIAutoPtrT<GITarget>&) override { return false; }
    bool CreateRenderTarget(void*, void*, void*, GIAutoPtrT<GITarget>&) override { return false; }
    bool WrapNativeRWBuffer(void*, void*, void*, uint32_t, uint32_t, GIAutoPtrT<GIRWBuffer>&) override { return false; }
    // A failed open also clears the output, unlike a refusal in Make, which leaves it as it was.
    bool OpenSharedTexture(void*, void* handle, bool, GIAutoPtrT<GITexture>& o) override {
        o = handle ? sharedTexture : nullptr;
        return o != nullptr;
    }
    void ClearTarget(BGTarget*, const BGColor&) override {}
    void ClearZBuffer(BGZBuffer*, float, uint8_t, BGClearFlags) override {}
    void ClearRWBuffer(BGRWBuffer*, const std::array<uint32_t, 4>&, BGClearFlags) override {}
    bool Dispatch(const BGComputeShaderInfo*, BGDeviceResource*) override { return false; }
    BGDeviceStatus Present(BGTarget*, uint32_t, uint32_t) override { return BGDeviceStatus::Ok; }
    bool CopyResource(BGDeviceResource*, uint32_t, BGDeviceResource*, uint32_t, uint32_t, uint32_t,
                      uint32_t) override { return false; }
    // clang-format on

    bool CreatePipelineState(const BGPipelineStateDesc*, const BGSubresourceMap& parts,
                             BGPendingResource& pending) override {
        pipelineParts = parts;
        // A promise gives out its future once, and a second get_future throws, so each call needs
        // a fresh one. Replacing an unfulfilled promise breaks the future handed out before it.
        pipelinePromise = {};
        pending = pipelinePromise.get_future();
        return true;
    }

    void SetVertexFormat(BGVertexFormat*) override { Log("format"); }
    void SetIndexBuffer(BGIndexBuffer*) override { Log("indices"); }
    void SetVertexBuffers(std::span<BGVertexBuffer* const> buffers) override { Log("vertices {}", Occupancy(buffers)); }
    // The depth buffer is not logged. One bound target and no writable buffers give "targets [x]
    // []".
    void SetTargets(std::span<BGTarget* const> targets, BGZBuffer*, std::span<BGRWBuffer* const> buffers) override {
        Log("targets {} {}", Occupancy(targets), Occupancy(buffers));
    }
    // Logs just the first factor component, and the mask in hexadecimal: factor 1 with a full mask
    // reads "blend 1 ffffffff".
    void SetBlendState(BGBlendState*, const BGColor& factor, uint32_t mask) override {
        Log("blend {} {:x}", factor[0], mask);
    }
    void SetDepthState(BGDepthState*, uint32_t reference) override { Log("depth {}", reference); }
    void SetRasterState(BGRasterState*) override { Log("raster"); }
    void SetPipelineState(BGPipelineState*) override { Log("pipeline"); }
    void PushBlendState() override { Log("push blend"); }
    void PushRasterState() override { Log("push raster"); }
    void PushDepthState() override { Log("push depth"); }
    void PopBlendState() override { Log("pop blend"); }
    void PopRasterState() override { Log("pop raster"); }
    void PopDepthState() override { Log("pop depth"); }
    void SetViewport(const Rect4f* rectangle) override { SetRectangle("viewport", viewport, rectangle); }
    void SetScissorRect(const Rect4f* rectangle) override { SetRectangle("scissor", scissorRect, rectangle); }
    Rect4f GetViewport() const override { return viewport; }
    Rect4f GetScissorRect() const override { return scissorRect; }
    // Reads primInfo without a check, so it must not be null. The effect is neither begun nor
    // ended.
    BGDrawResult Draw(BGDrawContext*, BGEffect*, const BGPrimInfo* primInfo) override {
        Log("draw {}", primInfo->vertexCount);
        return BGDrawResult::Drawn;
    }
    void PrepareMapRetry() override { Log("retry"); }
    void Finish() override { Log("finish"); }
    void DrainDeferredReleases() override { Log("drain"); }

    BGMappedResource MapResource(BGDeviceResource* resource, int32_t, BGMapKind kind, uint32_t offset,
                                 uint32_t count) override {
        // Logged before the refusal check, so refused maps appear in the list too.
        Log("map {} {} {}", int(kind), offset, count);
        if (mapsToRefuse > 0) {
            --mapsToRefuse;
            return {};
        }
        std::vector<std::byte>& bytes = memory[resource];
        // Emptying the vector makes the resize below refill it all with 0xEE, so stale data cannot
        // pass for new. Other kinds keep the earlier bytes.
        if (kind == BGMapKind::WriteDiscard)
            bytes.clear();
        // A map of no particular range covers the whole of a texture, as the APIs' maps do.
        size_t whole = 0;
        if (const auto* texture = dynamic_cast<const BGTexture*>(resource); texture && texture->Desc() && count == 0) {
            // A 100 by 2 texture at 4 bytes per pixel needs 800 bytes; a zero height or depth
            // counts as one. Widening the width first keeps the product out of 32-bit arithmetic.
            // Block-compressed formats with 0 bytes per pixel fall back to the 256-byte minimum.
            const BGTextureDesc& desc = *texture->Desc();
            whole =
                size_t{desc.width} * BytesPerPixel(desc.format) * std::max(desc.height, 1u) * std::max(desc.depth, 1u);
        }
        // Takes the largest need and never shrinks: offset 300 with count 100 gives 400 bytes.
        // Just the added bytes become 0xEE. Growth may move the storage, so pointers from an
        // earlier map of the same resource are then invalid.
        bytes.resize(std::max<size_t>({256, bytes.size(), offset + count, whole}), std::byte{0xEE});
        return {bytes.data() + offset, mappedRowPitch};
    }
    void UnmapResource(BGDeviceResource*, int32_t) override { Log("unmap"); }
    // Moves no bytes and logs x and y only, as in "copy 0,0-4,2 to 8,0".
    bool CopyTexture(BGDeviceResource*, uint32_t, BGDeviceResource*, uint32_t, BGTexelPosition min, BGTexelPosition max,
                     BGTexelPosition to) override {
        Log("copy {},{}-{},{} to {},{}", min.x, min.y, max.x, max.y, to.x, to.y);
        return true;
    }

private:
    // The count and the program text are recorded before the refusal, so a test can inspect a
    // failed attempt. Every stage gets the same stub vertex shader.
    GIAutoPtrT<GIShader> CreateBackendShader(GIShaderStage, BGBytes bytes, const BGShaderDesc& desc) override {
        ++created;
        lastProgram.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return refusedTypes.contains(desc.GetResourceType()) ? nullptr : new GIVertexShader(desc.programName);
    }

    // The backend parameter takes its type from the resource's own Backend(), so a mismatched stub
    // fails to compile.
    template <typename Desc, typename Resource>
    bool Make(const Desc* desc, GIAutoPtrT<Resource>& out, decltype(out->Backend()) backend = nullptr) {
        // Built before the refusal check, so on refusal the resource and its stub are released
        // together on return.
        const GIAutoPtrT<Resource> resource = MakeRef<Resource>(this, desc, backend);
        if (refusedTypes.contains(Resource::kType))
            return false;
        ++created;
        out = resource;
        return true;
    }

    template <typename... Args>
    void Log(std::format_string<Args...> format, Args&&... args) {
        calls.push_back(std::format(format, std::forward<Args>(args)...));
    }

    /// "[x-x]" for three slots of which the second is empty.
    template <typename T>
    static std::string Occupancy(std::span<T* const> slots) {
        // An empty span gives "[]", not an empty string.
        std::string text;
        for (const T* slot : slots)
            text += slot ? 'x' : '-';
        return '[' + text + ']';
    }

    void SetRectangle(const char* what, Rect4f& stored, const Rect4f* rectangle) {
        // Null is logged but keeps the stored rectangle, so the getters go on returning the last
        // real one.
        if (!rectangle)
            return Log("{} null", what);
        stored = *rectangle;
        // Logs the left edge alone; a test that cares about the other edges must read the stored
        // rectangle.
        Log("{} {}", what, stored.minX);
    }
};

}  // namespace Brivant::Graphics::Testing
