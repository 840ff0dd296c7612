// The road of a shader constant, the same on both Direct3D back ends:
//
//     BGConstantBuffer --SetEffectConstants--> the effect's GIParameter --Commit--> GIConstantBuffer --upload--> GPU
//
// Every step compares before it copies, so a value that did not change goes no further. Effects whose buffers have the
// same layout share one GIConstantBuffer, and so upload a change once between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/d3d/shader_reflection.h"

namespace Brivant::Graphics::Engine {

/// The CPU copy of a constant buffer. It starts zeroed and dirty.
class GIConstantBuffer : public GIRefCounted {
public:
    explicit GIConstantBuffer(uint32_t byteSize) : m_bytes(byteSize) {}

    /// Copies `value` in, and makes the buffer dirty, unless those bytes are there already.
    void Write(uint32_t offset, BGBytes value);
    BGBytes Bytes() const { return m_bytes; }

    /// Whether the copy has changed since the back end last uploaded it.
    bool IsDirty() const { return m_dirty; }
    void ClearDirty() { m_dirty = false; }

private:
    std::vector<std::byte> m_bytes;
    bool m_dirty = true;
};

/// A buffer's size and its used variables in order of offset: what two buffers must agree in to be shared.
struct ConstBufferLayout {
    struct Variable {
        GIName name = nullptr;
        uint32_t offset = 0;
        uint32_t size = 0;
        GITypeCode type;

        bool operator==(const Variable&) const = default;
    };

    uint32_t byteSize = 0;
    std::vector<Variable> variables;

    bool operator==(const ConstBufferLayout&) const = default;
};

/// A device's constant buffers, by layout.
class GIConstantBufferRegistry {
public:
    using Factory = std::function<GIAutoPtrT<GIConstantBuffer>(uint32_t byteSize)>;

    /// `factory` makes the back end's kind of buffer, or answers null when it cannot.
    explicit GIConstantBufferRegistry(Factory factory = MakeRef<GIConstantBuffer, uint32_t>)
        : m_factory(std::move(factory)) {}

    /// The buffer of that layout, made at the first request; null when it cannot be made.
    GIAutoPtrT<GIConstantBuffer> Acquire(const ConstBufferLayout& layout);
    /// Effects keep the buffers they have; later ones get new buffers.
    void Clear() { m_records.clear(); }

private:
    struct ConstBufferProp {
        ConstBufferLayout layout;
        GIAutoPtrT<GIConstantBuffer> buffer;
    };

    Factory m_factory;
    std::vector<ConstBufferProp> m_records;
};

/// The constant buffers of one effect, and where in them each of its parameters goes.
class GIEffectConstants {
public:
    struct SConstBuffer {
        GIName key = nullptr;  ///< As in `GIShaderReflection::constantBuffers`.
        GIShaderStage stage = GIShaderStage::Vertex;
        uint32_t bindPoint = 0;
        GIAutoPtrT<GIConstantBuffer> buffer;
    };

    /// Takes in the stage's buffers that have a used variable, and adds a parameter for each variable that has none.
    /// A variable whose name is already taken by a parameter of another type is not fed.
    void AddStage(GIShaderStage stage, const GIShaderReflection& shader, GIConstantBufferRegistry& registry,
                  GIParameterSet& parameters);

    /// Copies the parameters' values into the buffers. The bytes decide, not the parameters' dirty marks, because
    /// another effect may have written to a shared buffer in between.
    void Commit();

    /// One entry for each stage and register; several may hold the same buffer.
    std::span<const SConstBuffer> Buffers() const { return m_buffers; }

private:
    struct SParamVar {
        GIAutoPtrT<GIParameter> parameter;
        GIConstantBuffer* buffer = nullptr;  ///< Held by `m_buffers`.
        uint32_t offset = 0;
        uint32_t size = 0;

        bool operator==(const SParamVar&) const = default;
    };

    void AddVariable(const ConstBufferLayout::Variable& variable, GIConstantBuffer* buffer, GIParameterSet& parameters);

    std::vector<SConstBuffer> m_buffers;
    std::vector<SParamVar> m_variables;
};

/// The parameter for a sampler, texture or buffer that a stage binds, added to `parameters` unless an earlier stage has
/// done so. Null when the name is taken by a parameter of another kind.
GIParameter* DeclareResourceParameter(GIParameterSet& parameters, const ShaderResourceDesc& resource,
                                      GIObjectKind kind);

}  // namespace Brivant::Graphics::Engine
