// The flange of the drawing sheet as a shaded part, seen through the 3D device's camera: a lit shell cut open by a
// cutting plane, the edges of its faces, its bolts gathered into few draws, a scanned shaft as a point cloud, and the
// sheet's annotations drawn over the view by the same device.
#include <verascan/point_cloud.h>
#include <zarvo/camera.h>
#include <zarvo/geometry3d.h>
#include <zarvo/image.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <any>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "device3d/host_interface_3d.h"
#include "scenes/flange.h"
#include "scenes/scenes.h"

namespace Brivant::Demo {
namespace {

namespace Options = Graphics::Options;
using namespace Flange;

constexpr uint32_t kSteel = 0xFF9DAEC2;
constexpr uint32_t kCut = 0xFFD9844A;  // The faces that the cutting plane lays open.
constexpr uint32_t kBoltSteel = 0xFF5E6A78;
constexpr uint32_t kEdgeInk = 0xFF1B2430;

/// Steps around the axis of every turned face; the half that is drawn has half as many.
constexpr int kTurns = 128;
constexpr float kBoltHeadAcrossFlats = 18;
constexpr float kBoltHeadHeight = 8;
/// How far the edges are lifted off the faces towards the eye, in millimetres.
constexpr double kEdgeLift = 0.8;

/// The shaft that the flange sits on, as a scanner saw it.
constexpr float kShaftRadius = 21.5f;
constexpr float kShaftBottom = -40;
constexpr float kShaftTop = 110;
constexpr int kScanRings = 60;
constexpr int kScanPointsPerRing = 60;

/// The machined finish of the turned faces: rows of grey that vary a little, a texel a millimetre along the profile
/// and the same all the way round, as a lathe leaves them.
constexpr int kGrainRows = 64;

/// Turning marks: light rows and dark ones, from a fixed seed, so that every picture is the same.
ZT_Simple_Image_Texture TurningMarks() {
    ZT_Shared_Image image(1, kGrainRows, ZT_Raster_Format::RGB32);
    uint32_t noise = 0x9E3779B9;
    for (int y = 0; y < kGrainRows; ++y) {
        noise = noise * 1664525 + 1013904223;
        const auto level = static_cast<uint8_t>(216 + (noise >> 24) % 40);
        std::span<uint8_t> row = image->writable_row(y);
        row[0] = row[1] = row[2] = level;  // Blue, green, red.
        row[3] = 0xFF;
    }
    return ZT_Simple_Image_Texture(image);
}

/// A point of the flange's half section: distance from the axis and height along it, in millimetres.
struct ProfilePoint {
    float r = 0;
    float z = 0;
};

/// An edge of the profile turned about the axis. A fillet's edges carry the normals of its arc at their ends; the
/// others are flat in the profile, so that the part keeps its creases.
struct ProfileEdge {
    ProfilePoint from;
    ProfilePoint to;
    ZT_Vector fromNormal;  ///< In the profile's plane: (r, z) as (x, z).
    ZT_Vector toNormal;
};

ZT_Vector Normalized(float x, float y, float z) {
    const float length = std::hypot(x, y, z);
    return {x / length, y / length, z / length};
}

/// The closed outline of the half section, anticlockwise in (r, z), the material on its left.
std::vector<ProfilePoint> Profile() {
    const float rimTop = kPlateThickness;
    std::vector<ProfilePoint> profile = {
        {kRecessRadius, 0}, {kRimRadius - kChamfer, 0}, {kRimRadius, kChamfer}, {kRimRadius, rimTop}};
    // The fillet between the plate and the hub: a quarter circle about (hub + fillet, plate + fillet).
    constexpr int kFilletSteps = 6;
    for (int i = 0; i <= kFilletSteps; ++i) {
        const float angle = -kPi / 2 - i * (kPi / 2) / kFilletSteps;
        profile.push_back(
            {kHubRadius + kFillet + kFillet * std::cos(angle), rimTop + kFillet + kFillet * std::sin(angle)});
    }
    profile.insert(profile.end(), {{kHubRadius, kLength - kChamfer},
                                   {kHubRadius - kChamfer, kLength},
                                   {kBoreRadius, kLength},
                                   {kBoreRadius, kRecessDepth},
                                   {kRecessRadius, kRecessDepth}});
    return profile;
}

bool OnFillet(ProfilePoint point) {
    const float dr = point.r - (kHubRadius + kFillet);
    const float dz = point.z - (kPlateThickness + kFillet);
    return std::abs(std::hypot(dr, dz) - kFillet) < 1e-3f && point.r <= kHubRadius + kFillet &&
           point.z <= kPlateThickness + kFillet;
}

std::vector<ProfileEdge> ProfileEdges() {
    const std::vector<ProfilePoint> profile = Profile();
    std::vector<ProfileEdge> edges;
    for (size_t i = 0; i < profile.size(); ++i) {
        const ProfilePoint from = profile[i];
        const ProfilePoint to = profile[(i + 1) % profile.size()];
        // The outward normal of an anticlockwise outline is the edge turned clockwise.
        const ZT_Vector flat = Normalized(to.z - from.z, 0, -(to.r - from.r));
        const auto arcNormal = [](ProfilePoint point) {
            // Away from the material: towards the fillet's centre.
            return Normalized(kHubRadius + kFillet - point.r, 0, kPlateThickness + kFillet - point.z);
        };
        const bool fillet = OnFillet(from) && OnFillet(to);
        edges.push_back({from, to, fillet ? arcNormal(from) : flat, fillet ? arcNormal(to) : flat});
    }
    return edges;
}

float TurnAngle(int step) {
    return static_cast<float>(step % kTurns) * 2 * kPi / kTurns;
}

ZT_Point Turned(ProfilePoint point, float angle) {
    return {point.r * std::cos(angle), point.r * std::sin(angle), point.z};
}

ZT_Vector Turned(ZT_Vector normal, float angle) {
    return {normal.x * std::cos(angle), normal.x * std::sin(angle), normal.z};
}

/// Every turned face as one run of corners in strip order, all the way round, wound anticlockwise seen from outside;
/// the last step meets the first on the very same points, so that no seam opens.
ZT_Shell TurnedShell() {
    std::vector<ZT_Point> points;
    std::vector<ZT_Vector> normals;
    std::vector<ZT_Parameter> texels;
    std::vector<int32_t> sizes;
    std::vector<int32_t> corners;
    float along = 0;
    for (const ProfileEdge& edge : ProfileEdges()) {
        const float length = std::hypot(edge.to.r - edge.from.r, edge.to.z - edge.from.z);
        sizes.push_back(2 * (kTurns + 1));
        for (int step = 0; step <= kTurns; ++step) {
            const float angle = TurnAngle(step);
            corners.push_back(static_cast<int32_t>(points.size()));
            points.push_back(Turned(edge.to, angle));
            normals.push_back(Turned(edge.toNormal, angle));
            texels.push_back({0, (along + length) / kGrainRows, 0});
            corners.push_back(static_cast<int32_t>(points.size()));
            points.push_back(Turned(edge.from, angle));
            normals.push_back(Turned(edge.fromNormal, angle));
            texels.push_back({0, along / kGrainRows, 0});
        }
        along += length;
    }
    ZT_Shell shell(points);
    ZT_Complex_Segment_Set_Data& data = shell.Detach();
    data.set_polygons(sizes, corners);
    data.set_vertex_normals(normals);
    data.set_corner_list(ZT_Corner_List::Normal, corners);
    data.set_vertex_parameters(texels, 1);
    data.set_corner_list(ZT_Corner_List::Texture0, corners);
    return shell;
}

/// The corners of a convex polygon in the order of a triangle strip: first, second, last, third, second last...
std::vector<ProfilePoint> StripOrder(const std::vector<ProfilePoint>& convex) {
    std::vector<ProfilePoint> strip;
    for (size_t low = 0, high = convex.size() - 1; low <= high; ++low, --high) {
        strip.push_back(convex[low]);
        if (low != high)
            strip.push_back(convex[high]);
        if (high == 0)
            break;
    }
    return strip;
}

/// The faces that close the cut: the half section on either side of the axis, in the plane y = 0, facing -y.
ZT_Shell CutFaces() {
    std::vector<std::vector<ProfilePoint>> pieces = {
        // The plate outside the recess, the plate between bore and recess, and the hub.
        {{kRecessRadius, 0},
         {kRimRadius - kChamfer, 0},
         {kRimRadius, kChamfer},
         {kRimRadius, kPlateThickness},
         {kRecessRadius, kPlateThickness}},
        {{kBoreRadius, kRecessDepth},
         {kRecessRadius, kRecessDepth},
         {kRecessRadius, kPlateThickness},
         {kBoreRadius, kPlateThickness}},
        {{kBoreRadius, kPlateThickness},
         {kHubRadius, kPlateThickness},
         {kHubRadius, kLength - kChamfer},
         {kHubRadius - kChamfer, kLength},
         {kBoreRadius, kLength}},
    };
    // The fillet as a fan from the corner it rounds.
    std::vector<ProfilePoint> arc;
    for (const ProfilePoint& point : Profile())
        if (OnFillet(point))
            arc.push_back(point);
    for (size_t i = 0; i + 1 < arc.size(); ++i)
        pieces.push_back({{kHubRadius, kPlateThickness}, arc[i], arc[i + 1]});

    std::vector<ZT_Point> points;
    std::vector<int32_t> sizes;
    std::vector<int32_t> corners;
    for (const float side : {1.0f, -1.0f}) {
        for (const std::vector<ProfilePoint>& piece : pieces) {
            std::vector<ProfilePoint> strip = StripOrder(piece);
            // Anticlockwise in (r, z) faces -y on the side x = r, and +y mirrored: keep every face turned to -y.
            if (side > 0)
                std::ranges::reverse(strip);
            sizes.push_back(static_cast<int32_t>(strip.size()));
            for (const ProfilePoint& corner : strip) {
                corners.push_back(static_cast<int32_t>(points.size()));
                points.push_back({side * corner.r, 0, corner.z});
            }
        }
    }
    ZT_Shell shell(points);
    shell.Detach().set_polygons(sizes, corners);
    shell.Detach().set_vertex_normals(std::vector<ZT_Vector>(points.size(), {0, -1, 0}));
    shell.Detach().set_corner_list(ZT_Corner_List::Normal, corners);
    return shell;
}

/// The turned faces over the half that the plane keeps, each a strip of its own: their edges are the part's outline.
std::vector<ZT_Tristrip> KeptFaceStrips() {
    std::vector<ZT_Tristrip> strips;
    for (const ProfileEdge& edge : ProfileEdges()) {
        if (OnFillet(edge.from) && OnFillet(edge.to))
            continue;  // A fillet has no edges of its own, only where it meets its neighbours.
        std::vector<ZT_Point> points;
        for (int step = 0; step <= kTurns / 2; ++step) {
            const float angle = TurnAngle(step);
            points.push_back(Turned(edge.from, angle));
            points.push_back(Turned(edge.to, angle));
        }
        strips.emplace_back(points);
    }
    return strips;
}

/// A hexagonal bolt head on the plate: its six sides as one strip, and its top as another.
std::array<ZT_Tristrip, 2> BoltHead(int bolt) {
    const float at = kPi / 2 + bolt * 2 * kPi / kBolts;
    const float cx = kBoltCircleRadius * std::cos(at);
    const float cy = kBoltCircleRadius * std::sin(at);
    const float corner = kBoltHeadAcrossFlats / std::sqrt(3.0f);
    const float bottom = kPlateThickness;
    const float top = kPlateThickness + kBoltHeadHeight;
    const auto cornerAt = [&](int i, float z) {
        const float angle = at + i * kPi / 3;
        return ZT_Point{cx + corner * std::cos(angle), cy + corner * std::sin(angle), z};
    };
    std::vector<ZT_Point> sides;
    for (int i = 0; i <= 6; ++i) {
        sides.push_back(cornerAt(i % 6, top));
        sides.push_back(cornerAt(i % 6, bottom));
    }
    const std::vector<ZT_Point> cap = {cornerAt(0, top), cornerAt(1, top), cornerAt(5, top),
                                       cornerAt(2, top), cornerAt(4, top), cornerAt(3, top)};
    std::array<ZT_Tristrip, 2> head = {ZT_Tristrip(sides), ZT_Tristrip(cap)};
    for (ZT_Tristrip& strip : head)
        strip.Detach().generate_segment_normals(ZT_Connectivity_Kind::Tristrip);
    return head;
}

/// The scanned shaft: rings of points with a little of a scanner's noise, coloured by height.
ZT_Point_Cloud ScannedShaft() {
    QRN::Devices::IPointCloudModule::Scan scan;
    uint32_t noise = 0x2545F491;
    const auto jitter = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<float>(noise % 1000) / 1000 - 0.5f;
    };
    for (int ring = 0; ring < kScanRings; ++ring) {
        const float t = static_cast<float>(ring) / (kScanRings - 1);
        const float z = kShaftBottom + t * (kShaftTop - kShaftBottom);
        const auto channel = [t](float low, float high) {
            return static_cast<uint32_t>(std::lround(low + t * (high - low)));
        };
        const uint32_t color = 0xFF000000 | channel(40, 230) << 16 | channel(120, 70) << 8 | channel(220, 60);
        for (int i = 0; i < kScanPointsPerRing; ++i) {
            const float angle = (i + 0.5f * (ring % 2)) * 2 * kPi / kScanPointsPerRing;
            const float radius = kShaftRadius + 0.3f * jitter();
            scan.points.push_back({radius * std::cos(angle), radius * std::sin(angle), z + 0.4f * jitter(), color});
        }
    }
    ZT_Point_Cloud cloud;
    ZT_Point_Cloud_Data& data = cloud.Detach();
    data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
    data.settings.point_size = {2, 1, 8};
    return cloud;
}

/// An orthographic camera looking down on the part from the front right, and where it puts a point in the window.
class ModelCamera {
public:
    static constexpr float kPixelsPerMillimetre = 2.3f;
    /// Where the middle of the part lands, in window pixels.
    static constexpr ZT_Point kPartCenter = {330, 360};

