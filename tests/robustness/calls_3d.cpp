#include "calls_3d.h"

#include <verascan/point_cloud.h>
#include <zarvo/actions.h>
#include <zarvo/camera.h>
#include <zarvo/geometry3d.h>
#include <zarvo/lighting.h>
#include <zarvo/material.h>
#include <zarvo/shadow_map.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "call_stream.h"
#include "device3d/host_interface_3d.h"

namespace Brivant::Graphics::Testing {

/// What a host keeps of its own from call to call: its geometry, render buffers, light lists and textured shaders, a
/// few of each kind, the oldest let go of first.
class KeptHostObjects {
public:
    /// A textured shader, and the image behind it that the host paints anew now and then.
    struct TexturedShader {
        ZT_Shader shader;
        ZT_Shared_Image image;
    };

    template <class Kept>
    std::vector<Kept>& Of() {
        return std::get<std::vector<Kept>>(m_kept);
    }

private:
    std::tuple<std::vector<ZT_Shell>, std::vector<ZT_Tristrip>, std::vector<ZT_Linestrip>, std::vector<ZT_Point_Set>,
               std::vector<ZT_RenderBuffer>, std::vector<ZT_Light_List>, std::vector<TexturedShader>>
        m_kept;
};

namespace {

using Host::View;
namespace Record = ZT_Actions;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
/// The most calls that one consolidation bracket holds.
constexpr int kMostConsolidated = 6;

ZT_Precision Precision(StreamRandom& random) {
    return random.OneIn(2) ? ZT_Precision::Single : ZT_Precision::Double;
}

/// Whether a handle that a 3D call hands the device is to be an empty one: now and then in a stream that hands them,
/// and never in another, which then draws no number for it and so picks as it always did.
bool NullHandle(CallContext& context) {
    return context.stream.HandsNullHandles() && context.Random().OneIn(10);
}

/// The most objects of one kind that a stream keeps.
constexpr size_t kMostKept = 6;

/// In a stream that keeps host objects, now and then one of those of its kind, to hand the device again in place of a
/// new one; else none, and a stream that keeps none draws no number for it. Once drawn, the host now and then lets go
/// of it: the call's own copy is then the last, and the object goes as the call ends.
template <class Kept>
std::optional<Kept> TakeKept(CallContext& context) {
    KeptHostObjects* kept = context.stream.Kept();
    if (!kept || !context.Random().OneIn(4))
        return std::nullopt;
    std::vector<Kept>& objects = kept->Of<Kept>();
    if (objects.empty())
        return std::nullopt;
    const auto chosen = objects.begin() + context.Random().Below(int(objects.size()));
    Kept object = *chosen;
    if (context.Random().OneIn(3))
        objects.erase(chosen);
    return object;
}

/// Now and then keeps a new object for later calls; with as many kept as it keeps, the oldest is let go of, as the
/// device may still hold what it made of it.
template <class Kept>
void Keep(CallContext& context, const Kept& object) {
    KeptHostObjects* kept = context.stream.Kept();
    if (!kept || !context.Random().OneIn(3))
        return;
    std::vector<Kept>& objects = kept->Of<Kept>();
    if (objects.size() >= kMostKept)
        objects.erase(objects.begin());
    objects.push_back(object);
}

std::vector<ZT_Point> WorldPoints(CallContext& context, int count);

// A host's changes in place to an object that it has drawn, which every holder sees.

/// New points about the window; a hostile host now and then gives fewer than before, so that the lists and arrays that
/// index them reach past them.
void ChangeInPlace(CallContext& context, ZT_Point_Set_Data& data) {
    const int count = data.point_count();
    data.set_points(WorldPoints(context, context.values.IsHostile() && context.Random().OneIn(4) ? count / 2 : count));
}
/// Of geometry: its points.
template <class Geometry>
void ChangeInPlace(CallContext& context, Geometry& geometry) {
    ChangeInPlace(context, static_cast<ZT_Point_Set_Data&>(geometry.Stamp(true)));
}
void ChangeInPlace(CallContext& context, ZT_RenderBuffer& buffer) {
    ZT_RenderBuffer_Data& data = buffer.Stamp(true);
    data.set_color(context.values.Color(true), context.Random().OneIn(2));
    data.set_shading(!data.shading());
}
/// Another light in place of one, or, of a hostile host, none left.
void ChangeInPlace(CallContext& context, ZT_Light_List& list) {
    std::vector<ZT_Light>& lights = list.Stamp(true).lights;
    if (lights.empty())
        return;
    if (context.values.IsHostile() && context.Random().OneIn(4)) {
        lights.clear();
        return;
    }
    const ZT_Vector_D direction{context.Random().Real(-1, 1), context.Random().Real(-1, 1), -1};
    lights[size_t(context.Random().Below(int(lights.size())))] =
        ZT_Light::distant({float(context.Random().Real(0.3, 1)), 1, 1}, direction);
}
/// The image painted anew, which invalidates what was cached on it, as the host's contract asks.
void ChangeInPlace(CallContext& context, KeptHostObjects::TexturedShader& textured) {
    ZT_Image_Data& image = *textured.image;
    for (int row = 0; row < image.height(); ++row) {
        for (uint8_t& byte : image.writable_row(row))
            byte = static_cast<uint8_t>(context.Random().Next());
    }
    image.invalidate_cached_data();
}

/// A kept object of the kind, changed in place first now and then, or else a new one from `make`, kept now and then.
template <class Kept, class Make>
Kept KeptOrNew(CallContext& context, Make make) {
    if (std::optional<Kept> kept = TakeKept<Kept>(context)) {
        if (context.Random().OneIn(2))
            ChangeInPlace(context, *kept);
        return *std::move(kept);
    }
    Kept made = make();
    Keep(context, made);
    return made;
}

/// A camera that sees the whole window: orthographic at one unit a pixel with world (x, y) on the centre of pixel
/// (x, y), or perspective from a little off the axis. A hostile one now and then is singular or not a number.
ZT_Camera Camera(CallValues& values, const View& view) {
    StreamRandom& random = values.Random();
    const double centerX = view.Width() / 2.0 - 0.5;
    const double centerY = view.Height() / 2.0 - 0.5;
    const bool perspective = random.OneIn(3);
    ZT_Camera_Setup setup{.position = {centerX, centerY, 10},
                          .target = {centerX, centerY, 0},
                          .field_width = double(view.Width()),
                          .field_height = double(view.Height()),
                          .projection = perspective ? 0 : 1};
    if (perspective)
        setup.position = {centerX + random.Real(-5, 5), centerY + random.Real(-5, 5), random.Real(40, 200)};
    if (values.Strike()) {
        switch (random.Below(8)) {
            case 0: setup.position = setup.target; break;
            case 1: setup.field_width = setup.field_height = 0; break;
            case 2: setup.up = {0, 0, 1}; break;  // Along the line of sight.
            case 3: setup.near_factor = random.OneIn(2) ? 0 : -1; break;
            case 4: setup.depth_factor = random.OneIn(2) ? 0 : kInfinity; break;
            case 5: setup.position.x = kNaN; break;
            case 6: setup.field_width = kInfinity; break;
            case 7: setup.position.z = 1e19; break;
        }
    }
    return ZT_Camera(setup, Precision(random));
}

/// A modelling matrix that moves the model a little and turns it about z; a hostile one is NaN, infinite, singular
/// or huge.
ZT_Matrix ModellingMatrix(CallValues& values) {
    StreamRandom& random = values.Random();
    const double angle = random.Real(-0.3, 0.3);
    ZT_Matrix_Elements<double> elements{{{std::cos(angle), std::sin(angle), 0, 0},
                                         {-std::sin(angle), std::cos(angle), 0, 0},
                                         {0, 0, 1, 0},
                                         {random.Real(-4, 4), random.Real(-4, 4), 0, 1}}};
    if (values.Strike()) {
        constexpr double kEdges[] = {kNaN, kInfinity, 0, 1e19, -1e19};
        const double edge = random.Pick(std::span(kEdges));
        if (random.OneIn(2))
            elements[size_t(random.Below(4))][size_t(random.Below(4))] = edge;
        else
            for (auto& row : elements)
                row.fill(edge);
    }
    return ZT_Matrix(elements, Precision(random));
}

/// Lights of every kind; with `nullLight`, an empty light handle among them.
ZT_Light_List Lights(CallValues& values, bool nullLight) {
    StreamRandom& random = values.Random();
    std::vector<ZT_Light> lights;
    const int count = values.IsHostile() && random.OneIn(10) ? random.Between(9, 40) : random.Between(1, 3);
    for (int i = 0; i < count; ++i) {
        const ZT_Light_Color color{float(random.Real(0.2, 1)), float(random.Real(0.2, 1)), float(random.Real(0.2, 1))};
        const ZT_Vector_D direction{values.Real(-1, 1), values.Real(-1, 1), values.Real(-1, -0.2)};
        const ZT_Point_D position{values.Real(-50, 200), values.Real(-50, 200), values.Real(10, 100)};
        switch (random.Below(4)) {
            case 0: lights.push_back(ZT_Light::ambient(color)); break;
            case 1: lights.push_back(ZT_Light::distant(color, direction)); break;
            case 2: lights.push_back(ZT_Light::point(color, position)); break;
            case 3:
                lights.push_back(
                    ZT_Light::spot(color, position, direction, values.Real(0, 0.5), values.Real(0.5, 1.5)));
                break;
        }
    }
    if (nullLight)
        lights.insert(lights.begin() + random.Between(0, count), ZT_Light());
    return ZT_Light_List(std::move(lights));
}

ZT_Cutting_Plane_Set CuttingPlanes(CallValues& values, const View& view) {
    StreamRandom& random = values.Random();
    // Past eight planes the driver hands the geometry to the host.
    std::vector<ZT_Plane> planes(size_t(random.OneIn(8) ? random.Between(7, 12) : random.Between(1, 3)));
    for (ZT_Plane& plane : planes) {
        // Through a point of the window, facing a way in the plane of the window or a little out of it.
        const double angle = random.Real(0, 6.3);
        const float a = float(std::cos(angle));
        const float b = float(std::sin(angle));
        const float c = float(random.Real(-0.3, 0.3));
        const float x = values.Coordinate<float>(0, view.Width());
        const float y = values.Coordinate<float>(0, view.Height());
        plane = {a, b, c, -(a * x + b * y)};
    }
    return ZT_Cutting_Plane_Set(std::move(planes));
}

/// A shader or material whose texture is missing: a textured shader with no material, or with a material of no
/// texture or of a texture with no image, or a textured 2D material with no texture.
void SetEmptyTexture(ZT_Rendition& pen, StreamRandom& random) {
    switch (random.Below(4)) {
        case 0: pen.set_shader(ZT_Shader(ZT_Shader_Kind::Textured)); break;
        case 1: pen.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, ZT_Extended_Material(ZT_Texture()))); break;
        case 2:
            pen.set_shader(
                ZT_Shader(ZT_Shader_Kind::Textured, ZT_Extended_Material(ZT_Simple_Image_Texture(ZT_Shared_Image()))));
            break;
        case 3: pen.set_material(ZT_Basic_Textured_Material(ZT_Texture())); break;
    }
}

