// A descriptor says what resource to make. Most are a plain `...Fields` record under the common `BGResourceDesc`:
//
//     table.Register<BGTextureDesc>("Ramp"_name, {.format = BGPixelFormat::R32Float, .width = 256, .height = 1});
//
// The resource table holds a registered descriptor by count. The device only reads the descriptors it is given and
// keeps clones, so those may live on the stack.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/enums.h"
#include "engine/hash_map.h"
#include "engine/name.h"
#include "engine/parameter.h"
#include "engine/pixel_format.h"
#include "engine/ref_counted.h"
#include "engine/states.h"

namespace Brivant::Graphics::Engine {

class BGResourceDesc : public virtual GIRefCounted {
public:
    /// An unregistered copy with count 0.
    virtual BGResourceDesc* Clone() const = 0;
    virtual BGResourceType GetResourceType() const = 0;

    /// The table entries that this resource is made from; each descriptor class gives the keys their meaning. For
    /// buffers and textures key 0 is the resource to share, and for textures key 1 is the companion.
    GIHashMap<GIName, uint32_t> dependencies;
    /// The table never makes an external resource: its owner hands it to the entry.
    bool external = false;
    /// Written by the table.
    GIName registeredName = nullptr;

protected:
    BGResourceDesc() = default;
    /// Copies leave out null dependencies and the registered name.
    BGResourceDesc(const BGResourceDesc& other);
    BGResourceDesc& operator=(const BGResourceDesc& other);
};

/// Puts a record of fields under a descriptor base.
template <typename FieldsT, typename Base = BGResourceDesc>
class BGDescFields : public Base, public FieldsT {
public:
    using Fields = FieldsT;

    BGDescFields() = default;
    explicit BGDescFields(Fields fields) : Fields(std::move(fields)) {}
};

/// Completes `Base` to the descriptor of one resource type.
template <BGResourceType Type, typename Base = BGResourceDesc>
class BGDescOf final : public Base {
public:
    using Base::Base;

    BGResourceDesc* Clone() const override { return new BGDescOf(*this); }
    BGResourceType GetResourceType() const override { return Type; }
};

// Programs

enum class BGProgramKind : uint32_t {
    CompiledBytes = 0,  ///< The effect generator supplies the bytes named by `source`.
    SourceText = 1,     ///< The effect generator supplies the text named by `source`.
    File = 2,           ///< `source` is a path.
    None = 3,
    Linked = 4,  ///< Effects only: made from the shaders that the dependencies name.
};

struct BGMacro {
    std::wstring name;
    std::wstring definition;
};

class BGDeviceProgramDesc : public BGResourceDesc {
public:
    BGProgramKind kind = BGProgramKind::SourceText;
    /// The key under which the effect generator caches the program.
    GIName programName = nullptr;
    GIName source = nullptr;
    std::vector<BGMacro> macros;
};

class BGShaderDesc : public BGDeviceProgramDesc {
public:
    BGShaderDesc() = default;
    /// A compiled program, cached as `name`, whose bytes the effect generator finds under `compiledSource`.
    BGShaderDesc(GIName name, GIName compiledSource);

    /// Null for compiled programs.
    GIName entryPoint = nullptr;
    /// Without a `source`, the text counts as the file `sourceDirectory\programName.hlsl`.
    GIName sourceDirectory = nullptr;
};

using BGVertexShaderDesc = BGDescOf<BGResourceType::VertexShader, BGShaderDesc>;
using BGPixelShaderDesc = BGDescOf<BGResourceType::PixelShader, BGShaderDesc>;
using BGComputeShaderDesc = BGDescOf<BGResourceType::ComputeShader, BGShaderDesc>;

enum class BGLinkKind : uint32_t {
    None,
    SingleShader,    ///< The compute shader under key 0.
    VertexAndPixel,  ///< The vertex shader under key 0 and the pixel shader under key 1.
};

class BGEffectDesc : public BGDeviceProgramDesc {
public:
    static constexpr uint32_t kFirstShaderKey = 0;
    static constexpr uint32_t kPixelShaderKey = 1;

    BGResourceType GetResourceType() const final { return BGResourceType::Effect; }
    virtual BGLinkKind GetLinkKind() const = 0;
};

/// An effect of the effect framework, drawn with the first pass of one technique.
class BGGeneralEffectDesc final : public BGEffectDesc {
public:
    BGResourceDesc* Clone() const override { return new BGGeneralEffectDesc(*this); }
    BGLinkKind GetLinkKind() const override { return BGLinkKind::None; }

    GIName technique = nullptr;
};

class BGLinkedEffectDesc final : public BGEffectDesc {
public:
    BGLinkedEffectDesc() = default;
    /// Links two shaders, each registered under its program name.
    BGLinkedEffectDesc(GIName name, GIName vertexShader, GIName pixelShader);