    ModelCamera() {
        const ZT_Vector_D toEye = {1.1, -1.5, 1.25};
        const double length = std::hypot(toEye.x, toEye.y, toEye.z);
        m_forward = {-toEye.x / length, -toEye.y / length, -toEye.z / length};
        m_right = Normalized(m_forward.y * 1 - 0, 0 - m_forward.x * 1, 0);  // forward x (0, 0, 1)
        m_upward = {m_right.y * static_cast<float>(m_forward.z) - m_right.z * static_cast<float>(m_forward.y),
                    m_right.z * static_cast<float>(m_forward.x) - m_right.x * static_cast<float>(m_forward.z),
                    m_right.x * static_cast<float>(m_forward.y) - m_right.y * static_cast<float>(m_forward.x)};
        // The target that puts the part's middle at its place in the window.
        const ZT_Point middle = {0, 0, kLength / 3};
        const float dx = (kPartCenter.x - kSceneWidth / 2.0f) / kPixelsPerMillimetre;
        const float dy = (kPartCenter.y - kSceneHeight / 2.0f) / kPixelsPerMillimetre;
        m_target = {middle.x - dx * m_right.x - dy * m_upward.x, middle.y - dx * m_right.y - dy * m_upward.y,
                    middle.z - dx * m_right.z - dy * m_upward.z};
    }

