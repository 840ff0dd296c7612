// The point-cloud module stand-in: scans registered in memory, drawn as squares of the container's point size.
#include <verascan/point_cloud.h>

#include <qrn/caches.h>
#include <qrn/graphic_scheme.h>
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
    // World-space position, already divided by w, as PointPlacement::Square gives it.
    float x, y, z;
    uint32_t color;  ///< 0xAARRGGBB.
};
// The vertices go to the buffer as raw memory, so the struct must match the vertex format without
// padding: three floats and four colour bytes make 16.
static_assert(sizeof(PointVertex) == 16);

/// Two triangles a point.
constexpr uint32_t kVerticesPerPoint = 6;

using Vector4 = std::array<double, 4>;

// Row vector times matrix, so the translation in values 12 to 14 enters through the point's fourth
// value. With a translation of 10 along x, {1, 2, 3, 1} becomes {11, 2, 3, 1}; a fourth value of 0
// would leave the translation out.
Vector4 Transform(const Vector4& point, const PointMatrix& matrix) {
    Vector4 result = {};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            result[column] += point[row] * matrix[row * 4 + column];
    return result;
}

/// The transform that applies `first`, then `second`.
PointMatrix Multiply(const PointMatrix& first, const PointMatrix& second) {
    // Starts at zero because the loops accumulate, and is kept apart from both inputs so that
    // neither is overwritten while it is still being read.
    PointMatrix result = {};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k)
                result[row * 4 + column] += first[row * 4 + k] * second[k * 4 + column];
    return result;
}