/// A textured shader of a small image of the host's, its texels anywhere.
KeptHostObjects::TexturedShader TexturedShader(CallValues& values) {
    StreamRandom& random = values.Random();
    ZT_Shared_Image image(random.Between(1, 8), random.Between(1, 8), ZT_Raster_Format::RGB32);
    for (int row = 0; row < image->height(); ++row) {
        for (uint8_t& byte : image->writable_row(row))
            byte = static_cast<uint8_t>(random.Next());
    }
    return {ZT_Shader(ZT_Shader_Kind::Textured, ZT_Extended_Material(ZT_Simple_Image_Texture(image))), image};
}

/// The pen of the call with a 3D view of the window, and now and then lights, cutting planes, a modelling matrix and
/// the face settings of surfaces; in a stream that hands empty handles, now and then an empty light among the lights
/// or an empty texture.
ZT_Rendition ViewOf(CallContext& context) {
    CallValues& values = context.values;
    StreamRandom& random = context.Random();
    const View& view = context.view;
    ZT_Rendition pen = context.pen;
    pen.set_window_rectangle(view.Bounds());
    pen.set_view_rectangle(view.Bounds());
    pen.set_window_sub_rectangle(view.Bounds());
    pen.set_camera(Camera(values, view));
    if (random.OneIn(2))
        pen.set_light_list(KeptOrNew<ZT_Light_List>(context, [&] { return Lights(values, NullHandle(context)); }));
    if (random.OneIn(5))
        pen.set_cutting_planes(CuttingPlanes(values, view));
    if (random.OneIn(4))
        pen.set_modelling_matrix(ModellingMatrix(values));
    if (random.OneIn(3)) {
        constexpr ZT_Shading_Mode kModes[] = {ZT_Shading_Mode::Flat, ZT_Shading_Mode::Smooth,
                                              ZT_Shading_Mode::PerPixel};
        pen.set_shading_mode(random.Pick(std::span(kModes)));
    }
    if (random.OneIn(4))
        pen.set_single_sided(true);
    if (random.OneIn(4))
        pen.set_depth_test(random.OneIn(2));
    if (random.OneIn(6)) {
        constexpr uint32_t kFlags[] = {ZT_Face_Flag::Blend, ZT_Face_Flag::ReverseCulling, ZT_Face_Flag::Edges,
                                       ZT_Face_Flag::IgnoreVertexColors, ZT_Face_Flag::IgnoreFaceColors};
        pen.set_face_flags(random.Pick(std::span(kFlags)) | (random.OneIn(3) ? ZT_Face_Flag::Edges : 0));
    }
    if (NullHandle(context))
        SetEmptyTexture(pen, random);
    else if (context.stream.Kept() && random.OneIn(6))
        pen.set_shader(
            KeptOrNew<KeptHostObjects::TexturedShader>(context, [&] { return TexturedShader(values); }).shader);
    return pen;
}