    BGResourceDesc* Clone() const override { return new BGLinkedEffectDesc(*this); }
    BGLinkKind GetLinkKind() const override { return BGLinkKind::VertexAndPixel; }
};

// Vertex formats and buffers

struct BGVertexElement {
    GIName semantic = nullptr;
    uint32_t semanticIndex = 0;
    BGPixelFormat format = BGPixelFormat::R32G32B32A32Float;
    uint32_t inputSlot = 0;
    uint32_t byteOffset = 0;
    uint32_t instanceStepRate = 0;  ///< 0 for per-vertex data.
};

struct BGVertexFormatFields {
    std::vector<BGVertexElement> elements = {};
};
using BGVertexFormatDesc = BGDescOf<BGResourceType::VertexFormat, BGDescFields<BGVertexFormatFields>>;

struct BGBufferFields {
    uint32_t byteWidth = 0;
    uint32_t stride = 0;  ///< Indices are 16-bit when this is 2, else 32-bit.
    BGUsage usage = BGUsage::Default;
    BGCpuAccess cpuAccess = BGCpuAccess::None;
    BGResourceFlags flags = {};
    BGPixelFormat format = BGPixelFormat::R32G32B32A32Float;  ///< Of typed views.
};
using BGDeviceBufferDesc = BGDescFields<BGBufferFields>;
using BGVertexBufferDesc = BGDescOf<BGResourceType::VertexBuffer, BGDeviceBufferDesc>;
using BGIndexBufferDesc = BGDescOf<BGResourceType::IndexBuffer, BGDeviceBufferDesc>;
using BGRWBufferDesc = BGDescOf<BGResourceType::RWBuffer, BGDeviceBufferDesc>;
using BGTexBufferDesc = BGDescOf<BGResourceType::TexBuffer, BGDeviceBufferDesc>;

// Textures and targets

struct BGTextureFields {
    BGTextureKind kind = BGTextureKind::Texture2D;
    BGPixelFormat format = BGPixelFormat::R8G8B8A8Unorm;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;  ///< A streamed texture's capacity counts it in: give those a depth of 1.
    uint32_t arraySize = 1;
    uint32_t mipLevels = 1;   ///< 0 asks for the full chain.
    uint32_t rowPitch = 0;    ///< Bytes, of the first level's data.
    uint32_t slicePitch = 0;  ///< Bytes, of the first level's data.
    BGUsage usage = BGUsage::Default;
    BGCpuAccess cpuAccess = BGCpuAccess::None;
    BGResourceFlags flags = {};
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
};
using BGTextureDesc = BGDescOf<BGResourceType::Texture, BGDescFields<BGTextureFields>>;

struct BGTargetFields {
    void* window = nullptr;  ///< The window of a swap chain; null makes an offscreen target.
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t arraySize = 1;
    BGPixelFormat format = BGPixelFormat::R8G8B8A8Unorm;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    BGResourceFlags flags = {};
    uint32_t refreshRate = 60;  ///< Hertz.
    BGSwapEffect swapEffect = BGSwapEffect::Discard;
    uint32_t bufferCount = 1;
};

class BGTargetDesc : public BGDescFields<BGTargetFields> {
public:
    using BGDescFields::BGDescFields;

    BGResourceDesc* Clone() const override { return new BGTargetDesc(*this); }
    BGResourceType GetResourceType() const override { return BGResourceType::Target; }
};

class BGZBufferDesc final : public BGTargetDesc {
public:
    BGZBufferDesc() : BGZBufferDesc(0, 0) {}
    BGZBufferDesc(uint32_t pixelWidth, uint32_t pixelHeight, BGPixelFormat depthFormat = BGPixelFormat::D24UnormS8Uint)
        : BGTargetDesc({.width = pixelWidth, .height = pixelHeight, .format = depthFormat}) {}

    BGResourceDesc* Clone() const override { return new BGZBufferDesc(*this); }
    BGResourceType GetResourceType() const override { return BGResourceType::ZBuffer; }
};

// States and small resources

using BGBlendStateDesc = BGDescOf<BGResourceType::BlendState, BGDescFields<BGBlendStateFields>>;
using BGDepthStateDesc = BGDescOf<BGResourceType::DepthState, BGDescFields<BGDepthStateFields>>;
using BGRasterStateDesc = BGDescOf<BGResourceType::RasterState, BGDescFields<BGRasterStateFields>>;
using BGSamplerStateDesc = BGDescOf<BGResourceType::SamplerState, BGDescFields<BGSamplerStateFields>>;

struct BGPrimInfoFields {
    BGTopology topology = BGTopology::TriangleList;
};
using BGPrimInfoDesc = BGDescOf<BGResourceType::PrimInfo, BGDescFields<BGPrimInfoFields>>;

using BGVaringStatesDesc = BGDescOf<BGResourceType::VaringStates>;
using BGComputeShaderInfoDesc = BGDescOf<BGResourceType::ComputeShaderInfo>;

struct BGConstantDesc {
    GIName name = nullptr;
    GITypeCode type = {};
};

struct BGConstBufferFields {
    std::vector<BGConstantDesc> constants = {};  ///< The first record of a name wins.
};
using BGConstBufferDesc = BGDescOf<BGResourceType::ConstantBuffer, BGDescFields<BGConstBufferFields>>;

/// Names everything that a Direct3D 12 pipeline is compiled from. Direct3D 11 makes nothing of it.
class BGPipelineStateDesc final : public BGResourceDesc {
public:
    using SubresourceType = BGSubresourceType;

    /// Copies only what all descriptors have in common.
    BGResourceDesc* Clone() const override;
    BGResourceType GetResourceType() const override { return BGResourceType::PipelineState; }

    /// Makes the entry `entryName` a dependency, unless that type has one already.
    void SetSubresource(SubresourceType type, GIName entryName);
    /// Enters a name that is not null both in `subresources` and as a dependency.
    void AddSubresource(SubresourceType type, GIName entryName);

    GIHashMap<GIName, SubresourceType> subresources;
    std::vector<BGPixelFormat> targetFormats;
    BGPixelFormat depthFormat = BGPixelFormat::Unknown;
    /// Samples a pixel of the targets, which a pipeline must match to draw into them.
    uint32_t sampleCount = 1;
    /// Whether the resource table gives it the sample count of the targets that its passes draw into; false for a
    /// pipeline of targets that have one sample whatever that count.
    bool takesTableSampleCount = true;
    /// The pipeline's name in the pipeline library; without one no pipeline is made.
    GIName name = nullptr;
};

}  // namespace Brivant::Graphics::Engine
