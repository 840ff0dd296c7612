/*
 * Copies descriptors and fills in the dependencies that tie one to others by name. The base
 * assignment does the shared part of each copy, and the constructors and setters enter names under
 * the keys that their class defines.
 */
#include "engine/descriptors.h"

namespace Brivant::Graphics::Engine {

BGResourceDesc::BGResourceDesc(const BGResourceDesc& other) : GIRefCounted() {
    *this = other;
}

BGResourceDesc& BGResourceDesc::operator=(const BGResourceDesc& other) {
    // Assigning to itself would otherwise clear the dependencies before they are read.
    if (this == &other)
        return *this;
    dependencies.Clear();
    for (const auto& [key, name] : other.dependencies) {
        if (name)
            dependencies.Insert(key, name);
    }
    external = other.external;
    return *this;
}

BGShaderDesc::BGShaderDesc(GIName name, GIName compiledSource) {
    kind = BGProgramKind::CompiledBytes;
    programName = name;
    source = compiledSource;
}

BGLinkedEffectDesc::BGLinkedEffectDesc(GIName name, GIName vertexShader, GIName pixelShader) {
    kind = BGProgramKind::Linked;
    programName = name;
    dependencies.Insert(kFirstShaderKey, vertexShader);
    dependencies.Insert(kPixelShaderKey, pixelShader);
}

BGResourceDesc* BGPipelineStateDesc::Clone() const {
    auto* clone = new BGPipelineStateDesc;
    clone->BGResourceDesc::operator=(*this);
    return clone;
}

void BGPipelineStateDesc::SetSubresource(SubresourceType type, GIName entryName) {
    const auto key = static_cast<uint32_t>(type);
    // The first name wins: if a type has entry A, setting B leaves A in place.
    if (!dependencies.Find(key))
        dependencies.InsertOrReplace(key, entryName);
}

void BGPipelineStateDesc::AddSubresource(SubresourceType type, GIName entryName) {
    if (!entryName)
        return;
    subresources.InsertOrReplace(type, entryName);
    SetSubresource(type, entryName);
}

}  // namespace Brivant::Graphics::Engine
