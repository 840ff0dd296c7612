#include "device3d/point_cloud.h"

#include <qrn/caches.h>
#include <qrn/object_model.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <span>
#include <utility>
#include <vector>

#include "base/draw_thread_queue.h"

namespace Brivant::Graphics {
namespace {

using Devices::PointMatrix;

/// The light that lit point clouds are shaded by: from the viewer.
constexpr Devices::Vector3 kPointCloudLightVector = {0, 0, 1};
/// What the module is told to scale the lighting by.
constexpr float kPointCloudLightingFactor = 4.0f;
/// Option flags 0 to 6 become the effect's options 2 to 128, and the module's request without its first flag adds
/// 256.
constexpr uint32_t kOptionFlagsToEffect = 0x7F;
constexpr uint32_t kWithoutFirstRequestFlag = 256;
constexpr uint32_t kOptionFlag7 = 1u << 7;
constexpr int32_t kSingleColorMode = 2;
constexpr int32_t kGradientMode = 6;
constexpr int32_t kLastColorMode = 7;
constexpr float kByteScale = 1.0f / 255;
/// The gradient and region textures hold RGBA bytes.
constexpr uint32_t kTexelBytes = 4;
/// Gradients of up to this many colours, as hosts hand them, are filled on the stack: a cloud is drawn every frame.
constexpr size_t kStackGradientTexels = 256;

/// The gradient of these colour modes is sampled texel by texel; the others blend between neighbours.
bool TakesNearestGradientTexel(int32_t colorMode) {
    return colorMode == 4 || colorMode == 7;
}

uint8_t ChannelByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

/// Makes `instance` show `texels` (width x height RGBA bytes), sampled by `filter`: into its texture when that is as
/// wide and at least as high, else into a new one from the engine's cache. A wider one will not do: its row is
/// sampled across its whole width, where the texels beyond `width` are another cloud's. Empties the instance when
/// the engine refuses, for the same reason.
void FillTexture(Devices::AVirtualDevice& device, Ref<Devices::TextureInstance>& instance, uint32_t width,
                 uint32_t height, std::span<const uint8_t> texels, Devices::EFilter filter) {
    const Devices::ASimpleTexture* current = instance ? instance->TheTexture().Get() : nullptr;
    if (current && current->Width() == width && current->Height() >= height) {
        const Devices::TexelBox region{0, 0, width, height};
        instance->TheTexture()->Write(0, 0, &region, texels.data(), width * kTexelBytes, texels.size());
        if (const Devices::ASamplerState* sampler = instance->SamplerState().Get();
            !sampler || sampler->filter != filter)
            instance->SamplerState(device.Caches().SamplerStates().Acquire(filter, Devices::EAddressMode::Clamp));
        instance->SetChanged();
        return;
    }
    instance = nullptr;
    Devices::TextureAttributes attributes;
    attributes.width = width;
    attributes.height = height;
    attributes.format = Devices::EFormat::R8G8B8A8;
    attributes.usage = Devices::EUsage::Dynamic;
    const Ref<Devices::ASimpleTexture> texture = device.Caches().Textures().Acquire(attributes, texels.data());
    if (!texture)
        return;
    instance = QRN::Objects::MakeRef<Devices::TextureInstance>(texture);
    instance->SamplerState(device.Caches().SamplerStates().Acquire(filter, Devices::EAddressMode::Clamp));
}

/// Row vectors: `first` applied before `second`.
PointMatrix Multiply(const PointMatrix& first, const PointMatrix& second) {
    PointMatrix product{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int k = 0; k < 4; ++k)
                product[row * 4 + column] += first[row * 4 + k] * second[k * 4 + column];
        }
    }
    return product;
}

/// The inverse transposed, which carries normals; the identity for a matrix without an inverse.
PointMatrix NormalMatrixOf(const PointMatrix& world) {
    QRN::Objects::ADevMatrix matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m[i / 4][i % 4] = static_cast<float>(world[i]);
    if (!matrix.Invert())
        return Devices::kIdentityPointMatrix;
    matrix.Transpose();
    PointMatrix normal;
    for (int i = 0; i < 16; ++i)
        normal[i] = matrix.m[i / 4][i % 4];
    return normal;
}

