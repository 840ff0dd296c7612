/*
 * Does the device work that depends on no particular graphics API and leaves the rest to the back
 * end through virtual calls. Creation narrows step by step: a file is read into text, text is
 * viewed as bytes, and bytes go to the back end, whose object is wrapped in a resource; a step
 * that fails ends the chain with false. The setters find a parameter by name in an effect's back
 * end and change it there, and some also record the name as a read or write view. SetCaps has to
 * run before the caps or the graphics level are of use.
 */
#include "engine/device_common.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Brivant::Graphics::Engine {
namespace {

// Shared by the whole process and only ever raised, so a reader can keep the last count it saw and
// compare.
std::atomic<uint64_t> g_swapChainEndsWithoutSuccessor{0};

// std::as_bytes views the characters without copying them, so the text must outlive the use of the
// bytes. No terminating zero is counted.
BGBytes BytesOf(std::string_view text) {
    return std::as_bytes(std::span(text));
}

// Has no fallback, unlike the overload for shaders: a descriptor without a source yields nothing.
std::optional<std::string> ReadSourceFile(const BGDeviceProgramDesc* desc) {
    return desc && desc->source ? ReadWholeFile(desc->source->Text()) : std::nullopt;
}

/// A shader without a source file of its own is read from its directory, under its program name.
std::optional<std::string> ReadSourceFile(const BGShaderDesc* desc) {
    const GIName file = desc ? ResolveShaderSource(*desc) : nullptr;
    return file ? ReadWholeFile(file->Text()) : std::nullopt;
}

// For resources that need no back-end object. A null descriptor is the one case that answers
// false, and it leaves out untouched.
template <typename Resource, typename Desc>
bool CreateCpuResource(BGDeviceInterface* device, const Desc* desc, GIAutoPtrT<Resource>& out) {
    if (desc)
        out = MakeRef<Resource>(device, *desc);
    return desc != nullptr;
}

// Null for a null effect, for one without a back end and for an unknown name alike; the setters
// turn each of these into false.
GIParameter* FindParameter(BGEffect* effect, GIName name) {
    return effect && effect->Backend() ? effect->Backend()->Parameters().Find(name) : nullptr;
}

/// Points the named parameter at the resource's back-end object. Answers the parameter, or null when there is none.
GIParameter* BindObject(BGDeviceResource* resource, GIName name, BGEffect* effect) {
    GIParameter* parameter = FindParameter(effect, name);
    // A null resource clears the parameter and still counts as success, since the result tells
    // only whether the name was found.
    if (parameter)
        parameter->SetObject(resource ? resource->BackendObject() : nullptr);
    return parameter;
}

GIParameter* BindRWBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) {
    GIParameter* parameter = BindObject(buffer, name, effect);
    // Changes the type on the parameter itself, even when the buffer is null. Parameters of
    // another object kind keep their type.
    if (parameter && parameter->Type().ObjectKind() == GIObjectKind::StructuredBuffer)
        parameter->SetType(GIType::kBoundRWBuffer);
    return parameter;
}

}  // namespace

// The acquire load pairs with the release in the increment: a thread that sees the new count also
// sees what was written before it.
uint64_t SwapChainEndsWithoutSuccessor() {
    return g_swapChainEndsWithoutSuccessor.load(std::memory_order_acquire);
}

void CountSwapChainEndWithoutSuccessor() {
    g_swapChainEndsWithoutSuccessor.fetch_add(1, std::memory_order_acq_rel);
}

// The order matters: the BGGraphicsLevel constructor calls GetDeviceCaps on this device and
// dereferences the answer. So m_caps must be stored first, and caps must not be null.
void BGDeviceCommon::SetCaps(BGDeviceCaps* caps) {
    m_caps = caps;
    m_graphicsLevel = MakeRef<BGGraphicsLevel>(*this);
}

bool BGDeviceCommon::CreateFXEffectFromSource(std::string_view text, const BGEffectDesc* desc,
                                              GIAutoPtrT<BGEffect>& out) {
    return CreateFXEffectFromMemory(BytesOf(text), desc, out);
}

bool BGDeviceCommon::CreateFXEffectFromFile(const BGEffectDesc* desc, GIAutoPtrT<BGEffect>& out) {
    // An empty file still counts as read and goes on as empty text; only a missing source or a
    // file that can't be opened stops here. The local string keeps the bytes alive during the
    // call.
    const auto text = ReadSourceFile(desc);
    return text && CreateFXEffectFromSource(*text, desc, out);
}

bool BGDeviceCommon::CreateShaderEffect(const BGEffectDesc* desc, BGVertexShader* vertexShader,
                                        BGPixelShader* pixelShader, GIAutoPtrT<BGEffect>& out) {
    // The vertex shader comes first, and a null shader keeps its place in the list.
    BGShader* const shaders[] = {vertexShader, pixelShader};
    return CreateShaderEffectFromList(desc, shaders, out);
}

