/*
 * Makes shaders and effects on request and keeps each under its program name. The four public
 * creators differ only in their cache and device functions; they meet in `CreateCached`, which
 * calls `Make` on a miss. `Make` goes by the description's kind: it fetches bytes or text through
 * the virtual source methods, leaves files to the device, or has `Link` combine shaders already in
 * the caches. `VX_EffectGenerator` replaces the source methods with lookups in a module's
 * resources.
 */
#include "engine/effect_generator.h"

#include <pal/resources.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace Brivant::Graphics::Engine {

/// The device's three ways of making one class of program.
template <typename Program, typename Desc>
struct BGEffectGenerator::Makers {
    bool (BGDeviceInterface::*fromMemory)(BGBytes, const Desc*, GIAutoPtrT<Program>&);
    bool (BGDeviceInterface::*fromSource)(std::string_view, const Desc*, GIAutoPtrT<Program>&);
    bool (BGDeviceInterface::*fromFile)(const Desc*, GIAutoPtrT<Program>&);
};

template <typename Program, typename Desc>
bool BGEffectGenerator::CreateCached(Cache<Program>& cache, const Makers<Program, Desc>& makers, const Desc* desc,
                                     GIAutoPtrT<Program>& out) {
    if (!desc)
        return false;

    // The program name is the whole key: a second description of the same name gets the first
    // program, whatever its other fields say.
    GIAutoPtrT<Program> program = cache.Find(desc->programName);
    if (!program) {
        // An API without this class of program reports success and makes nothing.
        if (!Make(makers, *desc, program) || !program)
            return false;
        cache.Insert(desc->programName, program);
    }
    // Until here the work is done on a local pointer, so a failed request leaves `out` as the
    // caller had it.
    out = std::move(program);
    return true;
}

// A source that was fetched is released whether or not the device could use it; one that could not
// be fetched is not released. An unknown kind fails.
template <typename Program, typename Desc>
bool BGEffectGenerator::Make(const Makers<Program, Desc>& makers, const Desc& desc, GIAutoPtrT<Program>& out) {
    switch (desc.kind) {
        case BGProgramKind::CompiledBytes: {
            BGBytes bytes;
            if (!GetSourceBytes(desc.source, bytes))
                return false;
            // The result is held back so that the release comes after the device has read the
            // bytes, on success and failure alike.
            const bool made = (Device().*makers.fromMemory)(bytes, &desc, out);
            ReleaseSourceBytes(bytes);
            return made;
        }
        case BGProgramKind::SourceText: {
            std::string text;
            if (!GetSourceText(desc.source, text))
                return false;
            const bool made = (Device().*makers.fromSource)(text, &desc, out);
            ReleaseSourceText(text);
            return made;
        }
        case BGProgramKind::File: return (Device().*makers.fromFile)(&desc, out);
        case BGProgramKind::Linked:
            // The test must be made at compile time, because `Link` accepts only effects and their
            // descriptions. Shaders of kind `Linked` fail below.
            if constexpr (std::is_same_v<Program, BGEffect>)
                return Link(desc, out);
            return false;
        default: return false;
    }
}

// Looks shaders up and never makes them. A dependency that is not named, or whose shader is not
// cached yet, makes the link fail, and the effect can be requested again later.
bool BGEffectGenerator::Link(const BGEffectDesc& desc, GIAutoPtrT<BGEffect>& out) {
    const auto shaderOf = [&desc](const auto& cache, uint32_t key) {
        const GIName name = desc.dependencies.Find(key);
        return name ? cache.Find(name) : nullptr;
    };

    switch (desc.GetLinkKind()) {
        case BGLinkKind::SingleShader: {
            // A single shader is a compute shader. It shares its dependency key with the vertex
            // shader of a pair, so the link kind decides which cache is searched.
            BGComputeShader* shader = shaderOf(m_computeShaders, BGEffectDesc::kFirstShaderKey);
            return shader && m_device->CreateSingleShaderEffect(&desc, shader, out);
        }
        case BGLinkKind::VertexAndPixel: {
            BGVertexShader* vertexShader = shaderOf(m_vertexShaders, BGEffectDesc::kFirstShaderKey);
            BGPixelShader* pixelShader = shaderOf(m_pixelShaders, BGEffectDesc::kPixelShaderKey);
            return vertexShader && pixelShader && m_device->CreateShaderEffect(&desc, vertexShader, pixelShader, out);
        }
        default: return false;
    }
}