/// One draw of the module, with the references and copies it needs.
struct PointCloudDrawTask {
    Ref<Devices::APointCloudRenderer> renderer;
    Ref<VX_PointCloudAttributes> attributes;
    Ref<Devices::ADrawContext> context;
    Ref<QRN::Objects::SharedMatrix> world;
    /// The driver's render item, which places the points by the world matrix for the draw's length.
    Ref<Devices::RenderItem> item;
    bool textured = false;
    Ref<Devices::GraphicScheme> lights;
    std::array<uint64_t, 2> scans{};
    int32_t level = 0;
    double budget = 0;
    uint32_t mode = 0;
    uint32_t flags = 0;
    /// The container is given back after the draw, so that the renderer keeps no container of the draw thread's.
    bool detach = false;

    void operator()() const {
        renderer->SetAttributes(attributes.Get());
        renderer->ActivateDrawContext(*context);
        // The points are placed by the driver's world matrix, in place of whatever item the context holds.
        const Ref<Devices::RenderItem> saved = context->ActiveItem();
        item->WorldMatrix(world);
        context->ActiveItem(item);
        context->textureMode = textured;
        context->GlobalGraphicScheme(lights);
        context->ExtraColorAndAlpha({1, 1, 1, 1});
        Devices::PointCloud::Draw(scans, *context, *attributes, *renderer, level, budget, mode,
                                  flags >> PointCloudFlag::kValueShift, mode == 2,
                                  (flags & PointCloudFlag::kModuleFlag) != 0);
        context->ActiveItem(saved);
        // The item lets go of the matrix, so that the driver may refill it in place for its next primitive.
        item->WorldMatrix(nullptr);
        if (detach)
            renderer->SetAttributes(nullptr);
    }
};

}  // namespace

int32_t PointCloudDegradationLevel(double framesPerSecond) {
    if (framesPerSecond < 2.5)
        return 2;
    if (framesPerSecond < 5)
        return 1;
    if (framesPerSecond <= 15)
        return 5;
    return framesPerSecond <= 30 ? 3 : 4;
}

double PointCloudTimeBudget(double framesPerSecond) {
    // Without a rate there is no frame time to scale by.
    if (!(framesPerSecond > 0))
        return 1000;
    const double frameSeconds = 1 / framesPerSecond;
    return frameSeconds > 0.125 ? 4000 * frameSeconds + 500 : 1000;
}

void VX_PointCloudAttributes::Set(const ZT_Point_Cloud_Settings& settings, const ZT_Rendition& rendition,
                                  const QRN::Objects::ADevMatrix& world, Ref<Devices::ADrawContext> context,
                                  float backingScale) {
    m_settings = &settings;
    m_backingScale = backingScale;
    m_rendition = &rendition;
    m_world = world;
    m_context = std::move(context);
    // The host's modelling matrix, which the world matrix carries only in single precision; an empty one is the
    // identity.
    const ZT_Matrix_Elements<double> modelling = rendition.modelling_matrix().elements();
    PointMatrix model;
    for (int i = 0; i < 16; ++i)
        model[i] = modelling[i / 4][i % 4];
    UpdateModelTransform(model);
    // The module makes a container's instance once and keeps it. The one container of the draws made without the draw
    // thread serves every cloud, so an instance made for another cloud's colour mode, options or shader is made again
    // for these settings before the module draws by it.
    Devices::AVirtualDevice* device = m_context ? m_context->VirtualDevice().Get() : nullptr;
    if (Instance() && device && EffectChoiceOf(settings) != EffectChoice{EffectType(), EffectOptions(), Shader()})
        CreateEffectInstance(*device);
}

VX_PointCloudAttributes::EffectChoice VX_PointCloudAttributes::EffectChoiceOf(const ZT_Point_Cloud_Settings& settings) {
    // The module asks for its effect without request flags: the first one clear adds an option, the second one clear
    // draws the gradient mode as the first.
    const uint32_t options = (settings.option_flags & kOptionFlagsToEffect) << 1 | kWithoutFirstRequestFlag;
    int32_t type = settings.color_mode >= 1 && settings.color_mode <= kLastColorMode ? settings.color_mode : 0;
    if (type == kGradientMode)
        type = 1;
    return {type, options, settings.shader};
}