/// Gauss-Jordan with partial pivoting; none for a singular matrix.
std::optional<PointMatrix> Inverse(PointMatrix matrix) {
    // Each row operation that turns `matrix` into the identity is done on this one too, which
    // leaves the inverse here. `matrix` is a copy and serves as workspace.
    PointMatrix inverse = kIdentityPointMatrix;
    for (int column = 0; column < 4; ++column) {
        // The largest remaining entry of the column becomes the pivot, so a zero on the diagonal,
        // as in a matrix that swaps two axes, does not stop the elimination.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::abs(matrix[row * 4 + column]) > std::abs(matrix[pivot * 4 + column]))
                pivot = row;
        // The limit is tiny on purpose: it refuses only pivots that are zero in effect, so a
        // matrix with a very small scale can still be inverted.
        if (std::abs(matrix[pivot * 4 + column]) < 1e-300)
            return std::nullopt;
        for (int k = 0; k < 4; ++k) {
            std::swap(matrix[column * 4 + k], matrix[pivot * 4 + k]);
            std::swap(inverse[column * 4 + k], inverse[pivot * 4 + k]);
        }
        // Taken before the loop, which overwrites the pivot entry with 1.
        const double scale = 1.0 / matrix[column * 4 + column];
        for (int k = 0; k < 4; ++k) {
            matrix[column * 4 + k] *= scale;
            inverse[column * 4 + k] *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            // A copy, since the loop below clears this very entry when k reaches `column`.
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

// A missing matrix counts as the identity, so callers can pass on whatever the context or the item
// holds. Doubles keep the later products and inverses finer than the float source would.
PointMatrix Widened(const Objects::ADevMatrix* matrix) {
    if (!matrix)
        return kIdentityPointMatrix;
    PointMatrix result = {};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result[row * 4 + column] = matrix->m[row][column];
    return result;
}

// Only the alpha byte changes: 0x80 at an opacity of 0.5 is 128 * 0.5 = 64, or 0x40. The clamp
// keeps the result within a byte when the transparency lies outside 0 to 1.
uint32_t ScaledAlpha(uint32_t argb, float opacity) {
    const float alpha = static_cast<float>(argb >> 24) * std::clamp(opacity, 0.0f, 1.0f);
    return (argb & 0x00FFFFFF) | static_cast<uint32_t>(std::lround(alpha)) << 24;
}

// `Color` holds red, green, blue, alpha, while the packed value has alpha on top, hence the index
// order 3, 0, 1, 2. Channels are clamped, then rounded: 0.5 gives 127.5, which becomes 128.
uint32_t Argb(const Color& color) {
    const auto byte = [](float value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    return byte(color[3]) << 24 | byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2]);
}

using Vector3d = std::array<double, 3>;

double Dot(const Vector3d& a, const Vector3d& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// Of unit length; none for a vector of no length.
std::optional<Vector3d> Normalized(const Vector3d& vector) {
    const double length = std::sqrt(Dot(vector, vector));
    // Written as a negation so that a NaN length is refused along with zero; an infinite length
    // would otherwise give a zero or NaN vector.
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    return Vector3d{vector[0] / length, vector[1] / length, vector[2] / length};
}

Vector3d Widened(const Vector3& vector) {
    return {vector[0], vector[1], vector[2]};
}

/// A direction through the upper 3 x 3 of a matrix for row vectors.
Vector3d TransformDirection(const Vector3d& direction, const PointMatrix& matrix) {
    // Values 12 to 14 are not read, so a translation leaves directions unchanged. The length is
    // not restored here; callers normalise where they need it.
    Vector3d result = {};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result[column] += direction[row] * matrix[row * 4 + column];
    return result;
}

/// What the lights of a scheme make of the colour of a point, as the stock lit material shades a surface: the lights'
/// ambient colours, and the colour of each light that the point faces by the cosine to the light and its fall-off.
class PointLighting {
public:
    // Sums the ambient colours once, as they do not depend on the point. Without a scheme, or with
    // a scheme that holds no lights, the object stays empty and the draw leaves the colours
    // unshaded.
    explicit PointLighting(const GraphicScheme* scheme) {
        for (uint32_t index = 0; scheme && index < scheme->LightCount(); ++index) {
            if (const LightInstance* light = scheme->Light(index)) {
                m_lights.push_back(light);
                for (int channel = 0; channel < 3; ++channel)
                    m_ambient[channel] += light->AmbientColor()[channel];
            }
        }
    }

    bool Empty() const { return m_lights.empty(); }

    /// `argb` (0xAARRGGBB) shaded at `position` in world space, facing `normal` (of unit length); the alpha is kept.
    uint32_t Shaded(uint32_t argb, const Vector3d& position, const Vector3d& normal) const {
        // Begins with the ambient sum, so a point that faces none of the lights still gets that
        // much.
        Vector3d light = m_ambient;
        for (const LightInstance* instance : m_lights) {
            const Vector3d reaching = Reaching(*instance, position, normal);
            for (int channel = 0; channel < 3; ++channel)
                light[channel] += reaching[channel];
        }
        // The light sum may exceed 1, so the product is clamped before it is packed: 200 under a
        // sum of 0.5 gives 100, and under a sum of 2 it gives 255 instead of spilling into the
        // next channel.
        const auto channel = [&](int shift, int index) {
            const double value = static_cast<double>((argb >> shift) & 0xFF) * light[index];
            return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 255.0))) << shift;
        };
        return (argb & 0xFF000000) | channel(16, 0) | channel(8, 1) | channel(0, 2);
    }

private:
    /// The colour that one light gives a surface there, besides its ambient colour.
    static Vector3d Reaching(const LightInstance& light, const Vector3d& position, const Vector3d& normal) {
        // Stays empty when there is no way to the light, as for a light exactly at the point;
        // `facing` is then 0 and the light adds nothing beyond its ambient colour.
        std::optional<Vector3d> toLight;
        double weight = 1;
        if (light.Kind() == LightKind::kDistant) {
            // An ambient light comes as a distant light of no direction.
            toLight = Normalized(Widened(light.Direction()));
        } else {
            const Vector3d lightPosition = Widened(light.Position());
            const Vector3d offset = {lightPosition[0] - position[0], lightPosition[1] - position[1],
                                     lightPosition[2] - position[2]};
            const double distance = std::sqrt(Dot(offset, offset));
            toLight = Normalized(offset);
            const Vector3& a = light.Attenuation();
            // A range of 0 or less sets no limit. Attenuation {1, 0, 0} gives 1 at any distance,
            // and {0, 0, 1} at distance 2 gives 1 / 4. The lower bound of 1e-6 prevents a division
            // by zero when all three values are 0.
            weight = light.Range() > 0 && distance > light.Range()
                         ? 0
                         : 1 / std::max(1e-6, a[0] + a[1] * distance + a[2] * distance * distance);
            // A spot without a direction skips the cone test and so shines all round, like a
            // positional light.
            const std::optional<Vector3d> shining = Normalized(Widened(light.Direction()));
            if (light.Kind() == LightKind::kSpot && toLight && shining) {
                // The minus turns the way to the light into the way from the light to the point,
                // which is what the spot's direction is compared with.
                const double cosine = -Dot(*toLight, *shining);
                const auto [inner, outer] = light.Cone();
                // The cone's two values are used as cosines, not angles: full weight from the
                // inner one up, none at the outer one, linear between. With inner 0.9 and outer
                // 0.8, a cosine of 0.85 gives 0.5. Equal values make a hard edge through the 1e-6
                // divisor.
                weight *= std::clamp((cosine - outer) / std::max(double(inner) - outer, 1e-6), 0.0, 1.0);
            }
        }
        const double facing = toLight ? Dot(normal, *toLight) : 0;
        // Surfaces turned away from the light get nothing rather than a negative share; the
        // negated tests also drop NaN.
        if (!(facing > 0) || !(weight > 0))
            return {};
        const Vector3& color = light.Color();
        return {facing * weight * color[0], facing * weight * color[1], facing * weight * color[2]};
    }

    // Plain pointers without a reference: the scheme has to keep its lights alive for as long as
    // this object is used.
    std::vector<const LightInstance*> m_lights;
    Vector3d m_ambient = {};
};

