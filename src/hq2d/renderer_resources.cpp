// The descriptors that renderers register, and the resources and constants that all of them share.
#include <array>
#include <numeric>
#include <utility>

#include "hq2d/renderer.h"
#include "hq2d/shared_names.h"
#include "shaders/common/shared_constants.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

// With `independentBlend` off, one description governs all the targets of a pass, so the record
// pipelines that add a second target need no blend state of their own kind.
constexpr BGBlendStateFields BlendState(BGRenderTargetBlend blend) {
    BGBlendStateFields state = BGBlendStateFields::Uniform(blend);
    state.independentBlend = false;
    return state;
}

// One and Zero describe plain replacement, the same result as `blendEnable = false`; the write
// mask is all that differs between the states made here.
constexpr BGBlendStateFields BlendOff(uint8_t writeMask) {
    return BlendState({.source = BGBlendFactor::One,
                       .destination = BGBlendFactor::Zero,
                       .sourceAlpha = BGBlendFactor::One,
                       .destinationAlpha = BGBlendFactor::Zero,
                       .blendEnable = false,
                       .writeMask = writeMask});
}

// At a source alpha of 0.25 the colour is weighted 0.25 against 0.75 of the target, so colours
// must arrive not yet multiplied by their alpha. Alpha itself has the factor One: weighted by
// itself, 0.25 over an empty target would become 0.0625.
constexpr BGBlendStateFields kBlendOver = BlendState({.source = BGBlendFactor::SourceAlpha,
                                                      .destination = BGBlendFactor::InverseSourceAlpha,
                                                      .sourceAlpha = BGBlendFactor::One,
                                                      .destinationAlpha = BGBlendFactor::InverseSourceAlpha});

// LessEqual lets a draw at the depth already stored pass, so of two draws at equal depth the later
// one shows. Both stencil masks are 0 until `InsideClip` opens them.
constexpr BGDepthStateFields kDepthTested{
    .depthWrite = true, .depthFunction = BGComparison::LessEqual, .stencilReadMask = 0, .stencilWriteMask = 0};
// Draws with this state neither obey the depth buffer nor leave a trace in it for later draws.
constexpr BGDepthStateFields kDepthIgnored{
    .depthWrite = false, .depthFunction = BGComparison::Always, .stencilReadMask = 0, .stencilWriteMask = 0};

/// The stencil is 1 outside the clip region and 0, the reference, inside.
constexpr BGDepthStateFields InsideClip(BGDepthStateFields state) {
    // `state` is a copy, so the depth part of the state passed in carries over and the unclipped
    // constant stays as it was.
    state.stencilEnable = true;
    state.stencilReadMask = state.stencilWriteMask = 0xFF;
    // Both faces get the same test, so that a triangle is clipped alike whichever way it winds.
    state.frontFace.function = state.backFace.function = BGComparison::Equal;
    return state;
}

/// 0, 1, 2, ...: as vertex data it tells a program its vertex or instance number.
BGBytes IdentityTable() {
    // Static because the returned bytes are a view of this array and must outlive the call.
    // Filling it again on a later call writes the same values, 0 to `kMaxIds` - 1.
    static std::array<uint32_t, HQRenderer::kMaxIds> table;
    std::iota(table.begin(), table.end(), 0u);
    return std::as_bytes(std::span(table));
}

// Both numbers come from the same bytes; only the stepping differs. Slot 0 advances with each
// vertex and slot 1 with each instance, so with draws that start at 0, vertex 3 of instance 7
// reads 3 and 7. `kMaxIds` therefore bounds the vertices and the instances that a draw can number.
void RegisterIdentityStreams(BGResourceTable& table) {
    table.Register<BGVertexFormatDesc>(NullInputFormatName(),
                                       {{{.semantic = "TEXCOORD"_name, .format = BGPixelFormat::R32Sint},
                                         {.semantic = "TEXCOORD"_name,
                                          .semanticIndex = 1,
                                          .format = BGPixelFormat::R32Sint,
                                          .inputSlot = 1,
                                          .instanceStepRate = 1}}});
    const BGBytes identity = IdentityTable();
    HQRenderer::RegisterStaticVertexBuffer("VB_VertexID"_name, sizeof(uint32_t), identity, table);
    HQRenderer::RegisterStaticVertexBuffer("VB_InstanceID"_name, sizeof(uint32_t), identity, table);
}