Ref<Devices::EffectInstance> VX_PointCloudAttributes::CreateEffectInstance(Devices::AVirtualDevice& device) {
    if (!m_settings)
        return nullptr;
    const EffectChoice choice = EffectChoiceOf(*m_settings);
    return DoCreateEffectInstance(device, choice.type, choice.options, choice.shader);
}

void VX_PointCloudAttributes::UpdateWorldMatrix(const Vrhm::Scan::ScanTransform& scan) {
    if (!m_settings)
        return;
    PointMatrix scanMatrix = Devices::kIdentityPointMatrix;
    scan.toColumnMajor(scanMatrix);
    // The settings' transform takes the scan's space to the model's, after the scan's own transform.
    ZT_Matrix transform = m_settings->transform;
    transform.allocate(ZT_Precision::Single);
    const ZT_Matrix_Elements<double> elements = transform.elements();
    PointMatrix settings;
    for (int i = 0; i < 16; ++i)
        settings[i] = elements[i / 4][i % 4];
    const PointMatrix world = Multiply(scanMatrix, settings);
    UpdateOriginalWorldMatrix(world, NormalMatrixOf(world), m_settings->transform_flag);
}

void VX_PointCloudAttributes::UpdateEffectParameters() {
    if (!m_settings)
        return;
    const ZT_Point_Cloud_Settings& settings = *m_settings;
    // A dot is as large on a window of more device pixels as on any other, as line weights are.
    UpdatePointSize(settings.point_size[0] * m_backingScale, settings.point_size[1] * m_backingScale,
                    settings.point_size[2] * m_backingScale);
    if ((settings.option_flags & ZT_Point_Cloud_Option::Lighting) != 0) {
        // The world matrix's translation through its rotation rows.
        const auto& m = m_world.m;
        const Devices::Vector3 eye = {m[0][0] * m[3][0] + m[0][1] * m[3][1] + m[0][2] * m[3][2],
                                      m[1][0] * m[3][0] + m[1][1] * m[3][1] + m[1][2] * m[3][2],
                                      m[2][0] * m[3][0] + m[2][1] * m[3][1] + m[2][2] * m[3][2]};
        UpdateLighting(kPointCloudLightingFactor, kPointCloudLightVector, settings.lighting_mode == 1,
                       (settings.option_flags & kOptionFlag7) != 0, eye);
    }
    UpdateTransAlphaValue(settings.transparency);
    if (settings.color_mode == kSingleColorMode) {
        const ZT_RGB32 color = settings.color;
        UpdatePointColor({color.r * kByteScale, color.g * kByteScale, color.b * kByteScale, color.a * kByteScale});
    }
    if (settings.color_mode < 1 || settings.color_mode > 3)
        UpdatePointCloudGradientTexture();
    UpdatePointCloudRegionTexture();
}

void VX_PointCloudAttributes::UpdatePointCloudGradientTexture() {
    Devices::AVirtualDevice* device = m_context ? m_context->VirtualDevice().Get() : nullptr;
    if (!device || !m_settings || m_settings->gradient.empty()) {
        // A cloud without a gradient is drawn by none, not by the one an earlier cloud left in this container.
        UpdateGradientTexture(nullptr);
        return;
    }
    const std::vector<ZT_RGBA>& gradient = m_settings->gradient;
    // A gradient wider than the device's textures keeps its ends and takes the nearest colours between them.
    const size_t width = std::min<size_t>(gradient.size(), std::max(device->Caps().MaxTextureWidth(), 1u));
    std::array<uint8_t, kStackGradientTexels * kTexelBytes> stackTexels;
    std::vector<uint8_t> heapTexels;
    std::span<uint8_t> texels(stackTexels);
    if (width > kStackGradientTexels) {
        heapTexels.resize(width * kTexelBytes);
        texels = heapTexels;
    }
    texels = texels.first(width * kTexelBytes);
    for (size_t index = 0; index < width; ++index) {
        const size_t source = width == gradient.size() || width == 1
                                  ? index
                                  : (index * (gradient.size() - 1) + (width - 1) / 2) / (width - 1);
        const ZT_RGBA& color = gradient[source];
        const std::span<uint8_t> texel = texels.subspan(index * kTexelBytes, kTexelBytes);
        texel[0] = ChannelByte(color.r);
        texel[1] = ChannelByte(color.g);
        texel[2] = ChannelByte(color.b);
        texel[3] = ChannelByte(color.a);
    }
    const Devices::EFilter filter =
        TakesNearestGradientTexel(m_settings->color_mode) ? Devices::EFilter::Point : Devices::EFilter::Trilinear;
    FillTexture(*device, m_gradient, static_cast<uint32_t>(width), 1, texels, filter);
    UpdateGradientTexture(m_gradient.Get());
}