/// The first row of a gradient texture, read once for a draw, and the colour it gives an intensity.
class GradientRow {
public:
    // Any early return leaves the row empty, and the draw then falls back to the points' own
    // colours. Callers have to check `Empty` before `At`, which needs at least one texel.
    explicit GradientRow(const TextureInstance* instance) {
        ASimpleTexture* texture = instance ? instance->TheTexture().Get() : nullptr;
        if (!texture || texture->Attributes().format != EFormat::R8G8B8A8 || texture->Width() == 0)
            return;
        const LockedRect locked = texture->Lock(ELockMode::Keep);
        if (!locked.bytes)
            return;
        // Only the first row is copied, so the row pitch does not matter, and the copy lets the
        // texture be unlocked before any point is coloured.
        const auto* bytes = reinterpret_cast<const uint8_t*>(locked.bytes);
        for (uint32_t x = 0; x < texture->Width(); ++x)
            m_texels.push_back({bytes[x * 4], bytes[x * 4 + 1], bytes[x * 4 + 2], bytes[x * 4 + 3]});
        texture->Unlock();
        // A texture without a sampler state is read like one with a point sampler.
        const ASamplerState* sampler = instance->SamplerState().Get();
        m_nearest = !sampler || sampler->filter == EFilter::Point;
    }

    bool Empty() const { return m_texels.empty(); }

    /// 0xAARRGGBB, as a sampler with clamped addressing gives it.
    uint32_t At(float intensity) const {
        const auto count = static_cast<double>(m_texels.size());
        // Position along the row in texels. With four texels, intensity 0.5 gives 2: the nearest
        // lookup takes texel 2. Intensity 1 gives 4, one past the end, which the index clamp
        // brings back to 3.
        const double u = std::clamp(static_cast<double>(intensity), 0.0, 1.0) * count;
        const auto last = static_cast<int64_t>(m_texels.size()) - 1;
        if (m_nearest)
            return Packed(m_texels[std::clamp<int64_t>(static_cast<int64_t>(u), 0, last)], {}, 0);
        // Between the centres of the texels either side.
        const double centre = u - 0.5;
        // Floor rather than a plain cast, because `centre` is negative in the first half texel and
        // a cast would round it up to 0.
        const auto left = static_cast<int64_t>(std::floor(centre));
        const double weight = centre - static_cast<double>(left);
        // With four texels, intensity 0.5 has its centre at 1.5 and mixes texels 1 and 2 equally.
        // At intensity 0 the left index is -1; both indices clamp to 0, so the mix is the end
        // texel itself.
        return Packed(m_texels[std::clamp<int64_t>(left, 0, last)], m_texels[std::clamp<int64_t>(left + 1, 0, last)],
                      weight);
    }

private:
    using Texel = std::array<uint8_t, 4>;  ///< Red, green, blue, alpha.