// These are the names that pipeline descriptions refer to, among them the ones
// `RegisterRecordPipelineState` chooses from, so they must exist at every level that builds such
// pipelines.
void RegisterStates(BGResourceTable& table) {
    table.Register<BGBlendStateDesc>(BlendOffName(), BlendOff(kWriteAllChannels));
    // No channel is written, so a draw with this state can affect only depth and stencil.
    table.Register<BGBlendStateDesc>(BlendOffNoColorName(), BlendOff(kWriteNoChannels));
    table.Register<BGBlendStateDesc>(BlendMultOverName(), kBlendOver);

    table.Register<BGRasterStateDesc>(FillNoCullName(), {.frontCounterClockwise = false});
    table.Register<BGRasterStateDesc>(FillNoCullScissorName(), {.frontCounterClockwise = false, .scissorEnable = true});

    table.Register<BGDepthStateDesc>(ZLessEqualName(), kDepthTested);
    // Derived from the plain state, so the clipped and unclipped variants cannot drift apart in
    // how they treat depth.
    table.Register<BGDepthStateDesc>(ZLessEqualStencilName(), InsideClip(kDepthTested));
    table.Register<BGDepthStateDesc>(ZOffName(), kDepthIgnored);
    table.Register<BGDepthStateDesc>(ZOffStencilName(), InsideClip(kDepthIgnored));
}

// The setters below look constants up by these same strings, for both the buffer and the constant,
// so a name changed at registration has to change there too.
void RegisterConstants(GIName name, std::vector<BGConstantDesc> constants, BGResourceTable& table) {
    table.Register<BGConstBufferDesc>(name, {std::move(constants)});
}

}  // namespace

// The result is that of the last registration, the varying states; the others are not reported
// through it.
bool HQRenderer::RegisterCommonResources(Table& table) {
    RegisterIdentityStreams(table);
    RegisterStates(table);

    // These entries get a name and a type but no description. `SupplyResource` only fills entries
    // that exist, so the names have to be registered before anyone supplies the targets, buffers
    // or clip texture.
    for (const Name target : {"OITColorTarget"_name, "OITDepthTarget"_name, "NULLTarget"_name, "ScreenTarget"_name})
        RegisterTarget(target, table);
    for (const Name zBuffer : {"OITZBuffer"_name, "ScreenZBuffer"_name})
        RegisterZBuffer(zBuffer, table);
    for (const Name buffer : {"HeaderBuffer"_name, "FragmentBuffer"_name, "FragmentCount"_name})
        RegisterRWBuffer(buffer, table);
    RegisterTexture(VP_ClipTexName(), table);

    RegisterConstants("HighlightConstants"_name, {{"gGlowWidth"_name, GIType::kFloat}}, table);
    RegisterConstants("OITConstants"_name,
                      {{"gFrameFlag"_name, GIType::kInt},
                       {"gFragmentBufferSize"_name, GIType::kInt},
                       {"gListRowWidth"_name, GIType::kInt}},
                      table);
    RegisterScreenConstants(table);
    RegisterConstants("LineSmoothingConstants"_name,
                      {{"gGaussTheta"_name, GIType::kFloat}, {"gGaussSigma"_name, GIType::kFloat}}, table);
    RegisterConstants(
        "ControlConstants"_name,
        {{"gClipMode"_name, GIType::kBool}, {"gRetainMode"_name, GIType::kBool}, {"gNoAAMode"_name, GIType::kInt}},
        table);
    return RegisterVaringStates(table);
}

void HQRenderer::RegisterScreenConstants(Table& table) {
    RegisterConstants("ScreenConstants"_name,
                      {{"gInvScreenSize"_name, GIType::kFloat2},
                       {"gScreenSize"_name, GIType::kFloat2},
                       {"gLCSMatrix"_name, GIType::kFloat4x4},
                       {"gLCSCenterX"_name, GIType::kInt},
                       {"gLCSCenterY"_name, GIType::kInt},
                       {"gBackingScaleFactor"_name, GIType::kFloat},
                       {"gBackingScaleFactorInv"_name, GIType::kFloat}},
                      table);
}