void VX_PointCloudAttributes::UpdatePointCloudRegionTexture() {
    Devices::AVirtualDevice* device = m_context ? m_context->VirtualDevice().Get() : nullptr;
    if (!device || !m_settings)
        return;
    const size_t count = std::max<size_t>(m_settings->regions.size(), 1);
    const auto rows = static_cast<uint32_t>((count + kRegionColumns - 1) / kRegionColumns);
    // One row, as nearly every cloud has, is filled on the stack: a cloud is drawn every frame.
    std::array<uint8_t, size_t{kRegionColumns} * kTexelBytes> row{};
    std::vector<uint8_t> rowsOfTexels;
    std::span<uint8_t> texels(row);
    if (rows > 1) {
        rowsOfTexels.assign(size_t{kRegionColumns} * rows * kTexelBytes, 0);
        texels = rowsOfTexels;
    }
    for (size_t index = 0; index < m_settings->regions.size(); ++index) {
        uint8_t* texel = &texels[index * kTexelBytes];
        texel[0] = (m_settings->regions[index].value & 1) != 0 ? 255 : 0;
        texel[3] = 255;
    }
    FillTexture(*device, m_region, kRegionColumns, rows, texels, Devices::EFilter::Point);
    UpdateRegionTexture(m_region.Get(), kRegionColumns, 1.0f, 0.5f);
}

bool VX_PointCloudAttributes::LookupRegionFlag(const std::wstring& name) {
    if (!m_settings)
        return true;
    for (const ZT_Point_Cloud_Region& region : m_settings->regions) {
        const std::wstring_view regionName(region.name.data(), wcsnlen(region.name.data(), region.name.size()));
        if (regionName == name)
            return (region.value & 1) != 0;
    }
    return (m_settings->default_region.value & 1) != 0;
}

FixedBlockPool& VX_Pooled_PointCloudAttributes::Pool() {
    // Never destroyed: the draw thread may drop its last container after the process has begun to exit.
    static FixedBlockPool* const pool =
        new FixedBlockPool(sizeof(VX_Pooled_PointCloudAttributes), &QRN::Objects::ObjModel::ReleaseCount);
    return *pool;
}

void* VX_Pooled_PointCloudAttributes::operator new(size_t size) {
    static_assert(alignof(VX_Pooled_PointCloudAttributes) <= 8);
    return size == sizeof(VX_Pooled_PointCloudAttributes) ? Pool().Allocate() : ::operator new(size);
}

void VX_Pooled_PointCloudAttributes::operator delete(void* block) {
    FixedBlockPool::Free(block);
}

void VX_Driver::PointCloudStateDeleter::operator()(VX_PointCloudState* state) const {
    delete state;
}

bool VX_Driver::DrawPointCloud(const ZT_Point_Cloud& cloud, const ZT_Rendition& rendition, uint32_t flags) {
    if (!cloud)
        return false;
    // Seen, not cast, as a render buffer's points are: the module draws the points' colours, which a light's depth
    // map would take for depths, and the pass that shadows the picture with the map would blend them over themselves
    // a second time.
    if (IsDrawingShadowMap())
        return true;
    if (rendition.cutting_planes().count() > kMaxPointCloudPlanes)
        return false;
    // A cloud blends over what the host drew before it, strips still batched among it, wherever its points' colours
    // are translucent: by its settings' transparency, or by the alpha of its colour, its gradient or the scan's own
    // points, which the module reads where the driver does not see them. So every cloud counts translucent.
    m_consolidation.Flush();
    Apply3DState(rendition, /*dropTexture=*/true);
    // The module is handed the first light pass alone, and shades each point by every light of it at once: a pass of
    // one light, as lighting at every pixel takes for a surface, would leave the cloud the first light alone.
    UpdateLights(rendition, kLightsPerPass);
    return RenderPointCloud(cloud, rendition, flags);
}