/// Points about the window in world space, a little before and behind the plane of the target.
std::vector<ZT_Point> WorldPoints(CallContext& context, int count) {
    const View& view = context.view;
    std::vector<ZT_Point> points(size_t(std::max(count, 0)));
    for (ZT_Point& point : points) {
        point = {context.values.Coordinate<float>(-view.Width() / 4.0, view.Width() * 1.25),
                 context.values.Coordinate<float>(-view.Height() / 4.0, view.Height() * 1.25),
                 context.values.Coordinate<float>(-3, 3)};
    }
    return points;
}

/// How many points a 3D primitive has: mostly a few, now and then many; a hostile count may be none, or a count far
/// beyond what one batch holds.
int PointCount(CallContext& context, int fewest) {
    if (context.values.IsHostile() && context.Random().OneIn(40))
        return 20000;
    return std::max(context.values.Count(fewest, context.Random().OneIn(10) ? 300 : 16), 0);
}

/// Normals, colours and texture coordinates at the vertices, now and then.
void AddVertexValues(CallContext& context, ZT_Vertex_Set_Data& data, int count) {
    StreamRandom& random = context.Random();
    CallValues& values = context.values;
    const size_t points = size_t(count);
    if (random.OneIn(2)) {
        std::vector<ZT_Vector> normals(points);
        for (ZT_Vector& normal : normals)
            normal = {float(values.Real(-0.3, 0.3)), float(values.Real(-0.3, 0.3)), 1};
        data.set_vertex_normals(normals);
    }
    if (random.OneIn(3)) {
        std::vector<ZT_RGB32> colors(points);
        for (ZT_RGB32& color : colors) {
            color = values.Color(true);
            // After the colour is drawn up, so that the call's other numbers stay as they are.
            if (context.stream.WithoutVertexColors())
                color = context.pen.color();
        }
        data.set_vertex_colors(colors);
    }
    if (random.OneIn(4)) {
        std::vector<ZT_Parameter> parameters(points);
        for (ZT_Parameter& parameter : parameters)
            parameter = {float(values.Real(0, 1)), float(values.Real(0, 1)), 0};
        const int width = random.Between(2, 3);
        // A host gives a point its width of parameters; a hostile one may give only one a point, which a driver must
        // not read past. The values repeat, so that the stream's numbers stay as they were.
        if (!values.IsHostile()) {
            parameters.resize(points * size_t(width));
            for (size_t i = points; i < parameters.size(); ++i)
                parameters[i] = parameters[i % points];
        }
        data.set_vertex_parameters(parameters, width);
    }
}

