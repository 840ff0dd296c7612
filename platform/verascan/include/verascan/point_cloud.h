// The engine's point-cloud module: renderers that draw the points of scans, asking a point-attribute container that
// the module's user fills for the effect instance, the world matrix and the display settings.
//
// The module ("QRNVerascanVX.dll") is loaded on first use, never linked: its one export answers the module object,
// through which the renderers are made and `PointCloud::Draw` runs. The container and the renderer interface are
// declared here in full, so that a user derives from the container without linking the module.
//
// A draw: the user sets the container on the renderer (`SetAttributes`) and activates its draw context, then calls
// `PointCloud::Draw`. The module makes the container's effect instance on first need (`CreateEffectInstance`), has it
// write its parameters (`UpdateEffectParameters`), and for each scan asks for the world matrix of that scan's
// transform (`UpdateWorldMatrix`) and whether its region is shown (`LookupRegionFlag`).
//
// This stand-in reads no scan files. A test host registers scans in memory (`Testing::RegisterScan`), and the module
// draws each point as a square of the container's point size in the target's pixels, centred where the point lands
// under the container's world matrix, then the world matrix of the context's active item, then the context's view
// and projection. The squares are triangles in world space, so the context's clipping planes cut them as they cut other
// geometry. A point takes its scan's colour, or the container's point colour when the effect type is
// `PointEffectType::kSingleColor`, or the colour of the container's gradient texture at the point's intensity for
// the gradient types (the first row of the texture spans intensities 0 to 1; a point sampler takes the nearest texel,
// any other filter blends the two nearest texel centres, and intensities outside the row take its end texels), with
// its alpha scaled by 1 - the container's transparency; it is drawn through the container's effect instance, which
// `DoCreateEffectInstance` makes of "Stock_Solid" with vertex colours. When that instance was made with the lighting
// option (`PointEffectOption::kLighting`) and the context's graphic scheme holds lights, a point that carries a normal
// is shaded by them as the stock lit material shades a surface, without highlights: its colour times the sum of the
// lights' ambient colours and, for each light that the point faces, the light's colour by the cosine between the
// normal and the way to the light and by the light's fall-off. The normal goes from scan space by the container's
// normal matrix, then by the active item's world matrix inverted and transposed. Points without a normal keep their
// colour. A renderer draws at most its budget of points in one draw. Every draw is recorded, with its degradation
// level, time budget and mode (`Testing::TakeDraws`). The region texture, the other lighting values and the model
// transform are kept for whoever reads them.
#pragma once

#include <qrn/draw_context.h>
#include <qrn/effect_cache.h>
#include <qrn/ref_counted.h>
#include <qrn/stock_effects.h>
#include <qrn/virtual_device.h>
#include <scancommon/scan_transform.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#ifdef VERASCAN_BUILD
#define VERASCAN_API __declspec(dllexport)
#else
#define VERASCAN_API __declspec(dllimport)
#endif

namespace QRN::Devices {

/// A 4 x 4 matrix for row vectors, in doubles: the translation in values 12 to 14.
using PointMatrix = std::array<double, 16>;

inline constexpr PointMatrix kIdentityPointMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// The effect types of `DoCreateEffectInstance` that this module tells apart.
namespace PointEffectType {
inline constexpr int32_t kSingleColor = 2;  ///< Every point in the container's point colour.
/// The gradient types, 4 to 7: each point takes the colour of the container's gradient texture at its intensity.
inline constexpr int32_t kFirstGradient = 4;
inline constexpr int32_t kLastGradient = 7;
}  // namespace PointEffectType

/// The bits of the effect options of `DoCreateEffectInstance` that this module tells apart.
namespace PointEffectOption {
inline constexpr uint32_t kLighting = 2;  ///< Shade the points that carry a normal by the context's lights.
}  // namespace PointEffectOption

/// The base of the containers through which the module asks its user about a draw. The base calls keep what they are
/// given; the virtual operations are the user's to override.
class PointAttributes : public Objects::ARefCounted {
public:
    /// What sort of container this is; the module reads it and nothing depends on it here.
    uint32_t Kind() const { return m_kind; }
    void Kind(uint32_t kind) { m_kind = kind; }

    // Asked by the module during a draw.

    /// Writes the parameters of the next draw through the `Update...` base calls.
    virtual void UpdateEffectParameters() {}
    /// Sets the world matrix for the points of a scan with that transform; the base takes the transform alone.
    virtual void UpdateWorldMatrix(const Vrhm::Scan::ScanTransform& scan) {
        PointMatrix world = kIdentityPointMatrix;
        scan.toColumnMajor(world);
        UpdateOriginalWorldMatrix(world, kIdentityPointMatrix, false);
    }
    /// Makes the instance that draws the points, through `DoCreateEffectInstance`.
    virtual Ref<EffectInstance> CreateEffectInstance(AVirtualDevice& device) {
        return DoCreateEffectInstance(device, 0, 0, 0);
    }
    /// Whether the points of the region of that name are shown.
    virtual bool LookupRegionFlag(const std::wstring& /*name*/) { return true; }