    // Weight is the share of `b`; the nearest lookup passes 0 and an empty texel, which then has
    // no effect.
    static uint32_t Packed(const Texel& a, const Texel& b, double weight) {
        const auto channel = [&](int index) {
            return static_cast<uint32_t>(std::lround(a[index] * (1 - weight) + b[index] * weight));
        };
        return channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
    }

    std::vector<Texel> m_texels;
    bool m_nearest = true;
};

// Holds the settings of a renderer and does no drawing itself: Module::Draw takes the context and
// container as arguments and reads only the kind, the budget and the container held here. Both
// kinds therefore draw alike and differ in what is recorded.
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
    // Held by reference until another container or null is set. The draw compares it with the
    // container it was given, for the record only.
    Ref<PointAttributes> m_attributes;
    Ref<ADrawContext> m_context;
};

/// Where the squares of one draw land: from scan space to world space by the container's and the item's matrices,
/// and on to pixels of the viewport.
class PointPlacement {
public:
    // Reads the context's active item, so it has to be built before the draw puts its own item
    // there.
    PointPlacement(const ADrawContext& context, const Box& viewport, float pointSize) {
        const RenderItem* item = context.ActiveItem().Get();
        m_itemWorld = Widened(item ? item->WorldMatrix().Get() : nullptr);
        // Reading the inverse with row and column exchanged transposes it. Normals need this to
        // stay perpendicular under uneven scaling: where positions stretch by 2 along x, normals
        // shrink by half along x.
        if (const std::optional<PointMatrix> inverse = Inverse(m_itemWorld)) {
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    m_itemNormal[row * 4 + column] = (*inverse)[column * 4 + row];
        }
        // The product takes world space to clip space; its inverse brings the moved corners back.
        m_viewProjection = Multiply(Widened(context.ViewMatrix().Get()), Widened(context.ProjMatrix().Get()));
        m_toWorld = Inverse(m_viewProjection);
        // At least one pixel, so that an empty viewport does not divide by zero. A 10-pixel point
        // in a viewport 1000 wide gets a half width of 0.01; the full 0.02 of a span of 2 is again
        // 10 pixels.
        const double width = std::max(1.0f, viewport.right - viewport.left);
        const double height = std::max(1.0f, viewport.bottom - viewport.top);
        // Half the square in normalised device coordinates, which span 2 across the viewport.
        m_halfWidth = pointSize / width;
        m_halfHeight = pointSize / height;
    }

    // Has to hold before `Square` is called, which uses the inverse without checking it.
    bool CanPlace() const { return m_toWorld.has_value(); }

    /// Where the point lies in world space.
    Vector4 World(const PointMatrix& scanToModel, const IPointCloudModule::ScanPoint& point) const {
        return Transform(Transform({point.x, point.y, point.z, 1}, scanToModel), m_itemWorld);
    }

    /// The point's normal in world space, of unit length, by the normal matrix of its scan; none without one.
    std::optional<Vector3d> WorldNormal(const PointMatrix& scanNormal,
                                        const IPointCloudModule::ScanPoint& point) const {
        const Vector3d normal = {point.nx, point.ny, point.nz};
        return Normalized(TransformDirection(TransformDirection(normal, scanNormal), m_itemNormal));
    }