/// A connectivity list of values anywhere, and among them indices out of range: what a hostile host may hand.
std::vector<int32_t> WildConnectivity(CallContext& context, int points) {
    StreamRandom& random = context.Random();
    std::vector<int32_t> list(size_t(random.Between(0, 24)));
    for (int32_t& index : list) {
        const int32_t wild[] = {points,
                                ~points,
                                -1,
                                std::numeric_limits<int32_t>::max(),
                                std::numeric_limits<int32_t>::min(),
                                random.Between(0, std::max(points - 1, 0))};
        index = random.Pick(std::span(wild));
    }
    return list;
}

/// A shell among the window's points, of faces of three to five corners; drawn up before its view, whose numbers come
/// after its own.
ZT_Shell MakeShell(CallContext& c) {
    const int count = PointCount(c, 3);
    const std::vector<ZT_Point> points = WorldPoints(c, count);
    ZT_Shell shell(points);
    ZT_Complex_Segment_Set_Data& data = shell.Detach();
    // Faces of three to five corners among the points; with none, a shell of no faces.
    std::vector<int32_t> sizes;
    std::vector<int32_t> corners;
    if (count > 0) {
        const int faces = c.Random().Between(1, std::min(count, 40));
        for (int face = 0; face < faces; ++face) {
            const int size = c.Random().Between(3, 5);
            sizes.push_back(size);
            for (int corner = 0; corner < size; ++corner)
                corners.push_back(c.Random().Below(count));
        }
    }
    // Now and then a face whose corners are two points alone, which covers nothing.
    if (!sizes.empty() && c.Random().OneIn(6)) {
        const int32_t other = c.Random().Below(count);
        corners[1] = other;
        for (size_t corner = 2; corner < size_t(sizes.front()); ++corner)
            corners[corner] = other;
    }
    data.set_polygons(sizes, corners);
    if (c.values.Strike()) {
        // Corners out of range, in lists of the same length that the faces' sizes still add up to.
        for (int32_t& corner : corners) {
            if (c.Random().OneIn(3))
                corner = c.Random().OneIn(2) ? count + c.Random().Below(5) : -1 - c.Random().Below(5);
        }
        data.set_connectivity(corners);
    }
    AddVertexValues(c, data, count);
    return shell;
}

void DrawShell(CallContext& c) {
    if (NullHandle(c)) {
        c.view.Draw(Record::Shell3D, ViewOf(c), ZT_Shell());
        return;
    }
    const ZT_Shell shell = KeptOrNew<ZT_Shell>(c, [&] { return MakeShell(c); });
    c.view.Draw(Record::Shell3D, ViewOf(c), shell);
}

/// A strip among the window's points; drawn up before its view, as a shell is.
template <class Strip>
Strip MakeStrip(CallContext& c) {
    const int count = PointCount(c, 2);
    const std::vector<ZT_Point> points = WorldPoints(c, count);
    Strip strip(points);
    AddVertexValues(c, strip.Detach(), count);
    if (c.values.Strike())
        strip.Detach().set_connectivity(WildConnectivity(c, count));
    return strip;
}

template <class Strip>
void DrawStrip(CallContext& c, ZT_Action<void(ZT_Renderer_Data&, const ZT_Rendition&, const Strip&)> record) {
    if (NullHandle(c)) {
        c.view.Draw(record, ViewOf(c), Strip());
        return;
    }
    const Strip strip = KeptOrNew<Strip>(c, [&] { return MakeStrip<Strip>(c); });
    c.view.Draw(record, ViewOf(c), strip);
}

void DrawPointSet(CallContext& c, ZT_Action<ZT_Draw_Point_Set> record) {
    if (NullHandle(c)) {
        c.view.Draw(record, ViewOf(c), ZT_Point_Set());
        return;
    }
    const ZT_Point_Set points =
        KeptOrNew<ZT_Point_Set>(c, [&] { return ZT_Point_Set(WorldPoints(c, PointCount(c, 2))); });
    c.view.Draw(record, ViewOf(c), points);
}