    // The base calls.

    /// A new effect instance of this module's point effect, kept as the container's, with the choices that made it.
    /// Null without the effect.
    Ref<EffectInstance> DoCreateEffectInstance(AVirtualDevice& device, int32_t type, uint32_t options, int32_t shader) {
        m_effectType = type;
        m_effectOptions = options;
        m_shader = shader;
        const Ref<IRenderEffect> effect = device.Caches().Effects().Acquire(Objects::Intern(kStockSolid));
        const Ref<EffectInstance> instance = effect ? effect->NewInstance() : nullptr;
        if (auto* solid = dynamic_cast<SolidEffectInstance*>(instance.Get())) {
            solid->ColorSource(ColorSource::kVertex);
            solid->VertexColorAlphaFlag(true);
        }
        m_instance = instance;
        return instance;
    }
    /// In the target's pixels (the viewport's): the size, and the least and greatest that it is held to.
    void UpdatePointSize(float size, float minimum, float maximum) { m_pointSize = {size, minimum, maximum}; }
    void UpdateLighting(float factor, const Vector3& lightVector, bool lightingMode, bool option, const Vector3& eye) {
        m_lighting = {true, factor, lightVector, lightingMode, option, eye};
    }
    /// 0 opaque, 1 invisible.
    void UpdateTransAlphaValue(float transparency) { m_transparency = transparency; }
    void UpdatePointColor(const Color& color) { m_pointColor = color; }
    /// From scan space to the space of the draw context's world matrix, and its inverse transposed for normals.
    void UpdateOriginalWorldMatrix(const PointMatrix& world, const PointMatrix& normal, bool transformFlag) {
        m_world = world;
        m_normal = normal;
        m_transformFlag = transformFlag;
    }
    /// The host's modelling matrix in double precision (row vectors), for a module that places its points more
    /// finely than the draw context's single-precision matrices do.
    void UpdateModelTransform(const PointMatrix& model) { m_model = model; }
    void UpdateGradientTexture(TextureInstance* texture) { m_gradient = texture; }
    void UpdateRegionTexture(TextureInstance* texture, uint32_t columns, float scale, float offset) {
        m_region = {texture, columns, scale, offset};
    }

    // What the base calls kept.

    struct Lighting {
        bool set = false;
        float factor = 0;
        Vector3 lightVector = {};
        bool lightingMode = false;
        bool option = false;
        Vector3 eye = {};
    };
    struct RegionTexture {
        Ref<TextureInstance> texture;
        uint32_t columns = 0;
        float scale = 0;
        float offset = 0;
    };

    const Ref<EffectInstance>& Instance() const { return m_instance; }
    int32_t EffectType() const { return m_effectType; }
    uint32_t EffectOptions() const { return m_effectOptions; }
    int32_t Shader() const { return m_shader; }
    const std::array<float, 3>& PointSize() const { return m_pointSize; }
    const Lighting& LightingValues() const { return m_lighting; }
    float Transparency() const { return m_transparency; }
    const Color& PointColor() const { return m_pointColor; }
    const PointMatrix& WorldMatrix() const { return m_world; }
    const PointMatrix& NormalMatrix() const { return m_normal; }
    bool TransformFlag() const { return m_transformFlag; }
    const PointMatrix& ModelTransform() const { return m_model; }
    const Ref<TextureInstance>& GradientTexture() const { return m_gradient; }
    const RegionTexture& RegionTextureValues() const { return m_region; }

private:
    uint32_t m_kind = 0;
    Ref<EffectInstance> m_instance;
    int32_t m_effectType = 0;
    uint32_t m_effectOptions = 0;
    int32_t m_shader = 0;
    std::array<float, 3> m_pointSize = {1, 1, 1};
    Lighting m_lighting;
    float m_transparency = 0;
    Color m_pointColor = {1, 1, 1, 1};
    PointMatrix m_world = kIdentityPointMatrix;
    PointMatrix m_normal = kIdentityPointMatrix;
    bool m_transformFlag = false;
    PointMatrix m_model = kIdentityPointMatrix;
    Ref<TextureInstance> m_gradient;
    RegionTexture m_region;
};

namespace PointRendererKind {
inline constexpr uint32_t kNative = 1;   ///< Draws through a virtual device's own buffers.
inline constexpr uint32_t kDecoded = 2;  ///< Decodes the points on the CPU first.
}  // namespace PointRendererKind

/// What draws the points; made by the module, held by reference.
class APointCloudRenderer : public Objects::ARefCounted {
public:
    /// The container of the next draws; null lets go of it.
    virtual void SetAttributes(PointAttributes* attributes) = 0;
    virtual PointAttributes* Attributes() const = 0;
    virtual void ActivateDrawContext(ADrawContext& context) = 0;
    virtual ADrawContext* DrawContext() const = 0;
    /// The most points that one draw draws.
    virtual uint32_t Budget() const = 0;
    virtual uint32_t Kind() const = 0;
};

/// The arguments of one draw, beside its context, container and renderer.
struct PointCloudDrawArguments {
    std::array<uint64_t, 2> scans = {};  ///< The handles of the scans to draw; 0 for none.
    int32_t level = 0;                   ///< How far the draw may degrade the cloud.
    double budget = 0;                   ///< Milliseconds that the draw may take.
    uint32_t mode = 0;
    uint32_t value = 0;     ///< The caller's second flags value, passed through.
    bool modeFlag = false;  ///< The caller's mode 2, as a flag.
    bool flag = false;      ///< The caller's flag bit 0x10.
};

/// The module's object, answered by its export.
class IPointCloudModule {
public:
    /// New renderers, with no references yet.
    virtual APointCloudRenderer* NewNativeRenderer(AVirtualDevice& device, uint32_t budget) = 0;
    virtual APointCloudRenderer* NewDecodedRenderer(uint32_t budget) = 0;
    virtual bool Draw(const PointCloudDrawArguments& arguments, ADrawContext& context, PointAttributes& attributes,
                      APointCloudRenderer& renderer) = 0;