// Registers a default-constructed descriptor object, and passes on whether the table took it.
bool HQRenderer::RegisterVaringStates(Table& table) {
    return table.Register(VaringStatesName(), MakeRef<BGVaringStatesDesc>());
}

// The buffer's name is derived from the pass, so each pass keeps its own `gOpaque` and setting one
// does not disturb another.
void HQRenderer::RegisterOpaqueConstants(Name pass, Table& table) {
    RegisterConstants(OpaqueConstantsName(pass), {{"gOpaque"_name, GIType::kBool}}, table);
}

// Registers what `SetColorConstants` and `SetTextureConstants` write to, along with the texture
// entry, which stays empty until a texture is supplied.
void HQRenderer::RegisterTexturedResources(Table& table) {
    RegisterTexturedPrimConstants(table);
    RegisterTexturedPropConstants(table);
    RegisterTexture("DynamicColorTexture"_name, table);
    RegisterDynamicTextureSampler(table);
}

void HQRenderer::RegisterTexturedPrimConstants(Table& table) {
    RegisterConstants("TexturedPrimConstants"_name, {{"gColor"_name, GIType::kUint}, {"gDrawZ"_name, GIType::kFloat}},
                      table);
}

void HQRenderer::RegisterTexturedPropConstants(Table& table) {
    RegisterConstants("TexturedPropConstants"_name,
                      {{"gUVScale"_name, GIType::kFloat2},
                       {"gUVOffset"_name, GIType::kFloat2},
                       {"gRGBOrder"_name, GIType::kBool},
                       {"gTextureAlphaEnabled"_name, GIType::kBool}},
                      table);
}

// Three entries for two kinds of sampling: the passes name "DynamicTextureSampler", and
// `SetTextureConstants` puts the border or the wrap sampler into it. At u = 1.25 wrapping reads
// the texture at 0.25, while the border mode yields the border colour.
void HQRenderer::RegisterDynamicTextureSampler(Table& table) {
    constexpr BGSamplerStateFields kBorder{
        .addressU = BGAddressMode::Border, .addressV = BGAddressMode::Border, .addressW = BGAddressMode::Wrap};
    // Starts out with border sampling, so the entry is usable before the first texture chooses.
    table.Register<BGSamplerStateDesc>("DynamicTextureSampler"_name, kBorder);
    // What the textured passes' sampler entry is given for each kind of texture.
    table.Register<BGSamplerStateDesc>("DynamicTextureBorderSampler"_name, kBorder);
    table.Register<BGSamplerStateDesc>(
        "DynamicTextureWrapSampler"_name,
        {.addressU = BGAddressMode::Wrap, .addressV = BGAddressMode::Wrap, .addressW = BGAddressMode::Wrap});
}

// Without the constant buffer this does nothing, so it may be called on a table that never
// registered or built it.
void HQRenderer::SetRetainMode(Table& table, bool retained) {
    if (auto* constants = table.Get<BGConstantBuffer>("ControlConstants"_name))
        constants->Set("gRetainMode"_name, retained);
}

// `gColor` is declared as an unsigned integer, so the colour travels as one packed word and the
// program has to unpack it, whereas the depth is a float.
void HQRenderer::SetColorConstants(ColorWord color, HQDrawKey depth, Table& table) {
    if (auto* constants = table.Get<BGConstantBuffer>("TexturedPrimConstants"_name)) {
        constants->Set("gColor"_name, color);
        constants->Set("gDrawZ"_name, depth);
    }
}