/// A render buffer of points about the window, of any kind and vertex layout, with and without indices.
ZT_RenderBuffer MakeRenderBuffer(CallContext& c) {
    StreamRandom& random = c.Random();
    CallValues& values = c.values;
    const auto kind = ZT_Render_Buffer_Kind{random.Between(1, 3)};
    const uint32_t flags = uint32_t(random.Below(4));
    const int vertices = PointCount(c, 3);
    const std::vector<ZT_Point> points = WorldPoints(c, vertices);
    std::vector<float> floats;
    for (const ZT_Point& point : points) {
        floats.insert(floats.end(), {point.x, point.y, point.z});
        if (flags & ZT_Render_Buffer_Flag::Normal)
            floats.insert(floats.end(), {0, 0, 1});
        if (flags & ZT_Render_Buffer_Flag::Color)
            floats.push_back(std::bit_cast<float>(values.Color(true).argb()));
    }
    std::vector<uint32_t> indices;
    if (vertices > 0 && random.OneIn(2)) {
        indices.resize(size_t(random.Between(1, 3 * vertices)));
        for (uint32_t& index : indices)
            index = uint32_t(random.Below(vertices));
    }
    auto* data = new ZT_RenderBuffer_Data(kind, flags, std::move(floats), std::move(indices));
    const ZT_RenderBuffer buffer(data);
    data->set_color(values.Color(true), random.OneIn(2));
    data->set_shading(random.OneIn(2));
    data->set_no_culling(random.OneIn(2));
    data->set_wireframe(random.OneIn(4));
    return buffer;
}

void DrawRenderBuffer(CallContext& c) {
    if (NullHandle(c)) {
        // Nothing to draw, and the host must hear so.
        if (c.view.Get(Options::DrawRenderBuffer)(&c.view.Device(), ViewOf(c), ZT_RenderBuffer()))
            throw std::runtime_error("\"Draw Render Buffer\" said that it drew an empty render buffer");
        return;
    }
    const ZT_RenderBuffer buffer = KeptOrNew<ZT_RenderBuffer>(c, [&] { return MakeRenderBuffer(c); });
    // The device draws a buffer of points or lines, or of triangles in wireframe, as the API's own points and aliased
    // lines, whose pixels each rasteriser chooses by its own rules: a picture of the lines alone keeps those buffers
    // and leaves out the filled ones.
    const bool drawnAsLines = buffer->kind() != ZT_Render_Buffer_Kind::Triangles || buffer->wireframe();
    if (c.stream.StrokesOnly() && !drawnAsLines)
        return;
    // Drawn by the host where the driver answers false; the stream's host draws nothing of its own.
    c.view.Get(Options::DrawRenderBuffer)(&c.view.Device(), ViewOf(c), buffer);
}

void DrawPointCloud(CallContext& c) {
    StreamRandom& random = c.Random();
    CallValues& values = c.values;
    QRN::Devices::IPointCloudModule::Scan scan;
    for (const ZT_Point& point : WorldPoints(c, c.values.Count(1, 40)))
        scan.points.push_back({point.x, point.y, point.z, values.Color(true).argb()});
    ZT_Point_Cloud cloud;
    ZT_Point_Cloud_Data& data = cloud.Detach();
    data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
    // A scan that the module never registered.
    if (NullHandle(c))
        data.scans = {0, 0};
    const float size = float(values.Real(1, 4));
    data.settings.point_size = {size, 1, 16};
    data.settings.color_mode = random.Between(0, 7);
    data.settings.color = values.Color(true);
    if (random.OneIn(3))
        data.settings.transform = ModellingMatrix(values);
    const uint32_t flags = values.IsHostile() && random.OneIn(4) ? uint32_t(random.Next()) : uint32_t(random.Below(4));
    c.view.Get(Options::DrawPointCloud)(&c.view.Device(), ViewOf(c), cloud, flags);
}

/// A 3D record that a consolidation bracket holds, drawn up from numbers of its own, so that a picture of the lines
/// alone can leave out the others without changing its line strips.
void DrawSmall3D(CallContext& c) {
    StreamRandom random(c.Random().Next());
    CallValues values(random, c.values.IsHostile() ? Hostility::Hostile : Hostility::Ordinary);
    CallContext small{c.stream, c.view, values, c.patterns, c.pen};
    const int kind = random.Below(3);
    if (kind == 0) {
        if (!c.stream.LeavesOutStrokesOf(c.pen))
            DrawStrip(small, Record::Linestrip3D);
        return;
    }
    if (c.stream.StrokesOnly())
        return;
    if (kind == 1)
        DrawStrip(small, Record::Tristrip3D);
    else
        DrawShell(small);
}

/// "Begin Consolidation", a few small 3D primitives, now and then a suspension or a flush among them, and "End
/// Consolidation". A hostile stream now and then leaves out the end or begins twice.
void Consolidate(CallContext& c) {
    View& view = c.view;
    StreamRandom& random = c.Random();
    ZT_Device_Data* device = &view.Device();
    const bool hostile = c.values.IsHostile();
    view.Get(Options::BeginConsolidation)(device);
    if (hostile && random.OneIn(8))
        view.Get(Options::BeginConsolidation)(device);
    const int count = random.Between(1, kMostConsolidated);
    for (int i = 0; i < count; ++i) {
        if (random.OneIn(8)) {
            view.Get(Options::SuspendConsolidation)(device);
            DrawSmall3D(c);
            if (!(hostile && random.OneIn(4)))
                view.Get(Options::ResumeConsolidation)(device);
            continue;
        }
        if (random.OneIn(10))
            view.Get(Options::FlushConsolidation)(device);
        DrawSmall3D(c);
    }
    if (!(hostile && random.OneIn(6)))
        view.Get(Options::EndConsolidation)(device);
    if (hostile && random.OneIn(8))
        view.Get(Options::EndConsolidation)(device);
}