// The null check must come first, as the descriptor is dereferenced for the back end. When that
// returns null, Wrap answers false and leaves out as it was.
template <typename Shader>
bool BGDeviceCommon::CreateShader(GIShaderStage stage, BGBytes bytes, const BGShaderDesc* desc,
                                  GIAutoPtrT<Shader>& out) {
    return desc && Wrap(desc, CreateBackendShader(stage, bytes, *desc), out);
}

// Source text and compiled code share the route through memory; the back end tells them apart.
bool BGDeviceCommon::CreateVertexShaderFromSource(std::string_view text, const BGVertexShaderDesc* desc,
                                                  GIAutoPtrT<BGVertexShader>& out) {
    return CreateVertexShaderFromMemory(BytesOf(text), desc, out);
}

bool BGDeviceCommon::CreateVertexShaderFromMemory(BGBytes bytes, const BGVertexShaderDesc* desc,
                                                  GIAutoPtrT<BGVertexShader>& out) {
    return CreateShader(GIShaderStage::Vertex, bytes, desc, out);
}

// Each step is a virtual call, so a back end that overrides the memory version changes the source
// and file versions too.
bool BGDeviceCommon::CreateVertexShaderFromFile(const BGVertexShaderDesc* desc, GIAutoPtrT<BGVertexShader>& out) {
    const auto text = ReadSourceFile(desc);
    return text && CreateVertexShaderFromSource(*text, desc, out);
}

bool BGDeviceCommon::CreatePixelShaderFromSource(std::string_view text, const BGPixelShaderDesc* desc,
                                                 GIAutoPtrT<BGPixelShader>& out) {
    return CreatePixelShaderFromMemory(BytesOf(text), desc, out);
}

bool BGDeviceCommon::CreatePixelShaderFromMemory(BGBytes bytes, const BGPixelShaderDesc* desc,
                                                 GIAutoPtrT<BGPixelShader>& out) {
    return CreateShader(GIShaderStage::Pixel, bytes, desc, out);
}

bool BGDeviceCommon::CreatePixelShaderFromFile(const BGPixelShaderDesc* desc, GIAutoPtrT<BGPixelShader>& out) {
    const auto text = ReadSourceFile(desc);
    return text && CreatePixelShaderFromSource(*text, desc, out);
}

// Compute shaders take the plain BGShaderDesc, while vertex and pixel shaders have descriptor
// types of their own.
bool BGDeviceCommon::CreateComputeShaderFromSource(std::string_view text, const BGShaderDesc* desc,
                                                   GIAutoPtrT<BGComputeShader>& out) {
    return CreateComputeShaderFromMemory(BytesOf(text), desc, out);
}

bool BGDeviceCommon::CreateComputeShaderFromMemory(BGBytes bytes, const BGShaderDesc* desc,
                                                   GIAutoPtrT<BGComputeShader>& out) {
    return CreateShader(GIShaderStage::Compute, bytes, desc, out);
}

bool BGDeviceCommon::CreateComputeShaderFromFile(const BGShaderDesc* desc, GIAutoPtrT<BGComputeShader>& out) {
    const auto text = ReadSourceFile(desc);
    return text && CreateComputeShaderFromSource(*text, desc, out);
}

bool BGDeviceCommon::CreatePrimInfo(const BGPrimInfoDesc* desc, GIAutoPtrT<BGPrimInfo>& out) {
    return CreateCpuResource(this, desc, out);
}

bool BGDeviceCommon::CreateVaringStates(const BGVaringStatesDesc* desc, GIAutoPtrT<BGVaringStates>& out) {
    return CreateCpuResource(this, desc, out);
}

bool BGDeviceCommon::CreateConstantBuffer(const BGConstBufferDesc* desc, GIAutoPtrT<BGConstantBuffer>& out) {
    return CreateCpuResource(this, desc, out);
}

bool BGDeviceCommon::CreateComputeShaderInfo(const BGResourceDesc* desc, GIAutoPtrT<BGComputeShaderInfo>& out) {
    return CreateCpuResource(this, desc, out);
}

// The constant gives the name to look up, the type to match and the value to store. On a type
// mismatch the parameter stays as it was.
bool BGDeviceCommon::SetEffectConstants(const GIParameter* constant, BGEffect* effect) {
    GIParameter* parameter = constant ? FindParameter(effect, constant->Name()) : nullptr;
    // A parameter can be found only when constant isn't null, so the first test also guards
    // constant->Type().
    if (!parameter || parameter->Type() != constant->Type())
        return false;
    if (parameter->Type().IsObject())
        parameter->SetObject(constant->Object());
    else
        parameter->SetBytes(constant->Value());
    return true;
}