    // For test hosts: see the `Testing` functions below.

    struct ScanPoint {
        float x = 0, y = 0, z = 0;
        uint32_t color = 0xFFFFFFFF;  ///< 0xAARRGGBB.
        float intensity = 0;          ///< 0 to 1: where the gradient types take the point's colour.
        /// The surface's normal at the point, in scan space, of any length; all zero for none.
        float nx = 0, ny = 0, nz = 0;
    };
    struct Scan {
        std::vector<ScanPoint> points;
        Vrhm::Scan::ScanTransform transform;
        std::wstring region;  ///< The region that the scan belongs to; empty for none.
    };
    struct DrawRecord {
        PointCloudDrawArguments arguments;
        uint32_t rendererKind = 0;
        uint32_t rendererBudget = 0;
        bool containerSet = false;  ///< The renderer held the container that was drawn with.
        uint32_t containerKind = 0;
        uint32_t points = 0;  ///< Drawn.
        /// Lights of the scheme that the draw context held.
        uint32_t lights = 0;
    };
    virtual uint64_t RegisterScan(const Scan& scan) = 0;
    virtual void ForgetScans() = 0;
    virtual std::vector<DrawRecord> TakeDraws() = 0;

protected:
    ~IPointCloudModule() = default;
};

inline constexpr wchar_t kPointCloudLibrary[] = L"QRNVerascanVX.dll";
inline constexpr char kPointCloudModuleExport[] = "QRNVerascanModule";
using PointCloudModuleFunction = IPointCloudModule* (*)();

/// The module, loaded on the first call and kept for the process; null when it cannot be loaded.
inline IPointCloudModule* PointCloudModule() {
    static IPointCloudModule* const module = [] {
        const HMODULE library = LoadLibraryW(kPointCloudLibrary);
        void* address = library ? reinterpret_cast<void*>(GetProcAddress(library, kPointCloudModuleExport)) : nullptr;
        const auto function = reinterpret_cast<PointCloudModuleFunction>(address);
        return function ? function() : nullptr;
    }();
    return module;
}

/// Draws from a virtual device's buffers.
struct PointCloudNativeRenderer {
    /// Null without the module.
    static Ref<APointCloudRenderer> Create(AVirtualDevice& device, uint32_t budget) {
        IPointCloudModule* module = PointCloudModule();
        return module ? module->NewNativeRenderer(device, budget) : nullptr;
    }
};

/// Decodes the points first, for devices without their own point buffers.
struct PointCloudDecodedRenderer {
    static Ref<APointCloudRenderer> Create(uint32_t budget) {
        IPointCloudModule* module = PointCloudModule();
        return module ? module->NewDecodedRenderer(budget) : nullptr;
    }
};

struct PointCloud {
    /// False without the module, or when the draw could not be made.
    static bool Draw(const std::array<uint64_t, 2>& scans, ADrawContext& context, PointAttributes& attributes,
                     APointCloudRenderer& renderer, int32_t level, double budget, uint32_t mode, uint32_t value,
                     bool modeFlag, bool flag) {
        IPointCloudModule* module = PointCloudModule();
        return module &&
               module->Draw({scans, level, budget, mode, value, modeFlag, flag}, context, attributes, renderer);
    }
};

/// For test hosts, which stand in for the scan files.
namespace Testing {

/// A handle for `ZT_Point_Cloud_Data::scans`; 0 without the module.
inline uint64_t RegisterScan(const IPointCloudModule::Scan& scan) {
    IPointCloudModule* module = PointCloudModule();
    return module ? module->RegisterScan(scan) : 0;
}
inline void ForgetScans() {
    if (IPointCloudModule* module = PointCloudModule())
        module->ForgetScans();
}
/// Every draw since the last call, oldest first.
inline std::vector<IPointCloudModule::DrawRecord> TakeDraws() {
    IPointCloudModule* module = PointCloudModule();
    return module ? module->TakeDraws() : std::vector<IPointCloudModule::DrawRecord>{};
}

}  // namespace Testing
}  // namespace QRN::Devices

extern "C" VERASCAN_API QRN::Devices::IPointCloudModule* QRNVerascanModule();
