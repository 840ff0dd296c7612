/*
 * Manages the GPU buffers and targets behind per-pixel transparency and hands them to the programs
 * that append and resolve fragments. One header buffer, one fragment buffer and one counter serve
 * all screens, while each screen's record refers to shared targets that grow to fit. ClearSection
 * resets the counter and the targets, OpenSection clears the headers when due and binds
 * everything, and ResolveScreen composites and then advances the frame stamp. The stamp tells
 * current headers from old ones, so the headers are not cleared for every section. Buffers,
 * targets and the record's screen size have to be set up before a section opens.
 */
#include "hq2d/oit_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "hq2d/context.h"
#include "hq2d/renderers/oit_renderer.h"

namespace Brivant::Graphics::HQ2D {

using namespace Engine;

namespace {

constexpr uint32_t kWordBytes = sizeof(uint32_t);
constexpr uint32_t kHeaderWords = 1;
constexpr uint32_t kFragmentWords = 3;  // Colour, depth key, link.
constexpr uint32_t kCounterWords = 2;   // Only the first counts.
constexpr uint32_t kCounterBytes = kCounterWords * kWordBytes;

// Stamps run from 0 to 63 and then repeat. A header left from 64 resolves ago would look current
// again, hence the periodic clear.
constexpr uint32_t kFrameStampCount = 64;
/// The clearing stamp and the end-of-list index.
constexpr uint32_t kEmptyHeader = 0xFFFFFFFF;
/// The depth of a copied image, which the resolve puts behind every fragment.
constexpr float kCopiedImageDepth = -1.0f;

// A refused size or format comes back as null, so callers need to test only the pointer.
GIAutoPtrT<BGTextureTarget> CreateTextureTarget(BGDeviceInterface& device, uint32_t width, uint32_t height,
                                                BGPixelFormat format) {
    auto pair = MakeRef<BGTextureTarget>(&device);
    return pair->Create(width, height, format) ? pair : nullptr;
}

GIAutoPtrT<BGTexture> CreateCopiedImageDepths(BGDeviceInterface& device, uint32_t width, uint32_t height) {
    const uint32_t rowPitch = width * device.BytesPerPixel(BGPixelFormat::R32Float);
    const BGTextureDesc desc({.format = BGPixelFormat::R32Float,
                              .width = width,
                              .height = height,
                              .depth = 1,
                              .rowPitch = rowPitch,
                              .slicePitch = rowPitch * height});
    // Needs one float of system memory per pixel: 1920 x 1080 takes 8,294,400 bytes. Widening to
    // size_t first keeps the element count from wrapping at 32 bits.
    const std::vector<float> depths(size_t{width} * height, kCopiedImageDepth);
    const void* const data[] = {depths.data()};

    GIAutoPtrT<BGTexture> texture;
    device.CreateTexture(&desc, texture, nullptr, nullptr, data);
    return texture;
}

void Fill(BGDeviceInterface& device, BGRWBuffer* buffer, uint32_t word) {
    device.ClearRWBuffer(buffer, {word, word, word, word}, BGClearFlag::IntegerValues);
}

}  // namespace

// The width stored here is also what the lists use as their row width. Both sizes must be above
// zero for the inverses to be finite.
void _ScreenTargets::SetScreenSize(uint32_t width, uint32_t height) {
    screenSize = {static_cast<float>(width), static_cast<float>(height)};
    invScreenSize = {1 / screenSize[0], 1 / screenSize[1]};
}

// The sizes, the dirty box and the clear colour stay. Targets that the manager or another screen's
// record still refers to live on.
void _ScreenTargets::ReleaseTargets() {
    colorTarget = nullptr;
    depthTarget = nullptr;
    zBuffer = nullptr;
    windowTarget = nullptr;
    depthTexture = nullptr;
}

HQLinkedListOITManager::HQLinkedListOITManager(BGDeviceInterface* device, HQContext* context,
                                               HQLinkedListOITRenderer* renderer, BGResourceTable* table)
    : m_device(device), m_context(context), m_table(table), m_renderer(renderer) {}

HQLinkedListOITManager::~HQLinkedListOITManager() = default;

// The device goes last, after everything made from it. Once it is null, no method that reaches the
// device or the context may be called.
void HQLinkedListOITManager::ReleaseAll() {
    m_screens.clear();
    ReleaseFragmentBuffers();
    ReleaseHeaderBuffer();
    m_shared = {};
    m_renderer = nullptr;
    m_context = nullptr;
    m_device = nullptr;
}

// ---- The lists ----

/// A device that draws transparency with the depth test off keeps no lists.
bool HQLinkedListOITManager::UsesLists() const {
    // When this is false, the two Create methods report success without making anything, so the
    // list buffers stay null and the capacity reads 0.
    return !m_device->ReservedQueryFlag();
}

GIAutoPtrT<BGRWBuffer> HQLinkedListOITManager::CreateRWBuffer(uint32_t elementCount, uint32_t wordsPerElement) const {
    const uint32_t stride = wordsPerElement * kWordBytes;
    // Keeps the byte width below from wrapping. With a stride of 12, up to 357,913,941 elements
    // pass (4,294,967,292 bytes) and one more is refused. The word count must not be 0, as the
    // stride is the divisor.
    if (elementCount > std::numeric_limits<uint32_t>::max() / stride)
        return nullptr;

    const BGRWBufferDesc desc(
        {.byteWidth = elementCount * stride, .stride = stride, .flags = BGResourceFlag::Structured});
    GIAutoPtrT<BGRWBuffer> buffer;
    m_device->CreateRWBuffer(&desc, buffer);
    return buffer;
}

// On failure, whichever pieces were made are kept, so FragmentCapacity can be above 0 even though
// this returned false.
bool HQLinkedListOITManager::CreateFragmentBuffers(uint32_t fragmentCount) {
    if (!UsesLists())
        return true;

    // The old ones go first: they can be hundreds of megabytes.
    ReleaseFragmentBuffers();
    m_fragmentBuffer = CreateRWBuffer(fragmentCount, kFragmentWords);
    m_fragmentCounter = CreateRWBuffer(1, kCounterWords);
    // A new buffer's contents are undefined, and the count is read before the first section may have cleared it.
    if (m_fragmentCounter)
        Fill(*m_device, m_fragmentCounter, 0);
    // The CPU reads the count through this copy. Its size has to match the kCounterBytes that
    // ReadFragmentCount copies into it.
    const BGVertexBufferDesc readback({.byteWidth = kCounterBytes,
                                       .stride = kCounterBytes,
                                       .usage = BGUsage::Readback,
                                       .cpuAccess = BGCpuAccess::Read});
    m_device->CreateVertexBuffer(&readback, m_counterReadback);
    return m_fragmentBuffer && m_fragmentCounter && m_counterReadback;
}

bool HQLinkedListOITManager::CreateHeaderBuffer(uint32_t pixelCount) {
    if (!UsesLists())
        return true;

    ReleaseHeaderBuffer();
    m_headerBuffer = CreateRWBuffer(pixelCount, kHeaderWords);
    // The stamp may be anywhere in its cycle when the buffer is replaced, for instance at 17. The
    // flag makes the next OpenSection clear the undefined contents without waiting for 63.
    m_headersOverdue = true;
    return m_headerBuffer != nullptr;
}

void HQLinkedListOITManager::ReleaseFragmentBuffers() {
    m_fragmentBuffer = nullptr;
    m_fragmentCounter = nullptr;
    m_counterReadback = nullptr;
}

// Derived from the buffer itself, so it cannot drift from what was allocated: 1,200,000 bytes at
// 12 per fragment give 100,000.
uint32_t HQLinkedListOITManager::FragmentCapacity() const {
    return m_fragmentBuffer ? m_fragmentBuffer->Desc()->byteWidth / (kFragmentWords * kWordBytes) : 0;
}

// A result of 0 is ambiguous: the lists may be empty, or the copy or the mapping may have failed.
uint32_t HQLinkedListOITManager::ReadFragmentCount() {
    if (!m_fragmentCounter || !m_counterReadback ||
        !m_device->CopyResource(m_counterReadback, 0, m_fragmentCounter, 0, 0, 0, kCounterBytes))
        return 0;

    // The copy has only been queued so far; mapping before the GPU has carried it out could yield
    // an old count.
    m_device->Finish();
    const BGMappedResource mapped = m_device->MapResource(m_counterReadback, 0, BGMapKind::Read);
    if (!mapped)
        return 0;
    uint32_t count = 0;
    std::memcpy(&count, mapped.data, sizeof count);
    m_device->UnmapResource(m_counterReadback, 0);
    return count;
}

void HQLinkedListOITManager::ResetFrameStamp() {
    m_frameStamp = kClearingFrameStamp;
    m_headersOverdue = true;
}

// ---- Screens ----

bool HQLinkedListOITManager::SharedTargets::IsComplete() const {
    return color && depth && zBuffer && depthTexture;
}

// May return an incomplete set, with null for what could not be made; the caller has to check
// IsComplete before adopting it.
HQLinkedListOITManager::SharedTargets HQLinkedListOITManager::CreateSharedTargets(uint32_t width, uint32_t height,
                                                                                  BGPixelFormat colorFormat,
                                                                                  BGPixelFormat zBufferFormat) const {
    SharedTargets shared;
    shared.width = width;
    shared.height = height;
    shared.color = CreateTextureTarget(*m_device, width, height, colorFormat);
    shared.depth = CreateTextureTarget(*m_device, width, height, BGPixelFormat::R32Float);
    const BGZBufferDesc zBufferDesc(width, height, zBufferFormat);
    m_device->CreateZBuffer(&zBufferDesc, shared.zBuffer);
    // A size that the device has just refused is not worth filling system memory for.
    if (shared.depth)
        shared.depthTexture = CreateCopiedImageDepths(*m_device, width, height);
    return shared;
}

bool HQLinkedListOITManager::PrepareScreenTargets(ScreenKey key, uint32_t width, uint32_t height,
                                                  BGPixelFormat colorFormat, BGPixelFormat zBufferFormat) {
    // Works on a copy, so the current targets survive until a complete larger set exists. Each
    // side grows on its own: 1920 x 1080 asked to hold 1080 x 1920 becomes 1920 x 1920. The
    // formats matter only when growing.
    SharedTargets shared = m_shared;
    if (width > shared.width || height > shared.height) {
        shared = CreateSharedTargets(std::max(shared.width, width), std::max(shared.height, height), colorFormat,
                                     zBufferFormat);
    }
    // A refusal fails this screen alone: the others go on with the targets that they fit in.
    if (shared.IsComplete())
        m_shared = shared;

    _ScreenTargets& screen = GetScreenTargets(key);
    // The record takes the set even when it is incomplete, so after a failure some of these can be
    // null. ClearSection checks for that.
    screen.colorTarget = shared.color;
    screen.depthTarget = shared.depth;
    screen.zBuffer = shared.zBuffer;
    screen.depthTexture = shared.depthTexture;
    return shared.IsComplete();
}

void HQLinkedListOITManager::ClearScreenTarget(ScreenKey key) {
    if (BGTarget* target = TargetOf(GetScreenTargets(key).windowTarget)) {
        m_device->SaveTargets();
        m_device->ClearTarget(target, {0, 0, 0, 0});
        m_device->RestoreTargets();
    }
}

void HQLinkedListOITManager::BindScreenTarget(ScreenKey key, BGZBuffer* zBuffer) {
    BGTarget* const targets[] = {TargetOf(GetScreenTargets(key).windowTarget)};
    m_device->SetTargets(targets, zBuffer);
}

void HQLinkedListOITManager::BindScreenTargetsWithOIT(ScreenKey key, BGTarget* thirdTarget, BGTarget* fourthTarget) {
    const _ScreenTargets& screen = GetScreenTargets(key);
    // The third and fourth places are passed even when null, so the array keeps its four entries
    // in every call.
    BGTarget* const targets[] = {TargetOf(screen.colorTarget), TargetOf(screen.depthTarget), thirdTarget, fourthTarget};
    BGRWBuffer* const lists[] = {m_headerBuffer, m_fragmentBuffer, m_fragmentCounter};
    m_device->SetTargets(targets, screen.zBuffer, lists);
}

// ---- Sections ----

void HQLinkedListOITManager::ClearSection(ScreenKey key, bool resetCounter) {
    // Comes before the check for targets, so the counter is reset even for a screen that has none.
    // Appending then starts again at the front of the fragment buffer, and old headers no longer
    // lead to valid lists; their outdated stamp marks them as such.
    if (m_fragmentCounter && resetCounter)
        Fill(*m_device, m_fragmentCounter, 0);

    const _ScreenTargets& screen = GetScreenTargets(key);
    if (!screen.colorTarget || !screen.depthTarget)
        return;
    // The renderer clears by way of the device's bound targets, so the caller's bindings are put
    // back afterwards.
    m_device->SaveTargets();
    m_renderer->ClearScreen(screen.clearColor, screen, *m_table);
    m_device->RestoreTargets();
    if (screen.zBuffer)
        m_device->ClearZBuffer(screen.zBuffer, 1.0f, 0, BGClearFlag::Depth | BGClearFlag::Stencil);
}

void HQLinkedListOITManager::OpenSection(ScreenKey key) {
    if (m_headerBuffer && (m_frameStamp == kClearingFrameStamp || m_headersOverdue)) {
        // The fill value carries stamp 63 and the end-of-list index. During stamp 63 each header
        // therefore reads as current but empty, and during any other stamp as outdated.
        Fill(*m_device, m_headerBuffer, kEmptyHeader);
        m_headersOverdue = false;
    }
    BindScreenTargetsWithOIT(key, nullptr, nullptr);
    PublishListState(key);
}

// Call again whenever the stamp, the fragment buffer or the screen changes while drawing goes on,
// since the values are copied here and not looked up later.
void HQLinkedListOITManager::PublishListState(ScreenKey key) {
    m_context->values.frameStamp = m_frameStamp;
    m_context->values.fragmentBufferSize = FragmentCapacity();
    if (auto* constants = m_table->Get<BGConstantBuffer>("OITConstants"_name))
        constants->Set("gListRowWidth"_name, static_cast<int32_t>(GetScreenTargets(key).screenSize[0]));
}

void HQLinkedListOITManager::ResolveScreen(ScreenKey key, BGTarget* screenTarget, BGZBuffer* zBuffer) {
    // Has to run before the stamp moves on, because the blend constants must carry the stamp under
    // which the section's headers were written.
    DrawBlendPass(key, screenTarget, zBuffer, /*copiedImagesOnly=*/false);
    m_frameStamp = (m_frameStamp + 1) % kFrameStampCount;
    // Going from 62 to 63 sets the flag, and going from 63 to 0 does not. The |= keeps a clear
    // that is still pending from a new header buffer.
    m_headersOverdue |= m_frameStamp == kClearingFrameStamp;
}

// Leaves the stamp alone, so the lists of a section still open stay current.
void HQLinkedListOITManager::RestoreCopiedImages(ScreenKey key, BGTarget* screenTarget, BGZBuffer* zBuffer) {
    DrawBlendPass(key, screenTarget, zBuffer, /*copiedImagesOnly=*/true);
}

void HQLinkedListOITManager::DrawBlendPass(ScreenKey key, BGTarget* screenTarget, BGZBuffer* zBuffer,
                                           bool copiedImagesOnly) {
    const _ScreenTargets& screen = GetScreenTargets(key);
    m_context->PrepareFrame(*m_table);
    UpdateBlendConstants(screen, copiedImagesOnly);
    BindResolveResources(screen);
    HQRenderer::SupplyResource("ScreenTarget"_name, screenTarget, *m_table);
    HQRenderer::SupplyResource("ScreenZBuffer"_name, zBuffer, *m_table);
    m_renderer->BlendScreen(screen, *m_table);

    // The four empty places cover the four targets and three list buffers that
    // BindScreenTargetsWithOIT sets, so none stays bound for writing after the pass.
    constexpr std::array<BGTarget*, 4> kNoTargets{};
    constexpr std::array<BGRWBuffer*, 4> kNoBuffers{};
    m_device->SetTargets(kNoTargets, nullptr, kNoBuffers);
}

void HQLinkedListOITManager::UpdateBlendConstants(const _ScreenTargets& screen, bool copiedImagesOnly) const {
    if (auto* blend = m_table->Get<BGConstantBuffer>("OITBlendConst"_name)) {
        const Rect4f& box = screen.dirtyBox;
        // Ordered by axis, not by corner: a box from (10, 20) to (110, 70) is sent as 10, 110, 20,
        // 70.
        blend->Set("gClipBox"_name, std::array{box.minX, box.maxX, box.minY, box.maxY});
        blend->Set("gLineFadingLevel"_name, m_lineFading.level);
        blend->Set("gFadingFunctionType"_name, m_lineFading.functionType);
        blend->Set("gFadingPower"_name, m_lineFading.power);
        blend->Set("gCopiedImagesOnly"_name, int32_t(copiedImagesOnly));
    }
    if (auto* lists = m_table->Get<BGConstantBuffer>("OITConstants"_name)) {
        // Repeats what PublishListState gave the appending programs, here for the resolve. The row
        // width in the same buffer is not touched and stays as last published.
        lists->Set("gFrameFlag"_name, m_frameStamp);
        lists->Set("gFragmentBufferSize"_name, FragmentCapacity());
    }
    if (auto* sizes = m_table->Get<BGConstantBuffer>("ScreenConstants"_name))
        sizes->Set("gScreenSize"_name, screen.screenSize);
}

// The colour and depth come from the screen's own record, which may still hold older, smaller
// targets than the shared ones, whereas the lists are the manager's.
void HQLinkedListOITManager::BindResolveResources(const _ScreenTargets& screen) const {
    HQRenderer::SupplyResource("OITBackColorTex"_name, TextureOf(screen.colorTarget), *m_table);
    HQRenderer::SupplyResource("OITBackDepthTex"_name, TextureOf(screen.depthTarget), *m_table);
    if (UsesLists()) {
        HQRenderer::SupplyResource("HeaderBuffer"_name, m_headerBuffer, *m_table);
        HQRenderer::SupplyResource("FragmentBuffer"_name, m_fragmentBuffer, *m_table);
        HQRenderer::SupplyResource("FragmentCount"_name, m_fragmentCounter, *m_table);
    }
}

}  // namespace Brivant::Graphics::HQ2D
