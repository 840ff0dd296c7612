#pragma once

#include <string>

#include "engine/resources.h"

namespace Brivant::Graphics::Engine {

/// Makes every shader and effect of a renderer set, each once for its program name, and supplies their sources. This
/// base class takes a source's name for the source itself.
class BGEffectGenerator {
public:
    explicit BGEffectGenerator(BGDeviceInterface* device) : m_device(device) {}
    BGEffectGenerator(const BGEffectGenerator&) = delete;
    BGEffectGenerator& operator=(const BGEffectGenerator&) = delete;
    virtual ~BGEffectGenerator() = default;

    /// A failure caches nothing, so a later request tries again. A linked effect needs its shaders made first.
    bool CreateEffect(const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out);
    bool CreateVertexShader(const BGVertexShaderDesc* desc, GIAutoPtrT<BGVertexShader>& out);
    bool CreatePixelShader(const BGPixelShaderDesc* desc, GIAutoPtrT<BGPixelShader>& out);
    bool CreateComputeShader(const BGShaderDesc* desc, GIAutoPtrT<BGComputeShader>& out);

    virtual bool GetSourceText(GIName source, std::string& text);
    virtual void ReleaseSourceText(std::string& /*text*/) {}
    /// The bytes stay valid until they are handed to `ReleaseSourceBytes`.
    virtual bool GetSourceBytes(GIName source, BGBytes& bytes);
    virtual void ReleaseSourceBytes(BGBytes /*bytes*/) {}

protected:
    BGDeviceInterface& Device() const { return *m_device; }

private:
    template <typename Program>
    using Cache = GIHashMap<GIAutoPtrT<Program>>;
    template <typename Program, typename Desc>
    struct Makers;

    template <typename Program, typename Desc>
    bool CreateCached(Cache<Program>& cache, const Makers<Program, Desc>& makers, const Desc* desc,
                      GIAutoPtrT<Program>& out);
    template <typename Program, typename Desc>
    bool Make(const Makers<Program, Desc>& makers, const Desc& desc, GIAutoPtrT<Program>& out);
    bool Link(const BGEffectDesc& desc, GIAutoPtrT<BGEffect>& out);

    GIAutoPtrT<BGDeviceInterface> m_device;
    Cache<BGEffect> m_effects;
    Cache<BGVertexShader> m_vertexShaders;
    Cache<BGPixelShader> m_pixelShaders;
    Cache<BGComputeShader> m_computeShaders;
};

/// Finds the source "wideline6ps" in the module's `VX_SHADER` resource of that name followed by the API's name:
/// "WIDELINE6PSDX11". The programs come from the module whatever shader folder the host names: a folder holds the
/// sources of engine effects (the text effect among them), never the 2D pipeline's compiled programs, so refusing the
/// resources while one is named would leave every 2D pipeline pass without its programs.
class VX_EffectGenerator final : public BGEffectGenerator {
public:
    /// `module` is the handle of the module that holds the resources.
    VX_EffectGenerator(BGDeviceInterface* device, void* module);

    bool GetSourceText(GIName source, std::string& text) override;
    bool GetSourceBytes(GIName source, BGBytes& bytes) override;
    void ReleaseSourceBytes(BGBytes bytes) override;

private:
    BGBytes FindShaderResource(GIName source) const;

    void* m_module;
};

}  // namespace Brivant::Graphics::Engine