    /// A move of `distance` millimetres towards the eye, which changes nothing but depth.
    ZT_Matrix TowardsEye(double distance) const {
        return ZT_Matrix(ZT_Matrix_Elements<double>{{{1, 0, 0, 0},
                                                     {0, 1, 0, 0},
                                                     {0, 0, 1, 0},
                                                     {-distance * m_forward.x, -distance * m_forward.y,
                                                      -distance * m_forward.z, 1}}},
                         ZT_Precision::Single);
    }

    ZT_Camera Camera() const {
        constexpr double kEyeDistance = 1000;
        return ZT_Camera({.position = {m_target.x - kEyeDistance * m_forward.x, m_target.y - kEyeDistance * m_forward.y,
                                       m_target.z - kEyeDistance * m_forward.z},
                          .target = {m_target.x, m_target.y, m_target.z},
                          .up = {0, 0, 1},
                          .field_width = kSceneWidth / kPixelsPerMillimetre,
                          .field_height = kSceneHeight / kPixelsPerMillimetre,
                          .projection = 1},
                         ZT_Precision::Single);
    }

    /// The window pixel, y upwards, of a point of the model.
    ZT_Point Window(ZT_Point point) const {
        const float x = point.x - m_target.x;
        const float y = point.y - m_target.y;
        const float z = point.z - m_target.z;
        return {kSceneWidth / 2.0f + kPixelsPerMillimetre * (x * m_right.x + y * m_right.y + z * m_right.z),
                kSceneHeight / 2.0f + kPixelsPerMillimetre * (x * m_upward.x + y * m_upward.y + z * m_upward.z)};
    }