// The constants and the sampler entry are shared by the textured passes, so this has to run for
// each texture before its draw; otherwise the draw takes the scale, order and sampling of the one
// before.
void HQRenderer::SetTextureConstants(const HQTexturedProps& props, Table& table) {
    if (auto* constants = table.Get<BGConstantBuffer>("TexturedPropConstants"_name)) {
        constants->Set("gUVScale"_name, props.uvScale);
        constants->Set("gUVOffset"_name, props.uvOffset);
        constants->Set("gRGBOrder"_name, props.rgbOrder);
        constants->Set("gTextureAlphaEnabled"_name, props.alphaEnabled);
    }
    // The textured passes sample through one entry, which takes the sampling of the texture drawn next.
    Table::ResourceEntry* wanted =
        table.Find(props.repeats ? "DynamicTextureWrapSampler"_name : "DynamicTextureBorderSampler"_name);
    Table::ResourceEntry* bound = table.Find("DynamicTextureSampler"_name);
    // The sampler is realized before it is asked for its device resource. If an entry is absent or
    // cannot be realized, the shared entry keeps the sampler it had.
    if (!wanted || !bound || !wanted->Realize())
        return;
    // Skips the assignment when the right sampler is already in place, as with several repeating
    // textures in a row.
    if (BGDeviceResource* sampler = wanted->GetResource(); sampler && sampler != bound->GetResource())
        table.AssignResource("DynamicTextureSampler"_name, GIAutoPtrT<BGDeviceResource>(sampler));
}

// Describes a texture that the CPU rewrites, with rows packed without padding. For 8 bytes a
// pixel, a width of 1024 and a height of 4, the row pitch is 8192 and the slice pitch 32768.
BGTextureFields HQRenderer::StreamedTextureFields(BGPixelFormat format, uint32_t width, uint32_t height) {
    const uint32_t rowPitch = width * BytesPerPixel(format);
    return {.format = format,
            .width = width,
            .height = height,
            .depth = 1,
            .rowPitch = rowPitch,
            .slicePitch = rowPitch * height,
            .usage = BGUsage::Dynamic,
            .cpuAccess = BGCpuAccess::Write};
}

void HQRenderer::RegisterDataTexture(Name name, BGPixelFormat format, uint32_t elements, Table& table) {
    using Shaders::kDataTextureWidth;
    // Rounds up to whole rows: a full row of elements takes one row, and one element more takes
    // two. Zero elements would give a height of 0, so callers should ask for at least one.
    const uint32_t rows = (elements + kDataTextureWidth - 1) / kDataTextureWidth;
    table.Register<BGTextureDesc>(name, StreamedTextureFields(format, kDataTextureWidth, rows));
}

// `stride` is the size of one element in bytes, and the length of `data` sets the size of the
// buffer.
void HQRenderer::RegisterStaticVertexBuffer(Name name, uint32_t stride, BGBytes data, Table& table) {
    const auto byteWidth = static_cast<uint32_t>(data.size());
    // An immutable buffer cannot be written once it has been created, so its contents go to the
    // entry right at registration. `Find` is reached only when the registration succeeded.
    if (table.Register<BGVertexBufferDesc>(name, {byteWidth, stride, BGUsage::Immutable}))
        table.Find(name)->SetData(data.data(), data.size());
}

// `count` is in elements, not bytes: a stride of 16 and a count of 1000 give a buffer of 16000
// bytes.
void HQRenderer::RegisterDynamicVertexBuffer(Name name, uint32_t stride, uint32_t count, Table& table) {
    table.Register<BGVertexBufferDesc>(name, {stride * count, stride, BGUsage::Dynamic, BGCpuAccess::Write});
}

void HQRenderer::RegisterIndexBuffer(Name name, uint32_t count, Table& table) {
    // Indices are 32 bits wide, so 6 of them take 24 bytes; whoever fills the buffer must write
    // that width.
    constexpr uint32_t kStride = sizeof(uint32_t);
    table.Register<BGIndexBufferDesc>(name, {kStride * count, kStride, BGUsage::Dynamic, BGCpuAccess::Write});
}

void HQRenderer::RegisterVertexShader(Name name, Name program, Table& table) {
    table.Register(name, MakeRef<BGVertexShaderDesc>(name, program));
}

void HQRenderer::RegisterPixelShader(Name name, Name program, Table& table) {
    table.Register(name, MakeRef<BGPixelShaderDesc>(name, program));
}

void HQRenderer::RegisterLinkedEffect(Name name, Name vertexShader, Name pixelShader, Table& table) {
    table.Register(name, MakeRef<BGLinkedEffectDesc>(name, vertexShader, pixelShader));
}

