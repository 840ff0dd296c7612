/*
 * Builders queue primitives in the renderer set, and nothing reaches the target until Flush draws
 * and empties that queue. Since the queue is drawn with whatever state is current at that moment,
 * each method that changes the mode, scissor, clip region, mapping or glow width flushes first, so
 * earlier primitives keep the state they were built under. Clear and Read flush as well: one so
 * that old primitives don't leak into the new picture, the other so that the copied pixels include
 * them.
 */
#include "support/hq2d_scene.h"

#include <numeric>
#include <stdexcept>

#include "base/module_instance.h"
#include "engine/d3d12/device.h"
#include "engine/device_factory.h"
#include "engine/effect_generator.h"
#include "hq2d/line_type_manager.h"
#include "hq2d/renderer.h"
#include "hq2d/submit.h"

namespace Brivant::Graphics::Testing {

using namespace Engine;
using namespace HQ2D;

namespace {

// 2^-24 is the spacing of floats from 0.5 up to 1, so subtracting it from a depth there is exact
// and gives the very next float.
constexpr float kDepthStep = 0x1p-24f;
// Four steps in front of the depth of 1 that Clear writes, so the first primitive is already
// nearer than the empty buffer.
constexpr float kFirstDepth = 1 - 4 * kDepthStep;
constexpr size_t kKindsNoted = 4096;

void Require(bool condition, const char* failure) {
    if (!condition)
        throw std::runtime_error(failure);
}

// Lets StageWholeTarget stage a null texture where the renderer set has no manager for a pattern.
BGTexture* TextureOf(const LineTypeManager* patterns) {
    return patterns ? patterns->Texture() : nullptr;
}

}  // namespace

// A failed Require throws before the streams are mapped, so the destructor, which doesn't run
// then, has nothing left to unmap.
HQScene::HQScene(Api api, int width, int height, HQLevel level)
    : m_width(width), m_height(height), m_device(SelectDevice(nullptr, api.kind)) {
    Require(m_device, "no device");
    const BGTargetDesc targetDesc({.width = uint32_t(width), .height = uint32_t(height)});
    const BGZBufferDesc zBufferDesc(width, height);
    Require(m_device->CreateTarget(&targetDesc, m_target), "no target");
    Require(m_device->CreateZBuffer(&zBufferDesc, m_zBuffer), "no z-buffer");

    // The test program's own copy of the module's code finds its resources in the real module.
    SetModuleInstance(m_module.Handle());
    m_context = MakeRef<HQContext>(m_device);
    m_renderers = std::make_unique<HQRendererSet>(level, *m_device, *m_context,
                                                  std::make_unique<VX_EffectGenerator>(m_device, m_module.Handle()));
    m_renderers->MapStreams();
    announced.reserve(kKindsNoted);

    StageWholeTarget();
    SetMode({});
    // Clear resets depth alone, so the stencil needs its starting 0 here.
    m_device->ClearZBuffer(m_zBuffer, 1, 0, BGClearFlag::Stencil);
    Clear();
}

HQScene::~HQScene() {
    m_renderers->UnmapStreams();
}

void HQScene::StageWholeTarget() {
    const Rect4f whole = PixelBox{0, 0, m_width, m_height}.ToRect4f();
    HQContext::TrackedValues& tracked = m_context->tracked;
    tracked.screenTarget.Set(m_target->Backend());
    tracked.screenZBuffer.Set(m_zBuffer->Backend());
    tracked.viewport.Set(whole);
    tracked.scissorRect.Set(whole);
    tracked.linePatternTexture.Set(TextureOf(m_renderers->LineTypes()));
    tracked.hatchPatternTexture.Set(TextureOf(m_renderers->HatchLineTypes()));
    tracked.retainedHatchPatternTexture.Set(TextureOf(m_renderers->RetainedHatchLineTypes()));
    m_context->values.screenSize = {whole.Width(), whole.Height()};
    m_context->values.inverseScreenSize = {1 / whole.Width(), 1 / whole.Height()};
    m_context->CommitChanges();
}

void HQScene::SwitchPrimitiveKind(HQPrimitiveKind kind) {
    // The constructor reserved this many and clear() keeps the capacity, so push_back never
    // reallocates.
    if (announced.size() < kKindsNoted)
        announced.push_back(kind);
}

float HQScene::NextDepth() {
    // Returns the current depth and stores the next: after a Clear, 1 - 4 x 2^-24, then 1 - 5 x
    // 2^-24.
    return std::exchange(m_depth, m_depth - kDepthStep);
}

void HQScene::Clear(uint32_t color) {
    Flush();
    m_device->ClearTarget(m_target, {Host::Red(color) / 255.0f, Host::Green(color) / 255.0f, Host::Blue(color) / 255.0f,
                                     Host::Alpha(color) / 255.0f});
    m_device->ClearZBuffer(m_zBuffer, 1, 0, BGClearFlag::Depth);
    m_depth = kFirstDepth;
    announced.clear();
}

void HQScene::SetMode(RenderMode mode) {
    Flush();
    renderMode = mode;
    antiAliasing = mode.IsAntiAliased();
    for (HQRenderer* renderer : m_renderers->List())
        renderer->SetMode(mode);
    m_context->tracked.perPixelTransparency.Set(mode.HasPerPixelTransparency());
    m_context->tracked.renderMode.Set(mode);
    m_context->CommitChanges();
}

void HQScene::SetScissor(PixelBox box) {
    Flush();
    m_context->tracked.scissorRect.Set(box.ToRect4f());
    m_context->CommitChanges();
}

void HQScene::SetClipRegion(std::span<const ZT_Point> corners) {
    Flush();
    m_device->ClearZBuffer(m_zBuffer, 1, 1, BGClearFlag::Stencil);
    // Corners left over after the last full triangle are ignored: seven give two triangles. With
    // none, the stencil stays 1 throughout. Adding to `i` rather than subtracting from size()
    // keeps the unsigned test right for an empty span.
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        HQSubmitStencilTriangle(*m_renderers, corners[i], corners[i + 1], corners[i + 2]);
    m_context->PrepareFrame(Table());
    m_renderers->DrawStencilMask(m_renderers->StencilTarget());
}

// The matrix suits coordinates measured from logicalCenter. With logical x 0 to 1000 on device 0
// to 32 of a 64-pixel target, the scale is 2 x 32 / 1000 / 64 = 0.001 and the offset 32 / 64 - 1 =
// -0.5; logical 1000 lies 500 from the centre and lands on 0, the target's middle. Extents are
// taken in double so that a wide integer range can't overflow, and neither may be zero.
void HQScene::MapLogical(RMLogicalRect logical, RMLogicalRect device) {
    Flush();
    const double scaleX = 2.0 * (device.maxX - device.minX) / (double(logical.maxX) - logical.minX) / m_width;
    const double scaleY = 2.0 * (device.maxY - device.minY) / (double(logical.maxY) - logical.minY) / m_height;
    std::array<float, 16>& matrix = m_context->values.logicalMatrix;
    matrix[0] = float(scaleX);
    matrix[3] = float(double(device.minX + device.maxX) / m_width - 1);
    matrix[5] = float(scaleY);
    matrix[7] = float(double(device.minY + device.maxY) / m_height - 1);
    m_context->values.logicalCenter = {std::midpoint(logical.minX, logical.maxX),
                                       std::midpoint(logical.minY, logical.maxY)};
}

void HQScene::SetGlowWidth(float pixels) {
    Flush();
    m_context->values.glowWidth = pixels;
}

void HQScene::WaitForPipelineCompiles() const {
    if (const auto* dx12 = dynamic_cast<const Engine::BGDeviceImpl_D3D12*>(&Device()))
        dx12->Pipelines().WaitForCompiles();
}

void HQScene::Flush() {
    if (!m_renderers->Pending().Any())
        return;
    const bool twoPhases = m_renderers->Level() == HQLevel::Basic || m_renderers->Level() == HQLevel::Medium;
    m_context->PrepareFrame(Table());
    m_renderers->DrawPending(kAllRenderers, twoPhases ? HQSubmitOrder::OpaqueFirst : HQSubmitOrder::ByFamily);
    // Without this, Pending() would still report work and the next Flush would draw the same
    // primitives again.
    m_renderers->ClearPending(kAllRenderers);
}

Picture HQScene::Read() {
    return Read(*m_target);
}

Picture HQScene::Read(BGDeviceResource& source) {
    Flush();
    const BGTextureDesc desc({.width = uint32_t(m_width),
                              .height = uint32_t(m_height),
                              .depth = 1,
                              .usage = BGUsage::Readback,
                              .cpuAccess = BGCpuAccess::Read});
    GIAutoPtrT<BGTexture> copy;
    Require(m_device->CreateTexture(&desc, copy), "no read-back texture");
    Require(m_device->CopyTexture(copy, kWholeResource, &source, kWholeResource), "the target cannot be copied");
    // The copy is only recorded until it is submitted and the device has finished; mapping earlier
    // could read unwritten pixels.
    m_device->FlushCommands(true);
    m_device->Finish();

    const BGMappedResource mapped = m_device->MapResource(copy, 0, BGMapKind::Read);
    Require(bool(mapped), "the read-back texture cannot be mapped");
    // Rows may be padded, hence the pitch, and the mapped pointer holds only until UnmapResource.
    Picture picture = Picture::FromRgba(mapped.data, m_width, m_height, mapped.rowPitch);
    m_device->UnmapResource(copy, 0);
    return picture;
}

}  // namespace Brivant::Graphics::Testing