    /// Pixels to the millimetre along the axis, which stands upright in the window.
    float AxisScale() const { return kPixelsPerMillimetre * m_upward.z; }
    /// A circle about the axis is an ellipse in the window, as wide as the circle and this much of it high.
    float CircleHeight() const { return std::sqrt(1 - m_upward.z * m_upward.z); }

private:
    ZT_Vector_D m_forward;
    ZT_Vector m_right;
    ZT_Vector m_upward;
    ZT_Point m_target;
};

/// The light that casts the part's shadows: from the front left, above, so that the shadows of the hub and the bolts
/// fall across the plate towards the back right, where the eye sees them. A light from nearer the eye's own side would
/// lay each shadow behind what casts it.
ZT_Light KeyLight() {
    return ZT_Light::distant({0.85, 0.83, 0.8}, {1.0, 0.7, -1.0});
}

/// The key light's depth map: its camera looks along the light at the plate, orthographic, and sees the whole part.
/// A texel is 0.2 mm across the light, so that a small bias keeps a lit face from shadowing itself.
constexpr int kShadowMapSide = 1024;
ZT_Shadow_Map KeyLightShadowMap() {
    const ZT_Light light = KeyLight();
    const ZT_Vector_D way = light->vector;
    const double length = std::hypot(way.x, way.y, way.z);
    constexpr double kDistance = 400;
    const ZT_Point_D target = {0, 0, kPlateThickness};
    return ZT_Shadow_Map(
        ZT_Shared_Image(kShadowMapSide, kShadowMapSide, ZT_Raster_Format::RGB32), light,
        ZT_Camera({.position = {target.x - kDistance * way.x / length, target.y - kDistance * way.y / length,
                                target.z - kDistance * way.z / length},
                   .target = target,
                   .up = {0, 0, 1},
                   .field_width = 2.5 * kRimRadius,
                   .field_height = 2.5 * kRimRadius,
                   .projection = 1},
                  ZT_Precision::Single));
}

/// The model, made once for each view: the driver keeps its GPU copies on it from one picture to the next.
struct ModelGeometry {
    ZT_Shell part = TurnedShell();
    ZT_Simple_Image_Texture marks = TurningMarks();
    ZT_Shell cutFaces = CutFaces();
    std::vector<ZT_Tristrip> edges = KeptFaceStrips();
    std::vector<ZT_Tristrip> bolts = [] {
        std::vector<ZT_Tristrip> strips;
        for (int bolt = 0; bolt < kBolts; ++bolt)
            for (const ZT_Tristrip& strip : BoltHead(bolt))
                strips.push_back(strip);
        return strips;
    }();
    ZT_Point_Cloud shaft = ScannedShaft();
    /// The key light's map, rendered once; the set is what the option "Shadow Map Set" points to while the view lives.
    ZT_Shadow_Map_Set shadows{.maps = {KeyLightShadowMap()}};
};

ModelGeometry& GeometryOf(Host::View& view) {
    std::any& data = view.HostData();
    if (!std::any_cast<ModelGeometry>(&data))
        data = ModelGeometry();
    return *std::any_cast<ModelGeometry>(&data);
}

/// A material of the colour, with a highlight of `specular` grey that narrows as `shininess` grows, and the
/// texture's colours over it.
ZT_Surface Finish(uint32_t color, float specular, float shininess, ZT_Texture texture = {}) {
    const ZT_RGB32 rgb = ZT_RGB32::from_argb(color);
    const ZT_RGBA diffuse{rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, 1};
    return ZT_Surface({.kind = ZT_Surface_Kind::Standard,
                       .ambient = diffuse,
                       .diffuse = diffuse,
                       .specular = {specular, specular, specular, 1},
                       .shininess = shininess,
                       .texture = std::move(texture)});
}

ZT_Rendition ModelView(Host::View& view, const ModelCamera& camera, uint32_t color) {
    ZT_Rendition model = view.Pen(color);
    model.set_view_rectangle(view.Bounds());
    model.set_window_sub_rectangle(view.Bounds());
    model.set_camera(camera.Camera());
    model.set_depth_test(true);
    model.set_light_list(ZT_Light_List(
        {ZT_Light::ambient({0.35, 0.35, 0.38}), KeyLight(), ZT_Light::distant({0.3, 0.32, 0.38}, {1, 0.3, 0.4})}));
    return model;
}

/// The plane through the axis that takes away the half in front, y < 0.
ZT_Cutting_Plane_Set CuttingPlane() {
    return ZT_Cutting_Plane_Set({{.a = 0, .b = -1, .c = 0, .d = 0}});
}

void DrawPart(Host::View& view, const ModelCamera& camera, ModelGeometry& model) {
    ZT_Rendition steel = ModelView(view, camera, kSteel);
    steel.set_surface(Finish(kSteel, 0.45f, 10, model.marks));
    steel.set_cutting_planes(CuttingPlane());
    view.Draw(ZT_Actions::Shell3D, steel, model.part);

    // The turned faces once more with the key light's map applied, which darkens them where the hub and the bolts
    // hide them from the light. The pass lies a little nearer the eye than the lit faces, so that it passes their
    // depth test; it comes before the faces that close the cut, which would otherwise take that darkening along the
    // edges where they meet the turned faces. It writes no depth, or it would hide the scanned points that lie just
    // inside the bore.
    const auto depthWrite = view.Find(Options::ZBufferWrite);
    if (depthWrite)
        (*depthWrite)(&view.Device(), false);
    model.shadows.index = 0;
    view.Draw(ZT_Actions::Shell3D, steel, model.part);
    model.shadows.index = ZT_Shadow_Map_Set::kIdle;
    if (depthWrite)
        (*depthWrite)(&view.Device(), true);

    ZT_Rendition cut = ModelView(view, camera, kCut);
    cut.set_surface(Finish(kCut, 0, 0));
    view.Draw(ZT_Actions::Shell3D, cut, model.cutFaces);

    // The outlines of the kept faces, in screen space. A little nearer the eye than the faces, which the orthographic
    // camera shows in the very same place, so that the faces beside an edge never hide it.
    ZT_Rendition edges = ModelView(view, camera, kEdgeInk);
    edges.set_modelling_matrix(camera.TowardsEye(kEdgeLift));
    edges.set_face_flags(ZT_Face_Flag::Edges);
    edges.set_line_weight(2);
    for (ZT_Tristrip& strip : model.edges)
        view.Draw(ZT_Actions::Tristrip3D, edges, strip);
}

/// The bolt heads are many small strips of one rendition: gathered, they take a few draws instead of one each.
void DrawBolts(Host::View& view, const ModelCamera& camera, ModelGeometry& model) {
    ZT_Rendition bolts = ModelView(view, camera, kBoltSteel);
    bolts.set_shading_mode(ZT_Shading_Mode::Flat);
    bolts.set_surface(Finish(kBoltSteel, 0.3f, 6));
    bolts.set_cutting_planes(CuttingPlane());
    const auto begin = view.Find(Options::BeginConsolidation);
    const auto end = view.Find(Options::EndConsolidation);
    if (begin)
        (*begin)(&view.Device());
    for (ZT_Tristrip& strip : model.bolts)
        view.Draw(ZT_Actions::Tristrip3D, bolts, strip);
    if (end)
        (*end)(&view.Device());
}

void DrawShaft(Host::View& view, const ModelCamera& camera, const ModelGeometry& model) {
    if (const auto draw = view.Find(Options::DrawPointCloud))
        (*draw)(&view.Device(), ModelView(view, camera, kInk), model.shaft, 0);
}

/// The host's draw-order byte, which the 3D device reads wherever the host has pointed it. It is set only while the
/// sheet is drawn: in draw order the device lays each primitive over the last, as on paper, which is no way to draw a
/// model.
bool g_drawOrder = false;

/// The sheet's border, title block and notes, which lie clear of the part, go the 2D pipeline's way: the 3D device
/// takes it while the host is in Quib mode with its draw-order byte set.
void DrawSheet(Host::View& view) {
    const auto quibMode = view.Find(Options::SetQuibMode);
    if (quibMode)
        (*quibMode)(true, &view.Device());
    g_drawOrder = true;
    Sheet sheet(view);
    DrawFrame(sheet);
    sheet.Label({594, 140}, L"MODEL  \u2013  SECTION A\u2013A", 15, Align::Left, kFaintInk);
    g_drawOrder = false;
    if (quibMode)
        (*quibMode)(false, &view.Device());
}

/// The marks on the part go the 3D device's own way, the engine path, over the model where the camera puts it.
void DrawMarks(Host::View& view, const ModelCamera& camera) {
    Sheet sheet(view);
    // The hub's length, upright beside it.
    const ZT_Point hubFoot = camera.Window({-kHubRadius, 0, kPlateThickness});
    const ZT_Point hubTop = camera.Window({-kHubRadius, 0, kLength});
    Dimension(sheet, hubFoot, hubTop, {-120 - (hubFoot.x - camera.Window({-kRimRadius, 0, 0}).x), 0},
              camera.AxisScale());
    const ZT_Point rim = camera.Window({kRimRadius, 0, kPlateThickness / 2});
    Note(sheet, rim, 4, -0.5f, 70, L"\u00D8160");
    const ZT_Point bore = camera.Window({0, kBoreRadius, kLength});
    Note(sheet, bore, 2, 1.1f, 110, L"\u00D844 BORE");

    // The user has dragged a box over one bolt head, and the hub's top edge is highlighted.
    const float bolt = kPi / 2 - 2 * kPi / kBolts;
    const ZT_Point head = camera.Window({kBoltCircleRadius * std::cos(bolt), kBoltCircleRadius * std::sin(bolt),
                                         kPlateThickness + kBoltHeadHeight / 2});
    const ZT_Point low{std::round(head.x) - 40, std::round(head.y) - 34};
    const ZT_Point high{low.x + 80, low.y + 68};
    sheet.FillBox(WithAlpha(kBlue, 36), low, high);
    sheet.Box({.color = kBlue}, low, high);
    const ZT_Point hubEdge = camera.Window({0, 0, kLength});
    const float across = (kHubRadius - kChamfer) * ModelCamera::kPixelsPerMillimetre;
    // The cutting plane leaves the far half of the edge standing: half way round the ellipse from where the plane
    // cuts the edge on the right, to where it cuts it on the left.
    const ZT_Point cutEnd = camera.Window({kHubRadius - kChamfer, 0, kLength});
    const ZT_Point radii = {across, across * camera.CircleHeight()};
    const float start = std::atan2((cutEnd.y - hubEdge.y) / radii.y, (cutEnd.x - hubEdge.x) / radii.x);
    sheet.Arc({.weight = 3, .highlighted = true}, hubEdge, radii, start, start + kPi);
}

}  // namespace