    /// The six corners of the square about a point in world space; false for a point behind the eye.
    bool Square(const Vector4& world, std::array<std::array<float, 3>, kVerticesPerPoint>& corners) const {
        // A w of zero or less has no valid perspective division, so the point is refused before
        // any corner is computed.
        const Vector4 clip = Transform(world, m_viewProjection);
        if (clip[3] <= 0)
            return false;
        // Clockwise on the screen, so that the default culling keeps them.
        const std::array<std::pair<double, double>, kVerticesPerPoint> offsets = {
            {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}}};
        for (uint32_t corner = 0; corner < kVerticesPerPoint; ++corner) {
            // The offset is multiplied by w because the later perspective division takes it out
            // again, which keeps the square the same size in pixels at any depth. Keeping z and w
            // puts all corners at the point's own depth.
            const Vector4 moved = {clip[0] + offsets[corner].first * m_halfWidth * clip[3],
                                   clip[1] + offsets[corner].second * m_halfHeight * clip[3], clip[2], clip[3]};
            const Vector4 at = Transform(moved, *m_toWorld);
            // On false the corners may be partly written, so the caller may use them only after
            // true.
            if (std::abs(at[3]) < 1e-300)
                return false;
            corners[corner] = {static_cast<float>(at[0] / at[3]), static_cast<float>(at[1] / at[3]),
                               static_cast<float>(at[2] / at[3])};
        }
        return true;
    }

private:
    PointMatrix m_itemWorld = kIdentityPointMatrix;
    /// The item's world matrix inverted and transposed, which carries normals; the identity for a singular one.
    PointMatrix m_itemNormal = kIdentityPointMatrix;
    PointMatrix m_viewProjection = kIdentityPointMatrix;
    // None when the view and projection together cannot be inverted; nothing is drawn then.
    std::optional<PointMatrix> m_toWorld;
    double m_halfWidth = 0;
    double m_halfHeight = 0;
};

