/*
 * AddStage turns one stage's reflection into layouts, gets a buffer for each from the registry and
 * records which parameter feeds which bytes. Commit later replays that record, so it carries only
 * the stages added before it. Buffers and parameters may already exist when a stage arrives,
 * because another stage or effect asked for them first, and both are then reused.
 */
#include "engine/d3d/effect_constants.h"

#include <algorithm>
#include <cstring>

namespace Brivant::Graphics::Engine {
namespace {

ConstBufferLayout LayoutOf(GIName bufferKey, const GIShaderReflection& shader) {
    ConstBufferLayout layout;
    for (const auto& [name, variable] : shader.variables) {
        if (variable.constantBuffer == bufferKey) {
            layout.byteSize = variable.constantBufferSize;
            layout.variables.push_back({name, variable.startOffset, variable.size, variable.type});
        }
    }
    // The variables come out of a hash map in no dependable order. Unsorted, two equal layouts
    // could compare unequal and would not share a buffer.
    std::ranges::sort(layout.variables, {}, &ConstBufferLayout::Variable::offset);
    return layout;
}

}  // namespace

void GIConstantBuffer::Write(uint32_t offset, BGBytes value) {
    // A value that would run past the end is dropped whole, not cut: in a 64-byte buffer, 16 bytes
    // fit at offset 48 but change nothing at 56.
    if (value.empty() || offset + value.size() > m_bytes.size())
        return;
    std::byte* place = m_bytes.data() + offset;
    if (std::memcmp(place, value.data(), value.size()) != 0) {
        std::memcpy(place, value.data(), value.size());
        m_dirty = true;
    }
}

GIAutoPtrT<GIConstantBuffer> GIConstantBufferRegistry::Acquire(const ConstBufferLayout& layout) {
    if (const auto known = std::ranges::find(m_records, layout, &ConstBufferProp::layout); known != m_records.end())
        return known->buffer;
    GIAutoPtrT<GIConstantBuffer> buffer = m_factory(layout.byteSize);
    // A failure is not recorded, so the next request for this layout calls the factory again.
    if (buffer)
        m_records.push_back({layout, buffer});
    return buffer;
}

void GIEffectConstants::AddStage(GIShaderStage stage, const GIShaderReflection& shader,
                                 GIConstantBufferRegistry& registry, GIParameterSet& parameters) {
    for (const auto& [key, binding] : shader.constantBuffers) {
        const ConstBufferLayout layout = LayoutOf(key, shader);
        if (layout.variables.empty())
            continue;
        const GIAutoPtrT<GIConstantBuffer> buffer = registry.Acquire(layout);
        // This entry keeps the buffer alive for the plain pointers in `m_variables`. Without a
        // buffer the parameters are still declared below, but nothing is fed from them.
        if (buffer)
            m_buffers.push_back({key, stage, binding.bindPoint, buffer});
        for (const ConstBufferLayout::Variable& variable : layout.variables)
            AddVariable(variable, buffer, parameters);
    }
}

void GIEffectConstants::AddVariable(const ConstBufferLayout::Variable& variable, GIConstantBuffer* buffer,
                                    GIParameterSet& parameters) {
    GIAutoPtrT<GIParameter> parameter = parameters.Find(variable.name);
    if (!parameter) {
        parameter = MakeRef<GIParameter>(variable.name, variable.type);
        parameters.Add(parameter);
    }
    if (!buffer || parameter->Type() != variable.type)
        return;

    // A parameter of an unrepresentable type is 8 bytes whatever the variable's size: it must not reach the next one.
    const SParamVar feed{parameter, buffer, variable.offset, std::min(variable.size, parameter->ByteSize())};
    // Two stages with equal layouts get the same buffer, and the second would repeat the first
    // one's copies.
    if (std::ranges::find(m_variables, feed) == m_variables.end())
        m_variables.push_back(feed);
}

void GIEffectConstants::Commit() {
    for (const SParamVar& variable : m_variables) {
        // AddVariable capped the size at the parameter's own, which keeps `first` within the
        // value.
        variable.buffer->Write(variable.offset, variable.parameter->Value().first(variable.size));
        variable.parameter->ClearDirty();
    }
}

GIParameter* DeclareResourceParameter(GIParameterSet& parameters, const ShaderResourceDesc& resource,
                                      GIObjectKind kind) {
    if (GIParameter* known = parameters.Find(resource.name))
        return known->Type().ObjectKind() == kind ? known : nullptr;
    // A bind count of 4 is recorded as 4 elements, but a count of 1 as 0, meaning no array.
    const auto parameter =
        MakeRef<GIParameter>(resource.name, GITypeCode::Object(kind, resource.bindCount > 1 ? resource.bindCount : 0));
    parameters.Add(parameter);
    return parameter;
}

}  // namespace Brivant::Graphics::Engine
