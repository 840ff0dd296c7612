// The point-cloud module stand-in: scans registered in memory, drawn as squares of the container's point size.
#include <verascan/point_cloud.h>

#include <qrn/caches.h>
#include <qrn/meshes.h>
#include <qrn/resources.h>
#include <qrn/states.h>
#include <qrn/vertex_format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace QRN::Devices {
namespace {

using Objects::MakeRef;

/// The vertex of "Stock_Solid" with vertex colours: position, then a four-byte colour.
struct PointVertex {
    float x, y, z;
    uint32_t color;  ///< 0xAARRGGBB.
};
static_assert(sizeof(PointVertex) == 16);

/// Two triangles a point.
constexpr uint32_t kVerticesPerPoint = 6;

using Vector4 = std::array<double, 4>;

Vector4 Transform(const Vector4& point, const PointMatrix& matrix) {
    Vector4 result = {};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            result[column] += point[row] * matrix[row * 4 + column];
    return result;
}

/// The transform that applies `first`, then `second`.
PointMatrix Multiply(const PointMatrix& first, const PointMatrix& second) {
    PointMatrix result = {};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k)
                result[row * 4 + column] += first[row * 4 + k] * second[k * 4 + column];
    return result;
}

/// Gauss-Jordan with partial pivoting; none for a singular matrix.
std::optional<PointMatrix> Inverse(PointMatrix matrix) {
    PointMatrix inverse = kIdentityPointMatrix;
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::abs(matrix[row * 4 + column]) > std::abs(matrix[pivot * 4 + column]))
                pivot = row;
        if (std::abs(matrix[pivot * 4 + column]) < 1e-300)
            return std::nullopt;
        for (int k = 0; k < 4; ++k) {
            std::swap(matrix[column * 4 + k], matrix[pivot * 4 + k]);
            std::swap(inverse[column * 4 + k], inverse[pivot * 4 + k]);
        }
        const double scale = 1.0 / matrix[column * 4 + column];
        for (int k = 0; k < 4; ++k) {
            matrix[column * 4 + k] *= scale;
            inverse[column * 4 + k] *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            const double factor = matrix[row * 4 + column];
            if (row == column || factor == 0)
                continue;
            for (int k = 0; k < 4; ++k) {
                matrix[row * 4 + k] -= factor * matrix[column * 4 + k];
                inverse[row * 4 + k] -= factor * inverse[column * 4 + k];
            }
        }
    }
    return inverse;
}

PointMatrix Widened(const Objects::ADevMatrix* matrix) {
    if (!matrix)
        return kIdentityPointMatrix;
    PointMatrix result = {};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result[row * 4 + column] = matrix->m[row][column];
    return result;
}

uint32_t ScaledAlpha(uint32_t argb, float opacity) {
    const float alpha = static_cast<float>(argb >> 24) * std::clamp(opacity, 0.0f, 1.0f);
    return (argb & 0x00FFFFFF) | static_cast<uint32_t>(std::lround(alpha)) << 24;
}

