#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/device_caps.h"
#include "engine/device_interface.h"
#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

/// How many times a swap chain that the device layer made went and left none of its own on its native device. Wine's
/// Direct3D 11 then draws through the destroyed chain until a live chain is drawn through; views whose chains another
/// module made (the engine's) draw through theirs once after each time.
uint64_t SwapChainEndsWithoutSuccessor();
void CountSwapChainEndWithoutSuccessor();

/// The operations that are the same on every API. A back end derives from this.
class BGDeviceCommon : public BGDeviceInterface {
public:
    BGDeviceCaps* GetDeviceCaps() const override { return m_caps; }
    BGGraphicsLevel* GetGraphicsLevel() const override { return m_graphicsLevel; }

    bool CreateFXEffectFromSource(std::string_view text, const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) override;
    bool CreateFXEffectFromFile(const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) override;
    bool CreateShaderEffect(const BGEffectDesc* desc, BGVertexShader* vertexShader, BGPixelShader* pixelShader,
                            GIAutoPtrT<BGEffect>& out) override;

    bool CreateVertexShaderFromSource(std::string_view text, const BGVertexShaderDesc* desc,
                                      GIAutoPtrT<BGVertexShader>& out) override;
    bool CreateVertexShaderFromMemory(BGBytes bytes, const BGVertexShaderDesc* desc,
                                      GIAutoPtrT<BGVertexShader>& out) override;
    bool CreateVertexShaderFromFile(const BGVertexShaderDesc* desc, GIAutoPtrT<BGVertexShader>& out) override;
    bool CreatePixelShaderFromSource(std::string_view text, const BGPixelShaderDesc* desc,
                                     GIAutoPtrT<BGPixelShader>& out) override;
    bool CreatePixelShaderFromMemory(BGBytes bytes, const BGPixelShaderDesc* desc,
                                     GIAutoPtrT<BGPixelShader>& out) override;
    bool CreatePixelShaderFromFile(const BGPixelShaderDesc* desc, GIAutoPtrT<BGPixelShader>& out) override;
    bool CreateComputeShaderFromSource(std::string_view text, const BGShaderDesc* desc,
                                       GIAutoPtrT<BGComputeShader>& out) override;
    bool CreateComputeShaderFromMemory(BGBytes bytes, const BGShaderDesc* desc,
                                       GIAutoPtrT<BGComputeShader>& out) override;
    bool CreateComputeShaderFromFile(const BGShaderDesc* desc, GIAutoPtrT<BGComputeShader>& out) override;

    bool CreatePrimInfo(const BGPrimInfoDesc* desc, GIAutoPtrT<BGPrimInfo>& out) override;
    bool CreateVaringStates(const BGVaringStatesDesc* desc, GIAutoPtrT<BGVaringStates>& out) override;
    bool CreateConstantBuffer(const BGConstBufferDesc* desc, GIAutoPtrT<BGConstantBuffer>& out) override;
    bool CreateComputeShaderInfo(const BGResourceDesc* desc, GIAutoPtrT<BGComputeShaderInfo>& out) override;

    bool SetEffectConstants(const GIParameter* constant, BGEffect* effect) override;
    bool SetEffectTexture(BGDeviceResource* texture, GIName name, BGEffect* effect) override;
    bool SetEffectResource(BGDeviceResource* resource, GIName name, BGEffect* effect) override;
    bool SetEffectSampler(BGSamplerState* sampler, GIName name, BGEffect* effect) override;
    bool SetEffectRWBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) override;
    bool SetEffectTexBuffer(BGTexBuffer* buffer, GIName name, BGEffect* effect) override;
    bool SetEffectReadBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) override;
    bool SetEffectWriteBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) override;

    void BeginEffect(BGDrawContext* context, BGEffect* effect) override;
    void EndEffect(BGDrawContext* context, BGEffect* effect) override;

    void NotifyTargetDestroyed(BGTarget* target) override;

protected:
    /// Takes the capability object and derives the graphics level from it. Call it from the constructor.
    void SetCaps(BGDeviceCaps* caps);

    /// A back-end shader of that stage, from `bytes` taken as compiled code or else as source text; null on failure.
    virtual GIAutoPtrT<GIShader> CreateBackendShader(GIShaderStage stage, BGBytes bytes, const BGShaderDesc& desc) = 0;

    /// The last step of every creation: puts `backend` into a new resource with a clone of `desc`. False, with `out`
    /// untouched, when `backend` is null.
    template <typename Resource, typename Desc, typename Backend>
    bool Wrap(const Desc* desc, const GIAutoPtrT<Backend>& backend, GIAutoPtrT<Resource>& out) {
        if (backend)
            out = MakeRef<Resource>(this, desc, backend.Get());
        return backend != nullptr;
    }

private:
    template <typename Shader>
    bool CreateShader(GIShaderStage stage, BGBytes bytes, const BGShaderDesc* desc, GIAutoPtrT<Shader>& out);

    GIAutoPtrT<BGDeviceCaps> m_caps;
    GIAutoPtrT<BGGraphicsLevel> m_graphicsLevel;
};

/// Every byte of the file, or nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::wstring& path);

/// The path against which a shader's includes are resolved, or null.
GIName ResolveShaderSource(const BGShaderDesc& desc);

/// The descriptor of a texture that shares `resource`: a texture's own, or one with a target's size and format. Null
/// when the resource has no descriptor.
GIAutoPtrT<BGTextureDesc> SharedTextureDesc(BGDeviceResource* resource);

}  // namespace Brivant::Graphics::Engine
