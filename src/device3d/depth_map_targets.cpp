#include "device3d/depth_map_targets.h"

#include <qrn/caches.h>
#include <qrn/virtual_device.h>
#include <zarvo/shadow_map.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <format>
#include <mutex>
#include <string>

#include "device3d/driver_3d.h"
#include "device3d/overlay_font.h"
#include "device3d/view_bridge.h"

namespace Brivant::Graphics {
namespace {

using Devices::EFormat;

/// Without a limit, a point or spot light reaches this far.
constexpr float kUnlimited = 1e19f;

const ZT_Shadow_Map* ShadowMapOf(const void* option) {
    return static_cast<const ZT_Shadow_Map*>(option);
}

}  // namespace

// The cache

DepthMapCache::DepthMapCache(VX_Global& global, const ZT_Image_Data& image, Ref<Devices::ATarget> depthMap,
                             Ref<Devices::ATarget> depthBuffer, Devices::AVirtualDevice* device)
    : ZT_Cached_Data(&VX_Global::kCachedDataTag),
      m_global(global),
      m_image(&image),
      m_depthMap(std::move(depthMap)),
      m_depthBuffer(std::move(depthBuffer)),
      m_device(device) {
    const std::lock_guard lock(m_global.caches.mutex);
    m_global.caches.images.insert(const_cast<ZT_Image_Data*>(m_image));
}

DepthMapCache::~DepthMapCache() {
    {
        const std::lock_guard lock(m_global.caches.mutex);
        m_global.caches.images.erase(const_cast<ZT_Image_Data*>(m_image));
    }
    std::erase_if(m_global.depthMaps.maps,
                  [this](const DepthMapLists::Map& map) { return map.target == m_depthMap.Get(); });
    m_texture = nullptr;
    VX_Driver::ReleaseTarget(std::move(m_depthMap));
}

DepthMapCache* DepthMapCache::Of(ZT_Cached_Data* data) {
    if (!data || data->type_tag() != &VX_Global::kCachedDataTag)
        return nullptr;
    return dynamic_cast<DepthMapCache*>(data);
}

const Ref<Devices::TextureInstance>& DepthMapCache::Texture(const Ref<Devices::ASamplerState>& sampler) {
    if (!m_texture && m_depthMap) {
        m_texture = QRN::Objects::MakeRef<Devices::TextureInstance>(m_depthMap);
        m_texture->SamplerState(sampler);
    }
    return m_texture;
}

// The driver's side

namespace {

/// The light class that a map's depths are drawn for: a map without a light is drawn as for a distant one.
ZT_Light_Class LightClassOf(const ZT_Shadow_Map& map) {
    return map->light ? map->light->light_class : ZT_Light_Class::Distant;
}

}  // namespace

const ZT_Shadow_Map* VX_Driver::ShadowMapTarget() const {
    return ShadowMapOf(m_shadowMapTarget);
}

bool VX_Driver::RenderDepthMap() {
    const ZT_Shadow_Map* map = ShadowMapTarget();
    VX_DeviceRecord& record = Record();
    if (!map || !*map || !(*map)->image || !record.engine)
        return false;
    const ZT_Shared_Image image = (*map)->image;
    const auto width = static_cast<uint32_t>(image->width());
    const auto height = static_cast<uint32_t>(image->height());
    Devices::AVirtualDevice& device = *record.engine.Get();

    Ref<Devices::ATarget> depthMap =
        device.Caches().Targets().AcquireTarget({width, height, record.Capabilities().shadowMapFormat, 1});
    if (!depthMap)
        return false;

    DepthMapLists& lists = Global().depthMaps;
    Ref<Devices::ATarget> depthBuffer;
    for (const DepthMapLists::DepthBuffer& buffer : lists.depthBuffers)
        if (buffer.device == &device && buffer.width == width && buffer.height == height && buffer.target)
            depthBuffer = buffer.target;
    if (!depthBuffer) {
        depthBuffer = device.Caches().Targets().AcquireTarget({width, height, EFormat::D24S8, 1});
        if (!depthBuffer) {
            ReleaseTarget(std::move(depthMap));
            return false;
        }
        lists.depthBuffers.push_back({depthBuffer, &device, width, height});
    }

    lists.maps.push_back({.target = depthMap.Get(), .producer = m_shadowMapTarget, .lightClass = LightClassOf(*map)});
    image->set_cached_data(
        std::make_unique<DepthMapCache>(Global(), *image, std::move(depthMap), std::move(depthBuffer), &device));
    // The host's object is a shared value: this driver's map becomes a copy of its own.
    const_cast<ZT_Shadow_Map*>(map)->Detach().image = image;
    return true;
}

void VX_Driver::UpdateDepthMap() {
    VX_Material* material = Material(MaterialKind::kShadowMapDepth);
    if (!material)
        return;
    material->Prepare();
    SharedBatch(*material, BatchType::Triangles);
    // The map is drawn untextured: what samples the current texture draws first.
    if (m_currentTexture)
        SetTextureTransform(nullptr);

    // A pass whose map has no targets draws into none, rather than its light's depths over what was bound before it.
    const auto drawIntoNothing = [this] {
        flush(true);
        Record().currentTarget = nullptr;
        Record().engine.PostTargetSetup({}, nullptr);
    };
    const ZT_Shadow_Map* map = ShadowMapTarget();
    if (!map || !*map || !(*map)->image)
        return drawIntoNothing();
    const ZT_Shared_Image image = (*map)->image;
    DepthMapCache* cache = DepthMapCache::Of(image->cached_data());
    if (!cache || !cache->HasTargets()) {
        image->invalidate_cached_data();
        if (!RenderDepthMap())
            return drawIntoNothing();
        cache = DepthMapCache::Of(image->cached_data());
        if (!cache || !cache->HasTargets())
            return drawIntoNothing();
    }
    DrawToTarget({&cache->DepthMap(), 1}, cache->DepthBuffer(), /*keepContents=*/false);
    // The overlay's picture of the map is of its last depths, and of the light they were drawn for: the host may have
    // given the map's image another light since it was made.
    for (DepthMapLists::Map& record : Global().depthMaps.maps)
        if (record.target == cache->DepthMap().Get()) {
            record.display.clear();
            record.lightClass = LightClassOf(*map);
        }
}

bool VX_Driver::ShadowMapIsPerspective() const {
    const ZT_Shadow_Map* map = ShadowMapTarget();
    // A map without a camera is seen through a default one, which is a perspective camera.
    return !map || !*map || !(*map)->camera || (*map)->camera.is_perspective();
}

bool VX_Driver::ShadowMaps(ShadowMapFacts& facts) const {
    const VX_ShadowMapSet* set = m_shadowMapSet;
    if (!set || set->index == VX_ShadowMapSet::kIdle)
        return false;
    DepthMapLists& lists = Global().depthMaps;
    if (!lists.sampler && Record().engine) {
        const Ref<Devices::ASamplerState> sampler =
            Record().engine->Caches().SamplerStates().Acquire(Devices::EFilter::Point, Devices::EAddressMode::Border);
        sampler->borderColor = {1, 1, 1, 1};
        lists.sampler = sampler;
    }

    facts.maps.clear();
    // A map without depths of this driver ends the set: the maps before it still shade.
    for (const ZT_Shadow_Map& map : set->maps) {
        DepthMapCache* cache = map && map->image ? DepthMapCache::Of(map->image->cached_data()) : nullptr;
        if (!cache || !cache->HasTargets())
            break;
        ShadowMapInput& input = facts.maps.emplace_back();
        const ZT_Image_Data& image = *map->image;
        input.width = static_cast<uint32_t>(image.width());
        input.height = static_cast<uint32_t>(image.height());
        input.texture = cache->Texture(lists.sampler);
        input.circle = map->circle;
        const CameraViewProjection light =
            BuildCameraViewProjection(FrameOf(map->camera), MakeDevMatrix(map->camera.viewing_matrix()),
                                      double(input.width), double(input.height));
        input.viewProjection.SetMultiply(light.view, light.projection);
        if (!map->light)
            continue;
        const ZT_Light_Values& values = *map->light.get();
        input.lightClass = static_cast<int32_t>(values.light_class);
        input.color = {values.color.r, values.color.g, values.color.b};
        // A distant light's vector is the way it shines: the shadow effect looks towards the light.
        const auto toFloat = [](double value) { return static_cast<float>(value); };
        input.vector =
            values.light_class == ZT_Light_Class::Distant
                ? std::array{toFloat(-values.vector.x), toFloat(-values.vector.y), toFloat(-values.vector.z)}
                : std::array{toFloat(values.position.x), toFloat(values.position.y), toFloat(values.position.z)};
        input.falloff = static_cast<int32_t>(values.falloff);
        input.range = values.has_range ? static_cast<float>(values.range) : kUnlimited;
    }
    facts.normals = m_shadowNormals;
    facts.bias = Global().materialFloat;
    facts.sampler = lists.sampler;
    facts.advancedMaterials = Record().Capabilities().pixelShader3;
    // The world matrix, then the application's matrix into the lights' world.
    const ADevMatrix world = m_worldMatrix ? ADevMatrix(*m_worldMatrix) : ADevMatrix{};
    if (m_handednessMatrix)
        facts.modelToHandedWorld.SetMultiply(world, MakeDevMatrix(*m_handednessMatrix));
    else
        facts.modelToHandedWorld = world;
    return true;
}

// The overlay

namespace {

/// The overlay's thumbnails and their labels, in window pixels.
constexpr int32_t kOverlayGap = 4;
constexpr uint32_t kThumbnailAlpha = 192;
constexpr uint32_t kLabelColor = 0xAAFFFFFF;
/// Host depth comparisons: always, around the thumbnails, and less or equal afterwards.
constexpr int32_t kAlwaysPasses = 7;
constexpr int32_t kLessOrEqual = 2;

/// The floats of a map's target, rows from the top; empty when it cannot be read.
std::vector<float> ReadDepths(Devices::ATarget& target) {
    const Devices::FrameData* frame = target.GetFrameData();
    std::vector<float> depths;
    if (!frame || frame->bytes.size() < size_t{frame->width} * frame->height * sizeof(float))
        return depths;
    depths.resize(size_t{frame->width} * frame->height);
    std::memcpy(depths.data(), frame->bytes.data(), depths.size() * sizeof(float));
    return depths;
}

}  // namespace

std::vector<uint32_t> MakeDepthDisplayTexture(std::span<const float> depths) {
    std::vector<uint32_t> texels(depths.size());
    std::ranges::transform(depths, texels.begin(), [](float depth) {
        const auto level = static_cast<uint32_t>(std::clamp(1.0f - depth, 0.0f, 1.0f) * 255.99f);
        return 0xFF000000u | level;
    });
    return texels;
}

void VX_Driver::DrawShadowMapOverlay() {
    // The setting's magnitude, which its most negative value has too.
    const int64_t side = std::abs(int64_t{static_cast<int32_t>(g_debugSwitches.debugView)});
    DepthMapLists& lists = Global().depthMaps;
    if (side == 0 || lists.maps.empty() || !Record().engine)
        return;
    const bool labelled = static_cast<int32_t>(g_debugSwitches.debugView) < 0;
    const int32_t width = m_window.size.width;
    const int32_t height = m_window.size.height;
    // The targets are read on this thread, once what is queued for them has been drawn.
    flush(true);
    GetDrawThreadQueue().FlushDrawThread();

    ZT_Rendition rendition(*this);
    rendition.set_window_rectangle({0, width - 1, 0, height - 1});
    SetDepthCompareMode(kAlwaysPasses);
    // Lower-left corners, y upwards; a thumbnail can reach far past the window, and only its part in the window is
    // made and drawn.
    int64_t x = width - side - kOverlayGap;
    int64_t y = height - side - kOverlayGap;
    std::vector<uint32_t> thumbnail;
    for (DepthMapLists::Map& map : lists.maps) {
        if (!map.target)
            continue;
        auto& target = const_cast<Devices::ATarget&>(*map.target);
        const uint32_t mapWidth = target.Description().width;
        const uint32_t mapHeight = target.Description().height;
        const std::vector<float> depths = ReadDepths(target);
        if (depths.empty())
            continue;

        // A distant light's depths lie in 0..1; a point or spot light's are distances, scaled by the largest.
        const bool distant = map.lightClass == ZT_Light_Class::Distant;
        float largest = 1;
        if (!distant)
            for (const float depth : depths)
                largest = std::max(largest, depth);
        const uint32_t level = distant ? 255 : std::min<uint32_t>(255, static_cast<uint32_t>(256.0f / largest));
        if (distant && map.display.empty())
            map.display = MakeDepthDisplayTexture(depths);
        // The thumbnail's columns and rows (from its top) that lie in the window.
        const int64_t top = y + side - 1;
        const int64_t firstColumn = std::max<int64_t>(0, -x);
        const int64_t lastColumn = std::min<int64_t>(side - 1, width - 1 - x);
        const int64_t firstRow = std::max<int64_t>(0, top - (height - 1));
        const int64_t lastRow = std::min<int64_t>(side - 1, top);
        if (firstColumn <= lastColumn && firstRow <= lastRow) {
            const auto columns = static_cast<size_t>(lastColumn - firstColumn + 1);
            const auto rows = static_cast<size_t>(lastRow - firstRow + 1);
            thumbnail.resize(columns * rows);
            for (size_t row = 0; row < rows; ++row) {
                const auto texelRow =
                    static_cast<size_t>(uint64_t(firstRow + int64_t(row)) * mapHeight / uint64_t(side));
                for (size_t column = 0; column < columns; ++column) {
                    const size_t texel =
                        texelRow * mapWidth +
                        static_cast<size_t>(uint64_t(firstColumn + int64_t(column)) * mapWidth / uint64_t(side));
                    // The texel in the colour (level, level, level, 192): a float map shows as red.
                    const uint32_t value =
                        distant ? (map.display[texel] & 0xFFu) * level / 255
                                : static_cast<uint32_t>(std::clamp(depths[texel] * float(level), 0.0f, 255.0f));
                    thumbnail[row * columns + column] = kThumbnailAlpha << 24 | (distant ? value : value << 16);
                }
            }
            const auto left = static_cast<int32_t>(x + firstColumn);
            const auto right = static_cast<int32_t>(x + lastColumn);
            DrawImageTexture(rendition, {left, static_cast<int32_t>(top - firstRow), 0},
                             {right, static_cast<int32_t>(top - lastRow), 0}, static_cast<uint32_t>(columns) * 4,
                             thumbnail.data());
        }

        if (labelled && m_overlayFont) {
            const char* kind = map.lightClass == ZT_Light_Class::Spot ? "S" : "P";
            const std::string label = distant ? std::format("D\n{}x{}", mapWidth, mapHeight)
                                              : std::format("{} <= {:.3g}\n{}x{}", kind, largest, mapWidth, mapHeight);
            m_overlayFont->DrawText(std::wstring(label.begin(), label.end()),
                                    {static_cast<int32_t>(x + kOverlayGap + m_window.origin.x),
                                     static_cast<int32_t>(m_window.origin.y + height - y - side)},
                                    kLabelColor);
        }

        if (y >= side + kOverlayGap) {
            y -= side + kOverlayGap;
        } else {
            x -= side + kOverlayGap;
            y = height - side - kOverlayGap;
            if (x < width / 4)
                break;
        }
    }
    flush(true);
    SetDepthCompareMode(kLessOrEqual);
}

}  // namespace Brivant::Graphics