// Keeps the registered scans and the records of the draws, both under one mutex. The mutex is held
// for short lookups and changes and not while a container's virtual operations run, so an override
// may itself register or forget scans.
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
        // Filled before the draw, so the container's kind is the one it had on entry. The point
        // count starts at 0 and is raised by `DrawScans` through a reference.
        DrawRecord record{arguments,
                          renderer.Kind(),
                          renderer.Budget(),
                          renderer.Attributes() == &attributes,
                          attributes.Kind(),
                          0,
                          context.ActiveGraphicScheme() ? context.ActiveGraphicScheme()->LightCount() : 0};
        // Runs before the lock is taken: `FindScan` locks the same mutex, which is not recursive.
        // A draw that returns false is recorded as well.
        const bool drawn = DrawScans(arguments, context, attributes, renderer.Budget(), record.points);
        const std::lock_guard lock(m_mutex);
        m_draws.push_back(record);
        return drawn;
    }

    uint64_t RegisterScan(const Scan& scan) override {
        const std::lock_guard lock(m_mutex);
        // The handle is raised before use, so the first is 1 and 0 remains free to mean no scan.
        // The scan is copied, so later changes to the caller's own do not reach it.
        m_scans.emplace(++m_lastHandle, std::make_shared<const Scan>(scan));
        return m_lastHandle;
    }

    void ForgetScans() override {
        const std::lock_guard lock(m_mutex);
        // A draw under way keeps its current scan through a shared pointer. The handle counter
        // goes on, so an old handle does not come to name a new scan.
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

    // Collects the squares of both scans into one vertex buffer and draws them with the
    // container's effect instance. False means that the device, the instance, an invertible view
    // and projection or the buffer was missing; a draw with no visible points is a success.
    bool DrawScans(const PointCloudDrawArguments& arguments, ADrawContext& context, PointAttributes& attributes,
                   uint32_t budget, uint32_t& drawnPoints) {
        AVirtualDevice* device = context.VirtualDevice().Get();
        if (!device)
            return false;
        if (!attributes.Instance())
            attributes.CreateEffectInstance(*device);
        // Read back from the container instead of taken from the call's result: an override of
        // `CreateEffectInstance` has to go through `DoCreateEffectInstance`, or the draw ends
        // here.
        const Ref<EffectInstance> instance = attributes.Instance();
        if (!instance)
            return false;
        // Has to come before the size, type, colours and transparency are read below, since this
        // call is where the container sets them.
        attributes.UpdateEffectParameters();

        const std::array<float, 3>& size = attributes.PointSize();
        // std::clamp requires ordered bounds, so reversed ones are ignored: size 5 held to 1 and 3
        // gives 3, while 5 with bounds 4 and 2 stays 5.
        const float pointSize = size[1] <= size[2] ? std::clamp(size[0], size[1], size[2]) : size[0];
        const PointPlacement placement(context, device->Viewport().value_or(Box{}), pointSize);
        if (!placement.CanPlace())
            return false;

        std::vector<PointVertex> vertices;
        std::array<std::array<float, 3>, kVerticesPerPoint> corners;
        const int32_t type = attributes.EffectType();
        const bool singleColor = type == PointEffectType::kSingleColor;
        const bool gradientType = type >= PointEffectType::kFirstGradient && type <= PointEffectType::kLastGradient;
        // Other effect types pass null, which leaves the row empty, so each point keeps its own
        // colour just as it does when the texture cannot be read.
        const GradientRow gradient(gradientType ? attributes.GradientTexture().Get() : nullptr);
        const float opacity = 1.0f - attributes.Transparency();
        const bool lit = (attributes.EffectOptions() & PointEffectOption::kLighting) != 0;
        const PointLighting lighting(lit ? context.ActiveGraphicScheme().Get() : nullptr);
        for (const uint64_t handle : arguments.scans) {
            // Handle 0, an unknown handle and a hidden region all skip the scan without failing
            // the draw. A scan without a region is drawn without asking the container.
            const std::shared_ptr<const Scan> scan = handle ? FindScan(handle) : nullptr;
            if (!scan || (!scan->region.empty() && !attributes.LookupRegionFlag(scan->region)))
                continue;
            // Writes into the container, so both matrices have to be read after it and anew for
            // each scan.
            attributes.UpdateWorldMatrix(scan->transform);
            const PointMatrix scanToModel = attributes.WorldMatrix();
            const PointMatrix scanNormal = attributes.NormalMatrix();
            for (const ScanPoint& point : scan->points) {
                // The budget is shared by both scans and counts only points that were placed: of
                // 100, a first scan that draws 80 leaves 20 for the second.
                if (drawnPoints == budget)
                    break;
                const Vector4 world = placement.World(scanToModel, point);
                if (!placement.Square(world, corners))
                    continue;
                uint32_t source = singleColor         ? Argb(attributes.PointColor())
                                  : !gradient.Empty() ? gradient.At(point.intensity)
                                                      : point.color;
                // Shading works on the colour chosen above and keeps its alpha, which is scaled by
                // the opacity afterwards.
                if (!lighting.Empty()) {
                    if (const std::optional<Vector3d> normal = placement.WorldNormal(scanNormal, point))
                        source = lighting.Shaded(
                            source, {world[0] / world[3], world[1] / world[3], world[2] / world[3]}, *normal);
                }
                const uint32_t color = ScaledAlpha(source, opacity);
                for (const auto& corner : corners)
                    vertices.push_back({corner[0], corner[1], corner[2], color});
                ++drawnPoints;
            }
        }
        if (vertices.empty())
            return true;

        // Six vertices for each drawn point, so 100 points make 600, drawn together in every pass.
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
        // From here until the user's item is put back there is no return; one added in between
        // would have to restore the item first.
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

    // Guards the scans, the handle counter and the records; mutable because the const `FindScan`
    // locks it too.
    mutable std::mutex m_mutex;
    std::map<uint64_t, std::shared_ptr<const Scan>> m_scans;
    uint64_t m_lastHandle = 0;
    std::vector<DrawRecord> m_draws;
};

}  // namespace
}  // namespace QRN::Devices

QRN::Devices::IPointCloudModule* QRNVerascanModule() {
    // Made on the first call, which the language keeps safe across threads, and shared by all
    // callers. They must not delete it; the interface's protected destructor prevents that.
    static QRN::Devices::Module module;
    return &module;
}