// One stem and variant yield three names: the two shaders carry the suffixes VS and PS, and the
// linked effect has none. A pipeline description must name the unsuffixed one. The programs come
// from the kind and the variant alone, so effects with different stems can share them.
void HQRenderer::RegisterEffect(std::wstring_view stem, HQPassKind kind, HQVariant variant, Table& table) const {
    const HQProgramNames& programs = m_programs.Of(kind, variant);
    const Name vertexShader = EffectName(stem, variant, L"VS");
    const Name pixelShader = EffectName(stem, variant, L"PS");
    RegisterVertexShader(vertexShader, programs.vertex, table);
    RegisterPixelShader(pixelShader, programs.pixel, table);
    RegisterLinkedEffect(EffectName(stem, variant), vertexShader, pixelShader, table);
}

// Keyed by pass, and `RegisterRecordPipelineState` derives the same name from its own `pass`, so
// the two calls must be given the same one.
void HQRenderer::RegisterPrimInfo(Name pass, BGTopology topology, Table& table) {
    table.Register<BGPrimInfoDesc>(PrimInfoName(pass), {topology});
}

// The pipeline refers to its parts by name, while the target and depth formats are stored in it
// directly, so they have to match the targets that are bound when it draws.
void HQRenderer::RegisterPipelineState(Name name, const HQPipelineDesc& desc, Table& table) {
    const auto pipeline = MakeRef<BGPipelineStateDesc>();
    pipeline->AddSubresource(BGSubresourceType::VertexFormat, desc.vertexFormat);
    pipeline->AddSubresource(BGSubresourceType::PrimInfo, desc.primInfo);
    pipeline->AddSubresource(BGSubresourceType::Effect, desc.effect);
    pipeline->AddSubresource(BGSubresourceType::BlendState, desc.blendState);
    pipeline->AddSubresource(BGSubresourceType::RasterState, desc.rasterState);
    pipeline->AddSubresource(BGSubresourceType::DepthState, desc.depthState);
    pipeline->name = name;
    pipeline->targetFormats = desc.targetFormats;
    pipeline->depthFormat = desc.depthFormat;
    // Pipelines that write the fragment lists opt out of the sample count that the renderer set
    // gives its table; the rest follow it.
    pipeline->takesTableSampleCount = !desc.listTargets;
    table.Register(name, pipeline);
}

// Builds the pipeline of a pass whose vertex input is only the vertex and instance numbers. The
// variant decides the rest: the glow ignores depth while other variants test it, and an `oit`
// variant writes its outputs unblended.
void HQRenderer::RegisterRecordPipelineState(Name name, Name pass, Name effect, HQVariant variant, Table& table) {
    HQPipelineDesc desc{.vertexFormat = NullInputFormatName(),
                        .primInfo = PrimInfoName(pass),
                        .effect = effect,
                        .blendState = variant.oit ? BlendOffName() : BlendMultOverName(),
                        .rasterState = FillNoCullScissorName(),
                        .depthState = variant == kGlowVariant ? ZOffName() : ZLessEqualName(),
                        .targetFormats = {BGPixelFormat::R8G8B8A8Unorm}};
    if (variant.oit) {
        // An `oit` variant thus has two targets, R8G8B8A8Unorm and then R32Float, in the order in
        // which the pixel program must number its outputs.
        desc.targetFormats.push_back(BGPixelFormat::R32Float);
        desc.listTargets = true;
    }
    RegisterPipelineState(name, desc, table);
}

void HQRenderer::RegisterTarget(Name name, Table& table) {
    table.RegisterExternal<BGTargetDesc>(name);
}

void HQRenderer::RegisterZBuffer(Name name, Table& table) {
    table.RegisterExternal<BGZBufferDesc>(name);
}

void HQRenderer::RegisterRWBuffer(Name name, Table& table) {
    table.RegisterExternal<BGRWBufferDesc>(name);
}

void HQRenderer::RegisterTexture(Name name, Table& table) {
    table.RegisterExternal<BGTextureDesc>(name);
}

// The result tells whether the name is registered, not whether a resource is now there: supplying
// null to a known name still answers true.
bool HQRenderer::SupplyResource(Name name, BGDeviceResource* resource, Table& table) {
    Table::ResourceEntry* entry = table.Find(name);
    if (entry)
        entry->SetResource(resource);
    return entry != nullptr;
}

}  // namespace Brivant::Graphics::HQ2D