// Each of them can draw translucent geometry on the engine path, which the two APIs blend in other orders within
// long-term data; a bracket holds such calls.
const CallKind kDevice3DCallKinds[] = {
    {"shell", 4, true, DrawShell, false, false, false, false},
    {"triangle strip 3D", 3, true, [](CallContext& c) { DrawStrip(c, Record::Tristrip3D); }, false, false, false,
     false},
    {"line strip 3D", 3, true, [](CallContext& c) { DrawStrip(c, Record::Linestrip3D); }, true, false, false, false},
    {"polyline 3D", 2, true, [](CallContext& c) { DrawPointSet(c, Record::Polyline3D); }, true, false, false, false},
    {"polytriangle 3D", 2, true, [](CallContext& c) { DrawPointSet(c, Record::Polytriangle3D); }, false, false, false,
     false},
    {"render buffer", 2, true, DrawRenderBuffer, true, false, false, false},
    {"point cloud", 1, true, DrawPointCloud, false, false, false, false},
    {"consolidation", 2, true, Consolidate, false, true, false, false},
};

}  // namespace

std::span<const CallKind> Device3DCallKinds() {
    return kDevice3DCallKinds;
}

// Shadow maps and the incremental layer

class ShadowScene {
public:
    ShadowScene() = default;
    ShadowScene(const ShadowScene&) = delete;
    ShadowScene& operator=(const ShadowScene&) = delete;
    /// The driver reads its options again only as it is established, which every seed and every ordinary frame
    /// begins with: until then it draws nothing that looks at them.
    ~ShadowScene() {
        if (m_device) {
            m_device->set_option("Render Shadow Map Target", nullptr);
            m_device->set_option("Shadow Map Set", nullptr);
        }
    }

    /// The set that the device was handed, and the device: the set's maps are kept from pass to pass, so that the
    /// driver's targets on their images are used again.
    ZT_Shadow_Map_Set& Set() { return m_set; }
    void HandTo(ZT_Device_Data& device) { m_device = &device; }
    bool Handed() const { return m_device != nullptr; }

private:
    ZT_Shadow_Map_Set m_set;
    ZT_Device_Data* m_device = nullptr;
};