bool BGDeviceCommon::SetEffectTexture(BGDeviceResource* texture, GIName name, BGEffect* effect) {
    GIParameter* parameter = BindObject(texture, name, effect);
    // Clears the mark that SetEffectTexBuffer or SetEffectRWBuffer may have left on the same
    // parameter.
    if (parameter)
        parameter->SetHoldsBuffer(false);
    return parameter != nullptr;
}

bool BGDeviceCommon::SetEffectResource(BGDeviceResource* resource, GIName name, BGEffect* effect) {
    return BindObject(resource, name, effect) != nullptr;
}

bool BGDeviceCommon::SetEffectSampler(BGSamplerState* sampler, GIName name, BGEffect* effect) {
    return BindObject(sampler, name, effect) != nullptr;
}

bool BGDeviceCommon::SetEffectTexBuffer(BGTexBuffer* buffer, GIName name, BGEffect* effect) {
    GIParameter* parameter = BindObject(buffer, name, effect);
    // Only a parameter of type kTexture is marked as holding a buffer; for other types the mark is
    // cleared.
    if (parameter)
        parameter->SetHoldsBuffer(parameter->Type() == GIType::kTexture);
    return parameter != nullptr;
}

bool BGDeviceCommon::SetEffectRWBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) {
    GIParameter* parameter = BindRWBuffer(buffer, name, effect);
    if (!parameter)
        return false;
    // Must follow BindRWBuffer, which may have changed the type compared here.
    parameter->SetHoldsBuffer(parameter->Type() == GIType::kTexture);
    // The effect and its back end can't be null here, because the parameter was found through
    // them.
    effect->Backend()->ReadViewNames().Insert(name);
    return true;
}

// Differs from SetEffectRWBuffer in leaving the holds-buffer mark alone.
bool BGDeviceCommon::SetEffectReadBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) {
    if (!BindRWBuffer(buffer, name, effect))
        return false;
    effect->Backend()->ReadViewNames().Insert(name);
    return true;
}

bool BGDeviceCommon::SetEffectWriteBuffer(BGRWBuffer* buffer, GIName name, BGEffect* effect) {
    if (!BindRWBuffer(buffer, name, effect))
        return false;
    effect->Backend()->WriteViewNames().Insert(name);
    return true;
}

// Does nothing for an effect without a back end; EndEffect applies the same test, so the two stay
// paired.
void BGDeviceCommon::BeginEffect(BGDrawContext* context, BGEffect* effect) {
    if (effect && effect->Backend())
        effect->Backend()->Begin(context);
}

void BGDeviceCommon::EndEffect(BGDrawContext* context, BGEffect* effect) {
    if (effect && effect->Backend())
        effect->Backend()->End(context);
}

void BGDeviceCommon::NotifyTargetDestroyed(BGTarget* target) {
    if (!target)
        return;
    // The target itself lives on. A double of it tells its device as it goes out of scope.
    BGTarget copy(target->Device(), target->Desc(), target->Backend());
    // Must happen before the closing brace, where the double goes out of scope and the device is
    // told.
    copy.SetUserData(target->GetUserData());
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    // Binary mode keeps Windows from translating line ends, so the bytes arrive exactly as stored.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A source that is set wins. Otherwise directory "shaders" and program "blur" give
// "shaders\blur.hlsl"; if either is missing, the null source is returned. Whether the file exists
// isn't checked.
GIName ResolveShaderSource(const BGShaderDesc& desc) {
    if (desc.source || !desc.sourceDirectory || !desc.programName)
        return desc.source;
    return InternWString(desc.sourceDirectory->Text() + L'\\' + desc.programName->Text() + L".hlsl");
}

// The result is a new descriptor, so changing it leaves the resource's own alone. A descriptor
// that is neither a texture's nor a target's also gives null.
GIAutoPtrT<BGTextureDesc> SharedTextureDesc(BGDeviceResource* resource) {
    const BGResourceDesc* desc = resource ? resource->Descriptor() : nullptr;
    if (const auto* texture = dynamic_cast<const BGTextureDesc*>(desc))
        return MakeRef<BGTextureDesc>(*texture);
    if (const auto* target = dynamic_cast<const BGTargetDesc*>(desc)) {
        // Fields not listed keep their defaults. Depth is fixed at 1: a 1920 by 1080 target
        // becomes a 1920 by 1080 by 1 texture.
        return MakeRef<BGTextureDesc>(BGTextureFields{
            .format = target->format,
            .width = target->width,
            .height = target->height,
            .depth = 1,
            .arraySize = target->arraySize,
            .sampleCount = target->sampleCount,
            .sampleQuality = target->sampleQuality,
        });
    }
    return nullptr;
}

}  // namespace Brivant::Graphics::Engine
