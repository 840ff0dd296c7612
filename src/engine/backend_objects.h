// What the API-neutral resources wrap. Each back end derives its own classes from these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/name.h"
#include "engine/parameter.h"
#include "engine/ref_counted.h"

namespace Brivant::Graphics::Engine {

class BGDrawContext;

class GIDevice : public virtual GIRefCounted {};
class GIBlendState : public virtual GIRefCounted {};
class GIDepthState : public virtual GIRefCounted {};
class GIRasterState : public virtual GIRefCounted {};
class GISamplerState : public virtual GIRefCounted {};
class GIVertexDescription : public virtual GIRefCounted {};
class GIPipelineState : public virtual GIRefCounted {};
class GIVertexBuffer : public virtual GIRefCounted {};
class GIIndexBuffer : public virtual GIRefCounted {};
class GITexBuffer : public virtual GIRefCounted {};
class GIRWBuffer : public virtual GIRefCounted {};

class GITexture : public virtual GIRefCounted {
public:
    /// An object that must live as long as the texture.
    GIRefCounted* Companion() const { return m_companion; }
    void SetCompanion(GIRefCounted* companion) { m_companion = companion; }

private:
    GIAutoPtrT<GIRefCounted> m_companion;
};

enum class GITargetType : uint32_t { RenderTarget, SwapChain, DepthTarget };

class GITarget : public virtual GIRefCounted {
public:
    virtual GITargetType GetTargetType() const = 0;
};

enum class GIShaderStage : uint32_t { Vertex, Pixel, Compute };
inline constexpr uint32_t kShaderStageCount = 3;

class GIShader : public virtual GIRefCounted {
public:
    explicit GIShader(GIName name) : m_name(name) {}

    virtual GIShaderStage GetStage() const = 0;
    GIName Name() const { return m_name; }

private:
    GIName m_name;
};

template <GIShaderStage Stage>
class GIStageShader : public GIShader {
public:
    explicit GIStageShader(GIName name) : GIShader(name) {}

    GIShaderStage GetStage() const final { return Stage; }
};

using GIVertexShader = GIStageShader<GIShaderStage::Vertex>;
using GIPixelShader = GIStageShader<GIShaderStage::Pixel>;
using GIComputeShader = GIStageShader<GIShaderStage::Compute>;

/// A handful of names. It keeps its storage when cleared, so that refilling it at every draw allocates nothing.
class GINameSet {
public:
    void Insert(GIName name) {
        if (!Contains(name))
            m_names.push_back(name);
    }
    bool Contains(GIName name) const { return std::ranges::find(m_names, name) != m_names.end(); }
    void Clear() { m_names.clear(); }

    size_t Size() const { return m_names.size(); }
    auto begin() const { return m_names.begin(); }
    auto end() const { return m_names.end(); }

private:
    std::vector<GIName> m_names;
};

/// Programs that draw together, with one parameter for each of their inputs.
class GIEffect : public virtual GIRefCounted {
public:
    explicit GIEffect(GIName name) : m_name(name) {}
    ~GIEffect() override { m_parameters->Clear(); }

    /// Uploads the parameters and binds the programs and their resources.
    virtual void Begin(BGDrawContext* context) = 0;
    /// Unbinds what may not stay bound, and clears the two name sets.
    virtual void End(BGDrawContext* context) = 0;

    GIName Name() const { return m_name; }
    GIParameterSet& Parameters() const { return *m_parameters; }

    /// The parameters to which a read-write buffer has been bound for reading, and for writing, since the last `End`.
    GINameSet& ReadViewNames() { return m_readViewNames; }
    GINameSet& WriteViewNames() { return m_writeViewNames; }

private:
    GIName m_name;
    GIAutoPtrT<GIParameterSet> m_parameters = MakeRef<GIParameterSet>();
    GINameSet m_readViewNames;
    GINameSet m_writeViewNames;
};

}  // namespace Brivant::Graphics::Engine