namespace {

/// Whether a stream of this process draws into the incremental layer, which outlives the streams.
bool g_streamsDrawIncrementally = false;

/// The most maps that one set holds: the driver applies one at a time, but shades with all of them.
constexpr int kMostShadowMaps = 3;
/// How far a light's camera stands from the middle of the window, in world units (a pixel each).
constexpr double kLightDistance = 200;

/// Down onto the window from above and aside, so that the casters' depths are seen at a slant.
ZT_Vector_D LightDirection(CallValues& values) {
    StreamRandom& random = values.Random();
    ZT_Vector_D direction{random.Real(-1, 1), random.Real(-1, 1), random.Real(-1.5, -0.5)};
    if (values.Strike()) {
        constexpr ZT_Vector_D kEdges[] = {{0, 0, 0}, {kNaN, 0, -1}, {0, 0, kInfinity}, {1e19, 1e19, -1e19}};
        direction = random.Pick(std::span(kEdges));
    }
    return direction;
}

/// An orthographic camera that looks along `direction` at the middle of the window and sees all of it; a hostile one
/// now and then has no field or no depth, or looks along its up vector.
ZT_Camera LightCamera(CallValues& values, const View& view, const ZT_Vector_D& direction) {
    StreamRandom& random = values.Random();
    const double side = 1.5 * std::max(view.Width(), view.Height());
    const ZT_Point_D target{view.Width() / 2.0, view.Height() / 2.0, 0};
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const double back = length > 0 ? kLightDistance / length : 0;
    ZT_Camera_Setup setup{
        .position = {target.x - direction.x * back, target.y - direction.y * back, target.z - direction.z * back},
        .target = target,
        .field_width = side,
        .field_height = side,
        .projection = 1,
        .depth_factor = 2};
    if (values.Strike()) {
        switch (random.Below(4)) {
            case 0: setup.field_width = setup.field_height = 0; break;
            case 1: setup.depth_factor = 0; break;
            case 2: setup.up = {direction.x, direction.y, direction.z}; break;
            case 3: setup.position = target; break;
        }
    }
    return ZT_Camera(setup, Precision(random));
}

/// A map of a distant or spot light over the window. A hostile one now and then has no image, or an image of no size
/// or of one texel, or is no map at all.
ZT_Shadow_Map ShadowMap(CallValues& values, const View& view) {
    StreamRandom& random = values.Random();
    const ZT_Vector_D direction = LightDirection(values);
    const ZT_Light_Color color{float(random.Real(0.5, 1)), float(random.Real(0.5, 1)), float(random.Real(0.5, 1))};
    const ZT_Point_D position{view.Width() / 2.0 - direction.x * kLightDistance,
                              view.Height() / 2.0 - direction.y * kLightDistance, -direction.z * kLightDistance};
    const ZT_Light light =
        random.OneIn(3) ? ZT_Light::spot(color, position, direction, 0.4, 0.6) : ZT_Light::distant(color, direction);
    const ZT_Camera camera = LightCamera(values, view, direction);
    int side = random.Pick(std::span<const int>(std::array{32, 64, 128}));
    if (values.Strike()) {
        switch (random.Below(4)) {
            case 0: return ZT_Shadow_Map();
            case 1: return ZT_Shadow_Map(ZT_Shared_Image(), light, camera);
            case 2: side = random.OneIn(2) ? 0 : 1; break;
            case 3: side = 2048; break;
        }
    }
    return ZT_Shadow_Map(ZT_Shared_Image(side, side, ZT_Raster_Format::RGB32), light, camera);
}

/// The whole of a map as the window of its pass, seen by its light's camera.
ZT_Rendition LightView(ZT_Device_Data& device, const ZT_Shadow_Map& map) {
    const int side = map && map->image ? map->image->width() : 1;
    const ZT_Int_Rectangle whole{0, side - 1, 0, side - 1};
    ZT_Rendition light(device);
    light.set_window_rectangle(whole);
    light.set_view_rectangle(whole);
    light.set_window_sub_rectangle(whole);
    light.set_window_color(ZT_RGB32::from_argb(0xFFFFFFFF));
    if (map)
        light.set_camera(map->camera);
    light.set_depth_test(true);
    return light;
}

/// One light's pass, as a host draws it: the map set as the target, a picture of the casters seen from the light, and
/// the target taken away again. A hostile stream now and then leaves out the window's clear. A map that cannot be
/// drawn into, as one of no size, may be refused as the device is established with it: the host then draws no pass,
/// and the device must be established again without it.
void DrawIntoMap(View& view, CallContext& casters, ZT_Shadow_Map& map) {
    ZT_Device_Data& device = view.Device();
    StreamRandom& random = casters.Random();
    device.set_option("Render Shadow Map Target", static_cast<const void*>(&map));
    if (device.establish_all() != kEstablished) {
        if (!casters.values.IsHostile())
            throw std::runtime_error("the device could not be established with an ordinary shadow map");
        device.set_option("Render Shadow Map Target", nullptr);
        view.Establish();
        return;
    }
    device.begin_picture_all();
    const ZT_Rendition light = LightView(device, map);
    if (!(casters.values.IsHostile() && random.OneIn(8))) {
        view.Draw(Record::Window, light);
        view.Draw(Record::Background, light);
    }
    const int count = random.Between(1, 4);
    for (int i = 0; i < count; ++i) {
        const bool shell = random.OneIn(2);
        if (NullHandle(casters)) {
            if (shell)
                view.Draw(Record::Shell3D, light, ZT_Shell());
            else
                view.Draw(Record::Tristrip3D, light, ZT_Tristrip());
        } else if (shell) {
            view.Draw(Record::Shell3D, light, KeptOrNew<ZT_Shell>(casters, [&] { return MakeShell(casters); }));
        } else {
            view.Draw(Record::Tristrip3D, light,
                      KeptOrNew<ZT_Tristrip>(casters, [&] { return MakeStrip<ZT_Tristrip>(casters); }));
        }
    }
    device.end_picture_all();
    device.set_option("Render Shadow Map Target", nullptr);
    view.Establish();
}

/// A map of the set applied around one other call, and then none, as a host draws the shadowed pass of its scene. A
/// hostile stream now and then names a map beyond the set, or leaves the map applied for the rest of the picture.
void ApplyShadowMap(CallContext& c) {
    ShadowScene* scene = c.stream.Shadows();
    StreamRandom& random = c.Random();
    if (!scene || !scene->Handed()) {
        c.stream.CallOneWithin(c);
        return;
    }
    ZT_Shadow_Map_Set& set = scene->Set();
    uint32_t index = uint32_t(random.Below(std::max(int(set.maps.size()), 1)));
    if (c.values.Strike())
        index = random.OneIn(2) ? uint32_t(set.maps.size()) : ZT_Shadow_Map_Set::kIdle - 1;
    set.index = index;
    c.stream.CallOneWithin(c);
    if (!(c.values.IsHostile() && random.OneIn(6)))
        set.index = ZT_Shadow_Map_Set::kIdle;
}

/// A rectangle of the window, in its coordinates; a hostile one now and then has edge values, or is empty.
ZT_Int_Rectangle PartOfWindow(CallValues& values, const View& view) {
    StreamRandom& random = values.Random();
    const int x0 = random.Below(view.Width());
    const int x1 = random.Below(view.Width());
    const int y0 = random.Below(view.Height());
    const int y1 = random.Below(view.Height());
    // Each side an edge value now and then, whichever way round that leaves them.
    const int32_t left = values.Integer(std::min(x0, x1), std::min(x0, x1));
    const int32_t right = values.Integer(std::max(x0, x1), std::max(x0, x1));
    const int32_t bottom = values.Integer(std::min(y0, y1), std::min(y0, y1));
    const int32_t top = values.Integer(std::max(y0, y1), std::max(y0, y1));
    return {left, right, bottom, top};
}

/// The driver that a command is given: a hostile stream now and then gives none.
ZT_Device_Data* LayerDriver(CallContext& c) {
    return c.values.IsHostile() && c.Random().OneIn(8) ? nullptr : &c.view.Device();
}

/// Drawing incrementally switched on around a few calls, now and then a part of the layer cleared in a colour, and
/// the layer merged into the picture over the window or a part of it at an opacity and blend colour of the call's. Now
/// and then it is not merged, and shows in a later picture's merge or not at all. A hostile stream now and then leaves
/// drawing incrementally on, and gives an opacity or a blend colour beyond 0 to 1 or not a number.
void DrawIncrementally(CallContext& c) {
    View& view = c.view;
    CallValues& values = c.values;
    StreamRandom& random = c.Random();
    const float opacity = values.Strike() ? values.Edge<float>() : float(random.Real(0.25, 1));
    float blend[4] = {float(random.Real(0, 1)), float(random.Real(0, 1)), float(random.Real(0, 1)),
                      float(random.Real(0, 1))};
    for (float& channel : blend) {
        if (values.Strike())
            channel = values.Edge<float>();
    }
    view.Get(Options::SetIncrementalOpacity)(LayerDriver(c), opacity);
    view.Get(Options::SetIncrementalBlendColor)(LayerDriver(c), blend);
    view.Get(Options::SetDrawingIncrementally)(LayerDriver(c), true);
    const int count = random.Between(1, 3);
    for (int i = 0; i < count; ++i)
        c.stream.CallOneWithin(c);
    if (random.OneIn(3)) {
        const ZT_Rendition clear = view.Pen(values.Color(random.OneIn(2)).argb());
        const ZT_Int_Rectangle part = PartOfWindow(values, view);
        view.Get(Options::ClearIncrementalRendering)(LayerDriver(c), clear, part);
    }
    if (!(values.IsHostile() && random.OneIn(6)))
        view.Get(Options::SetDrawingIncrementally)(LayerDriver(c), false);
    if (random.OneIn(4))
        return;
    ZT_Rendition merged = c.pen;
    merged.set_window_rectangle(random.OneIn(2) ? view.Bounds() : PartOfWindow(values, view));
    view.Get(Options::DrawIncrementalData)(LayerDriver(c), merged);
}

const CallKind kShadowAndLayerCallKinds[] = {
    {"shadow map applied", 2, true, ApplyShadowMap, false, true},
    {"incremental drawing", 2, true, DrawIncrementally, false, true},
};

}  // namespace