bool VX_Driver::RenderPointCloud(const ZT_Point_Cloud& cloud, const ZT_Rendition& rendition, uint32_t flags) {
    const uint32_t mode = flags & PointCloudFlag::kModeMask;
    const double framesPerSecond = m_stats.timer.SmoothedRate();
    Devices::AVirtualDevice* engine = EngineDevice();
    const Ref<Devices::ADrawContext> context = m_drawContext.DrawThreadContext();
    if (!engine || !context)
        return false;

    if (!m_pointClouds)
        m_pointClouds.reset(new VX_PointCloudState);
    VX_PointCloudState& state = *m_pointClouds;
    if (!state.renderer) {
        const DeviceKind kind = Record().Kind();
        const bool native =
            kind == DeviceKind::Direct3D10 || kind == DeviceKind::Direct3D11 || kind == DeviceKind::Direct3D12;
        state.renderer = native ? Devices::PointCloudNativeRenderer::Create(*engine, kPointCloudBudget)
                                : Devices::PointCloudDecodedRenderer::Create(kPointCloudBudget);
    }
    // Without the module nothing here can draw the cloud.
    if (!state.renderer)
        return false;

    DrawThreadQueue& queue = GetDrawThreadQueue();
    const bool threaded = queue.IsRunning();
    Ref<VX_PointCloudAttributes> attributes;
    if (threaded) {
        attributes = QRN::Objects::MakeRef<VX_Pooled_PointCloudAttributes>(cloud);
        attributes->AdoptTextures(state.textures);
    } else {
        if (!state.attributes)
            state.attributes = QRN::Objects::MakeRef<VX_PointCloudAttributes>();
        attributes = state.attributes;
    }
    attributes->Set(cloud->settings, rendition, WorldTransform(), context, Window().scale);

    // The record's states, drawn without culling.
    RenderStateBlock& states = Record().renderState;
    const Ref<Devices::ARasterizerState> rasterizer = states.AcquireRasterizerState();
    const Ref<Devices::ADepthStencilState> depthStencil = states.AcquireDepthStencilState();
    const Ref<Devices::ABlendState> blend = states.AcquireBlendState();
    const Ref<Devices::ARasterizerState> fillNoCull =
        engine->Caches().RenderStates().NamedRasterizerState(QRN::Objects::Intern(Devices::kFillNoCull));
    GetDeviceState().Post([rasterizer, depthStencil, blend, fillNoCull](Devices::AVirtualDevice& device) {
        device.SetRasterizerState(rasterizer);
        device.SetDepthStencilState(depthStencil);
        device.SetBlendState(blend);
        device.SetRasterizerState(fillNoCull);
    });

    // One item serves every draw: a draw holds it only until it is over, and a draw that is still queued keeps its own.
    if (!state.item || state.item->RefCount() != 1)
        state.item = QRN::Objects::MakeRef<Devices::RenderItem>();
    const PointCloudDrawTask task{.renderer = state.renderer,
                                  .attributes = attributes,
                                  .context = context,
                                  .world = m_worldMatrix,
                                  .item = state.item,
                                  .textured = false,
                                  .lights = rendition.light_list().lights().empty() ? nullptr : m_lightPasses.Current(),
                                  .scans = cloud->scans,
                                  .level = mode == 1 ? PointCloudDegradationLevel(framesPerSecond) : 0,
                                  .budget = PointCloudTimeBudget(framesPerSecond),
                                  .mode = mode,
                                  .flags = flags,
                                  .detach = threaded};
    PostFrameWork(task);
    // The host's settings, rendition and cloud are only borrowed: the draw is over before they may change.
    if (threaded) {
        queue.FlushDrawThread();
        state.textures = attributes->TexturesInUse();
    }
    return true;
}

const Devices::APointCloudRenderer* VX_Driver::PointCloudRenderer() const {
    return m_pointClouds ? m_pointClouds->renderer.Get() : nullptr;
}

}  // namespace Brivant::Graphics