void DrawIntoShadowMap(Host::View& view, const ZT_Shadow_Map& map, int side,
                       const std::function<void(const ZT_Rendition& light)>& drawCasters) {
    ZT_Device_Data& device = view.Device();
    device.set_option("Render Shadow Map Target", &map);
    view.Establish();
    device.begin_picture_all();
    ZT_Rendition light(device);
    const ZT_Int_Rectangle whole{0, side - 1, 0, side - 1};
    light.set_window_rectangle(whole);
    light.set_view_rectangle(whole);
    light.set_window_sub_rectangle(whole);
    light.set_window_color(ZT_RGB32::from_argb(0xFFFFFFFF));
    light.set_camera(map->camera);
    light.set_depth_test(true);
    view.Draw(ZT_Actions::Window, light);
    view.Draw(ZT_Actions::Background, light);
    drawCasters(light);
    device.end_picture_all();
    device.set_option("Render Shadow Map Target", nullptr);
}

/// Draws what the key light sees into its map: the part as the cutting plane leaves it, its cut faces and the bolts.
void RenderShadowMap(Host::View& view, ModelGeometry& model) {
    DrawIntoShadowMap(view, model.shadows.maps.front(), kShadowMapSide, [&](const ZT_Rendition& light) {
        ZT_Rendition kept = light;
        kept.set_cutting_planes(CuttingPlane());
        view.Draw(ZT_Actions::Shell3D, kept, model.part);
        view.Draw(ZT_Actions::Shell3D, light, model.cutFaces);
        for (ZT_Tristrip& strip : model.bolts)
            view.Draw(ZT_Actions::Tristrip3D, kept, strip);
    });
}