std::shared_ptr<KeptHostObjects> MakeKeptHostObjects() {
    return std::make_shared<KeptHostObjects>();
}

std::shared_ptr<ShadowScene> MakeShadowScene() {
    g_streamsDrawIncrementally = true;
    return std::make_shared<ShadowScene>();
}

void RenderShadowMaps(CallContext& context, ShadowScene& scene) {
    View& view = context.view;
    CallValues& values = context.values;
    StreamRandom& random = context.Random();
    if (!random.OneIn(4))
        return;
    ZT_Shadow_Map_Set& set = scene.Set();
    set.index = ZT_Shadow_Map_Set::kIdle;
    if (set.maps.empty() || random.OneIn(3)) {
        set.maps.clear();
        const int count = random.Between(1, kMostShadowMaps);
        for (int i = 0; i < count; ++i)
            set.maps.push_back(ShadowMap(values, view));
    }
    // The casters are drawn up from numbers of their own, after the maps'.
    StreamRandom casterNumbers(random.Next());
    CallValues casterValues(casterNumbers, values.IsHostile() ? Hostility::Hostile : Hostility::Ordinary);
    CallContext casters{context.stream, view, casterValues, context.patterns, context.pen};
    for (ZT_Shadow_Map& map : set.maps)
        DrawIntoMap(view, casters, map);
    view.Device().set_option("Shadow Map Set", static_cast<const void*>(&set));
    scene.HandTo(view.Device());
    // A hostile host now and then applies a map for the whole of the next picture.
    if (values.Strike())
        set.index = 0;
    view.Establish();
}

std::span<const CallKind> ShadowAndLayerCallKinds() {
    return kShadowAndLayerCallKinds;
}

void RestoreShadowsAndLayer(View& view) {
    ZT_Device_Data& device = view.Device();
    device.set_option("Render Shadow Map Target", nullptr);
    device.set_option("Shadow Map Set", nullptr);
    const auto drawIncrementally = view.Find(Options::SetDrawingIncrementally);
    const auto clear = view.Find(Options::ClearIncrementalRendering);
    if (!drawIncrementally || !clear)
        return;
    if (!g_streamsDrawIncrementally) {
        (*drawIncrementally)(&device, false);
        return;
    }
    // The layer bound and then cleared to the far depth whole, whatever it held and whether it was made: a merge
    // then takes nothing from it.
    (*drawIncrementally)(&device, true);
    (*clear)(&device, view.Pen(0), view.Bounds());
    (*drawIncrementally)(&device, false);
}

}  // namespace Brivant::Graphics::Testing