uint32_t Argb(const Color& color) {
    const auto byte = [](float value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

/// The first row of a gradient texture, read once for a draw, and the colour it gives an intensity.
class GradientRow {
public:
    explicit GradientRow(const TextureInstance* instance) {
        ASimpleTexture* texture = instance ? instance->TheTexture().Get() : nullptr;
        if (!texture || texture->Attributes().format != EFormat::R8G8B8A8 || texture->Width() == 0)
            return;
        const LockedRect locked = texture->Lock(ELockMode::Keep);
        if (!locked.bytes)
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(locked.bytes);
        for (uint32_t x = 0; x < texture->Width(); ++x)
            m_texels.push_back({bytes[x * 4], bytes[x * 4 + 1], bytes[x * 4 + 2], bytes[x * 4 + 3]});
        texture->Unlock();
        const ASamplerState* sampler = instance->SamplerState().Get();
        m_nearest = !sampler || sampler->filter == EFilter::Point;
    }

    bool Empty() const { return m_texels.empty(); }

    /// 0xAARRGGBB, as a sampler with clamped addressing gives it.
    uint32_t At(float intensity) const {
        const auto count = static_cast<double>(m_texels.size());
        const double u = std::clamp(static_cast<double>(intensity), 0.0, 1.0) * count;
        const auto last = static_cast<int64_t>(m_texels.size()) - 1;
        if (m_nearest)
            return Packed(m_texels[std::clamp<int64_t>(static_cast<int64_t>(u), 0, last)], {}, 0);
        // Between the centres of the texels either side.
        const double centre = u - 0.5;
        const auto left = static_cast<int64_t>(std::floor(centre));
        const double weight = centre - static_cast<double>(left);
        return Packed(m_texels[std::clamp<int64_t>(left, 0, last)], m_texels[std::clamp<int64_t>(left + 1, 0, last)],
                      weight);
    }

private:
    using Texel = std::array<uint8_t, 4>;  ///< Red, green, blue, alpha.

    static uint32_t Packed(const Texel& a, const Texel& b, double weight) {
        const auto channel = [&](int index) {
            return static_cast<uint32_t>(std::lround(a[index] * (1 - weight) + b[index] * weight));
        };
        return channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
    }

    std::vector<Texel> m_texels;
    bool m_nearest = true;
};

class Renderer final : public APointCloudRenderer {
public:
    Renderer(uint32_t kind, uint32_t budget) : m_kind(kind), m_budget(budget) {}

    void SetAttributes(PointAttributes* attributes) override { m_attributes = attributes; }
    PointAttributes* Attributes() const override { return m_attributes.Get(); }
    void ActivateDrawContext(ADrawContext& context) override { m_context = &context; }
    ADrawContext* DrawContext() const override { return m_context.Get(); }
    uint32_t Budget() const override { return m_budget; }
    uint32_t Kind() const override { return m_kind; }

private:
    uint32_t m_kind = 0;
    uint32_t m_budget = 0;
    Ref<PointAttributes> m_attributes;
    Ref<ADrawContext> m_context;
};

/// Where the squares of one draw land: from scan space to world space by the container's and the item's matrices,
/// and on to pixels of the viewport.
class PointPlacement {
public:
    PointPlacement(const ADrawContext& context, const Box& viewport, float pointSize) {
        const RenderItem* item = context.ActiveItem().Get();
        m_itemWorld = Widened(item ? item->WorldMatrix().Get() : nullptr);
        m_viewProjection = Multiply(Widened(context.ViewMatrix().Get()), Widened(context.ProjMatrix().Get()));
        m_toWorld = Inverse(m_viewProjection);
        const double width = std::max(1.0f, viewport.right - viewport.left);
        const double height = std::max(1.0f, viewport.bottom - viewport.top);
        // Half the square in normalised device coordinates, which span 2 across the viewport.
        m_halfWidth = pointSize / width;
        m_halfHeight = pointSize / height;
    }

    bool CanPlace() const { return m_toWorld.has_value(); }

    /// The six corners of the point's square in world space; false for a point behind the eye.
    bool Square(const PointMatrix& scanToModel, const IPointCloudModule::ScanPoint& point,
                std::array<std::array<float, 3>, kVerticesPerPoint>& corners) const {
        const Vector4 model = Transform({point.x, point.y, point.z, 1}, scanToModel);
        const Vector4 clip = Transform(Transform(model, m_itemWorld), m_viewProjection);
        if (clip[3] <= 0)
            return false;
        // Clockwise on the screen, so that the default culling keeps them.
        const std::array<std::pair<double, double>, kVerticesPerPoint> offsets = {
            {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}}};
        for (uint32_t corner = 0; corner < kVerticesPerPoint; ++corner) {
            const Vector4 moved = {clip[0] + offsets[corner].first * m_halfWidth * clip[3],
                                   clip[1] + offsets[corner].second * m_halfHeight * clip[3], clip[2], clip[3]};
            const Vector4 world = Transform(moved, *m_toWorld);
            if (std::abs(world[3]) < 1e-300)
                return false;
            corners[corner] = {static_cast<float>(world[0] / world[3]), static_cast<float>(world[1] / world[3]),
                               static_cast<float>(world[2] / world[3])};
        }
        return true;
    }

private:
    PointMatrix m_itemWorld = kIdentityPointMatrix;
    PointMatrix m_viewProjection = kIdentityPointMatrix;
    std::optional<PointMatrix> m_toWorld;
    double m_halfWidth = 0;
    double m_halfHeight = 0;
};

class Module final : public IPointCloudModule {
public:
    APointCloudRenderer* NewNativeRenderer(AVirtualDevice& /*device*/, uint32_t budget) override {
        return new Renderer(PointRendererKind::kNative, budget);
    }

    APointCloudRenderer* NewDecodedRenderer(uint32_t budget) override {
        return new Renderer(PointRendererKind::kDecoded, budget);
    }

    bool Draw(const PointCloudDrawArguments& arguments, ADrawContext& context, PointAttributes& attributes,
              APointCloudRenderer& renderer) override {
        DrawRecord record{arguments,
                          renderer.Kind(),
                          renderer.Budget(),
                          renderer.Attributes() == &attributes,
                          attributes.Kind(),
                          0,
                          context.ActiveGraphicScheme() ? context.ActiveGraphicScheme()->LightCount() : 0};
        const bool drawn = DrawScans(arguments, context, attributes, renderer.Budget(), record.points);
        const std::lock_guard lock(m_mutex);
        m_draws.push_back(record);
        return drawn;
    }

    uint64_t RegisterScan(const Scan& scan) override {
        const std::lock_guard lock(m_mutex);
        m_scans.emplace(++m_lastHandle, std::make_shared<const Scan>(scan));
        return m_lastHandle;
    }

    void ForgetScans() override {
        const std::lock_guard lock(m_mutex);
        m_scans.clear();
    }

    std::vector<DrawRecord> TakeDraws() override {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_draws, {});
    }

private:
    std::shared_ptr<const Scan> FindScan(uint64_t handle) const {
        const std::lock_guard lock(m_mutex);
        const auto found = m_scans.find(handle);
        return found != m_scans.end() ? found->second : nullptr;
    }

    bool DrawScans(const PointCloudDrawArguments& arguments, ADrawContext& context, PointAttributes& attributes,
                   uint32_t budget, uint32_t& drawnPoints) {
        AVirtualDevice* device = context.VirtualDevice().Get();
        if (!device)
            return false;
        if (!attributes.Instance())
            attributes.CreateEffectInstance(*device);
        const Ref<EffectInstance> instance = attributes.Instance();
        if (!instance)
            return false;
        attributes.UpdateEffectParameters();

        const std::array<float, 3>& size = attributes.PointSize();
        const float pointSize = size[1] <= size[2] ? std::clamp(size[0], size[1], size[2]) : size[0];
        const PointPlacement placement(context, device->Viewport().value_or(Box{}), pointSize);
        if (!placement.CanPlace())
            return false;

        std::vector<PointVertex> vertices;
        std::array<std::array<float, 3>, kVerticesPerPoint> corners;
        const int32_t type = attributes.EffectType();
        const bool singleColor = type == PointEffectType::kSingleColor;
        const bool gradientType = type >= PointEffectType::kFirstGradient && type <= PointEffectType::kLastGradient;
        const GradientRow gradient(gradientType ? attributes.GradientTexture().Get() : nullptr);
        const float opacity = 1.0f - attributes.Transparency();
        for (const uint64_t handle : arguments.scans) {
            const std::shared_ptr<const Scan> scan = handle ? FindScan(handle) : nullptr;
            if (!scan || (!scan->region.empty() && !attributes.LookupRegionFlag(scan->region)))
                continue;
            attributes.UpdateWorldMatrix(scan->transform);
            const PointMatrix scanToModel = attributes.WorldMatrix();
            for (const ScanPoint& point : scan->points) {
                if (drawnPoints == budget)
                    break;
                if (!placement.Square(scanToModel, point, corners))
                    continue;
                const uint32_t source = singleColor         ? Argb(attributes.PointColor())
                                        : !gradient.Empty() ? gradient.At(point.intensity)
                                                            : point.color;
                const uint32_t color = ScaledAlpha(source, opacity);
                for (const auto& corner : corners)
                    vertices.push_back({corner[0], corner[1], corner[2], color});
                ++drawnPoints;
            }
        }
        if (vertices.empty())
            return true;

        const auto count = static_cast<uint32_t>(vertices.size());
        const Ref<AVertexBuffer> buffer = device->Caches().Buffers().Acquire(
            AcquireFormat(FormatBit::kPosition | FormatBit::kColor), 0, count, vertices.data(),
            static_cast<uint32_t>(EUsage::Static), static_cast<uint32_t>(EAccess::None));
        if (!buffer)
            return false;
        buffer->SetCount(count);
        const auto item =
            MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, buffer, nullptr));
        item->Instance(instance);

        // The squares are in world space already; the user's item comes back after the draw.
        const Ref<RenderItem> userItem = context.ActiveItem();
        context.ActiveItem(item);
        IRenderEffect& effect = instance->Effect();
        effect.Activate(context, 0);
        instance->Apply(context);
        for (uint32_t pass = 0; pass < effect.GetPassCount(context); ++pass) {
            effect.ActivatePass(context, pass);
            item->Geometry()->Draw(context, context.DrawValue(), 0, count);
        }
        effect.PassesFinished(context);
        device->Submit(0);
        context.ActiveItem(userItem);
        return true;
    }

    mutable std::mutex m_mutex;
    std::map<uint64_t, std::shared_ptr<const Scan>> m_scans;
    uint64_t m_lastHandle = 0;
    std::vector<DrawRecord> m_draws;
};

}  // namespace
}  // namespace QRN::Devices

QRN::Devices::IPointCloudModule* QRNVerascanModule() {
    static QRN::Devices::Module module;
    return &module;
}