bool BGEffectGenerator::CreateEffect(const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) {
    return CreateCached(m_effects,
                        {&BGDeviceInterface::CreateFXEffectFromMemory, &BGDeviceInterface::CreateFXEffectFromSource,
                         &BGDeviceInterface::CreateFXEffectFromFile},
                        desc, out);
}

bool BGEffectGenerator::CreateVertexShader(const BGVertexShaderDesc* desc, GIAutoPtrT<BGVertexShader>& out) {
    return CreateCached(
        m_vertexShaders,
        {&BGDeviceInterface::CreateVertexShaderFromMemory, &BGDeviceInterface::CreateVertexShaderFromSource,
         &BGDeviceInterface::CreateVertexShaderFromFile},
        desc, out);
}

bool BGEffectGenerator::CreatePixelShader(const BGPixelShaderDesc* desc, GIAutoPtrT<BGPixelShader>& out) {
    return CreateCached(
        m_pixelShaders,
        {&BGDeviceInterface::CreatePixelShaderFromMemory, &BGDeviceInterface::CreatePixelShaderFromSource,
         &BGDeviceInterface::CreatePixelShaderFromFile},
        desc, out);
}

bool BGEffectGenerator::CreateComputeShader(const BGShaderDesc* desc, GIAutoPtrT<BGComputeShader>& out) {
    return CreateCached(
        m_computeShaders,
        {&BGDeviceInterface::CreateComputeShaderFromMemory, &BGDeviceInterface::CreateComputeShaderFromSource,
         &BGDeviceInterface::CreateComputeShaderFromFile},
        desc, out);
}

bool BGEffectGenerator::GetSourceText(GIName source, std::string& text) {
    text = source ? ToUtf8(source->Text()) : std::string();
    return true;
}

// A view of the interned text and no copy, so there is nothing to release. It covers the wide
// characters without their terminator: with two-byte characters, a name of 3 letters gives 6
// bytes.
bool BGEffectGenerator::GetSourceBytes(GIName source, BGBytes& bytes) {
    bytes = source ? std::as_bytes(std::span(source->Text())) : BGBytes();
    return true;
}

VX_EffectGenerator::VX_EffectGenerator(BGDeviceInterface* device, void* module)
    : BGEffectGenerator(device), m_module(module) {}

BGBytes VX_EffectGenerator::FindShaderResource(GIName source) const {
    if (!source)
        return {};

    size_t size = 0;
    const void* data = Vornhelm::Brivant::PAL::LoadResource(source->Text(), L"VX_SHADER", Device().GetApiName()->Text(),
                                                            size, static_cast<HMODULE>(m_module));
    return AsBytes(data, size);
}

bool VX_EffectGenerator::GetSourceText(GIName source, std::string& text) {
    const BGBytes resource = FindShaderResource(source);
    // The pointer decides and not the size, so an empty view that has an address still counts as
    // found.
    if (!resource.data())
        return false;
    const std::string_view characters(reinterpret_cast<const char*>(resource.data()), resource.size());
    // Text ends at the first zero byte, which drops a stored terminator or padding. Without one,
    // `find` gives `npos` and the whole resource is taken.
    text = characters.substr(0, characters.find('\0'));
    return true;
}

bool VX_EffectGenerator::GetSourceBytes(GIName source, BGBytes& bytes) {
    const BGBytes resource = FindShaderResource(source);
    if (!resource.data())
        return false;
    // A terminated copy, since the bytes may turn out to be source text.
    auto copy = std::make_unique<std::byte[]>(resource.size() + 1);
    // `make_unique` zeroes the array, so the byte left over after the copy is the terminator.
    std::ranges::copy(resource, copy.get());
    // Ownership passes to the caller here. The size leaves the terminator out: 100 bytes of
    // resource take 101 bytes of memory and are reported as 100.
    bytes = {copy.release(), resource.size()};
    return true;
}

// Pairs with the array allocated in `GetSourceBytes`, so it must get that very pointer and not a
// part of the view.
void VX_EffectGenerator::ReleaseSourceBytes(BGBytes bytes) {
    delete[] bytes.data();
}

}  // namespace Brivant::Graphics::Engine