/// How far a surface is pushed towards the key light before its depth is compared with the map's, in millimetres: more
/// than the plate's depth changes over the two texels that are blended, so that a lit face does not shadow itself.
constexpr float kShadowBias = 1;

void SetShadowBias(Host::View& view, float bias) {
    // Any pointer but null asks for the status commands.
    view.Device().set_option(Options::Status.name, static_cast<const void*>(&view));
    view.Establish();
    if (const auto status = view.Find(Options::Status)) {
        Graphics::VX_StatusRequest request{.value = std::bit_cast<uint32_t>(bias)};
        const auto command = static_cast<int32_t>(Graphics::VX_Status::SetMaterialFloat);
        (*status)(&request, &command);
    }
}

void PrepareModel(Host::View& view) {
    ModelGeometry& model = GeometryOf(view);
    view.Device().set_option("Use Draw Order Z Address", static_cast<const void*>(&g_drawOrder));
    SetShadowBias(view, kShadowBias);
    RenderShadowMap(view, model);
    view.Device().set_option("Shadow Map Set", static_cast<const void*>(&model.shadows));
    view.Establish();
}

void DrawModel(Host::View& view) {
    const ModelCamera camera;
    ModelGeometry& model = GeometryOf(view);
    DrawSheet(view);
    DrawPart(view, camera, model);
    DrawBolts(view, camera, model);
    DrawShaft(view, camera, model);
    DrawMarks(view, camera);
}

}  // namespace Brivant::Demo
