/*
 * Keeps points, vertices, segments and shells as counted data, each layer adding arrays to the one
 * below, and render buffers with ready-made float vertices. Setters copy the caller's values and
 * report changed(); getters return views into the object's own vectors, which hold only until that
 * array is replaced. Points must be set before natural connectivity or normals are asked for,
 * since both are made from them. Render buffers check their sizes and indices when built and renew
 * their serial when altered.
 */
#include <zarvo/geometry3d.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

/// An empty vector gives an empty span whose data is null, so that a driver may take "absent" from the pointer.
template <class T>
std::span<const T> view(const std::vector<T>& values) {
    return values.empty() ? std::span<const T>() : std::span<const T>(values);
}

template <class T>
std::vector<T> copy(std::span<const T> values) {
    return {values.begin(), values.end()};
}

// Joins the points in order: the lead points first, then a pair of point and piece for each
// further point. Five strip points give 0, 1, 2, 0, 3, 1, ~4, ~2, and three polyline points give
// 0, 1, 0, ~2, ~1.
std::vector<int32_t> natural_list(ZT_Connectivity_Kind kind, int32_t point_count) {
    // A polyline's pieces start at its first point, a strip's at its first two.
    const int32_t lead = kind == ZT_Connectivity_Kind::Tristrip ? 2 : 1;
    std::vector<int32_t> list;
    // Too few points for even one piece give an empty list, not a strip without an end mark.
    if (point_count <= lead)
        return list;
    list.reserve(lead + 2 * (point_count - lead));
    for (int32_t i = 0; i < lead; ++i)
        list.push_back(i);
    for (int32_t point = lead; point < point_count; ++point) {
        const bool last = point == point_count - 1;
        const int32_t piece = point - lead;
        // The end is marked by complement and not by minus, since index 0 must be markable too: ~0
        // is -1.
        list.push_back(last ? ~point : point);
        list.push_back(last ? ~piece : piece);
    }
    return list;
}

ZT_Vector_D cross(const ZT_Vector_D& a, const ZT_Vector_D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

int32_t uncomplemented(int32_t index) {
    return index < 0 ? ~index : index;
}

}  // namespace

// Point sets.

ZT_Point_Set_Data::ZT_Point_Set_Data(std::span<const ZT_Point> points) : m_points(copy(points)) {}

ZT_Point_Set_Data::ZT_Point_Set_Data(std::span<const ZT_Point_D> points) : m_points_d(copy(points)) {}

// This runs before the members are destroyed, so the points still exist while cached data is let
// go.
ZT_Point_Set_Data::~ZT_Point_Set_Data() {
    invalidate_cached_data();
}

// The sets that add arrays override this with their own type; otherwise a copy made through this
// base would lose their normals, colours and lists.
ZT_Counted* ZT_Point_Set_Data::clone() const {
    return new ZT_Point_Set_Data(*this);
}

int32_t ZT_Point_Set_Data::point_count() const {
    return static_cast<int32_t>(is_double() ? m_points_d.size() : m_points.size());
}

std::span<const ZT_Point> ZT_Point_Set_Data::points() const {
    return view(m_points);
}

std::span<const ZT_Point_D> ZT_Point_Set_Data::points_d() const {
    return view(m_points_d);
}

// Points are held in one precision at a time. Filling one array empties the other, so that
// point_count() and the readers cannot meet two differing sets.
void ZT_Point_Set_Data::set_points(std::span<const ZT_Point> points) {
    m_points = copy(points);
    m_points_d.clear();
    changed();
}

void ZT_Point_Set_Data::set_points(std::span<const ZT_Point_D> points) {
    m_points_d = copy(points);
    m_points.clear();
    changed();
}

// Vertex sets.

ZT_Counted* ZT_Vertex_Set_Data::clone() const {
    return new ZT_Vertex_Set_Data(*this);
}

std::span<const ZT_Vector> ZT_Vertex_Set_Data::vertex_normals() const {
    return view(m_vertex_normals);
}

std::span<const ZT_RGB32> ZT_Vertex_Set_Data::vertex_colors() const {
    return view(m_vertex_colors);
}

std::span<const ZT_RGBA> ZT_Vertex_Set_Data::vertex_rgba() const {
    return view(m_vertex_rgba);
}

std::span<const ZT_Parameter> ZT_Vertex_Set_Data::vertex_parameters() const {
    return view(m_vertex_parameters);
}

std::span<const int32_t> ZT_Vertex_Set_Data::connectivity() const {
    return view(m_connectivity);
}

void ZT_Vertex_Set_Data::set_vertex_normals(std::span<const ZT_Vector> normals) {
    m_vertex_normals = copy(normals);
    changed();
}

// Packed and RGBA colours replace each other here. Leaving the old RGBA values would let the two
// arrays disagree.
void ZT_Vertex_Set_Data::set_vertex_colors(std::span<const ZT_RGB32> colors) {
    m_vertex_colors = copy(colors);
    m_vertex_rgba.clear();
    changed();
}

void ZT_Vertex_Set_Data::set_vertex_colors(std::span<const ZT_RGBA> colors) {
    m_vertex_rgba = copy(colors);
    m_vertex_colors.clear();
    changed();
}

// Derives packed colours from the RGBA ones and keeps both. Packed colours already present are
// left as they are, and without RGBA colours nothing happens or is reported as changed.
void ZT_Vertex_Set_Data::validate_vertex_rgb32() {
    if (!m_vertex_colors.empty() || m_vertex_rgba.empty())
        return;
    for (const ZT_RGBA& color : m_vertex_rgba)
        m_vertex_colors.push_back(color.rgb32());
    changed();
}

void ZT_Vertex_Set_Data::set_vertex_parameters(std::span<const ZT_Parameter> parameters, int32_t width) {
    m_vertex_parameters = copy(parameters);
    // The width is zero exactly when there is nothing to step through, whatever the caller passed
    // with an empty span.
    m_parameter_width = parameters.empty() ? 0 : width;
    changed();
}

void ZT_Vertex_Set_Data::set_flags(uint8_t flags) {
    m_flags = flags;
    changed();
}

void ZT_Vertex_Set_Data::set_connectivity(std::span<const int32_t> list) {
    replace_connectivity(copy(list));
}

// Uses the number of points at the time of the call, so it has to follow set_points().
void ZT_Vertex_Set_Data::set_natural_connectivity(ZT_Connectivity_Kind kind) {
    replace_connectivity(natural_list(kind, point_count()));
}

// The way in for explicit lists, natural lists and a shell's corners, so that none of them can
// skip changed().
void ZT_Vertex_Set_Data::replace_connectivity(std::vector<int32_t> list) {
    m_connectivity = std::move(list);
    changed();
}

// Segment sets.

ZT_Counted* ZT_Segment_Set_Data::clone() const {
    return new ZT_Segment_Set_Data(*this);
}

std::span<const ZT_Vector> ZT_Segment_Set_Data::segment_normals() const {
    return view(m_segment_normals);
}

std::span<const ZT_RGB32> ZT_Segment_Set_Data::segment_colors() const {
    return view(m_segment_colors);
}

std::span<const ZT_RGBA> ZT_Segment_Set_Data::segment_rgba() const {
    return view(m_segment_rgba);
}

void ZT_Segment_Set_Data::set_segment_normals(std::span<const ZT_Vector> normals) {
    m_segment_normals = copy(normals);
    changed();
}

void ZT_Segment_Set_Data::set_segment_colors(std::span<const ZT_RGB32> colors) {
    m_segment_colors = copy(colors);
    m_segment_rgba.clear();
    changed();
}

void ZT_Segment_Set_Data::set_segment_colors(std::span<const ZT_RGBA> colors) {
    m_segment_rgba = copy(colors);
    m_segment_colors.clear();
    changed();
}

// Works as validate_vertex_rgb32() does, for colours held by segment.
void ZT_Segment_Set_Data::validate_segment_rgb32() {
    if (!m_segment_colors.empty() || m_segment_rgba.empty())
        return;
    for (const ZT_RGBA& color : m_segment_rgba)
        m_segment_colors.push_back(color.rgb32());
    changed();
}

// Computes one normal a triangle, filed under the face index that the list names. It returns false
// for other kinds and for a list with a bad point or face, and then leaves the earlier normals in
// place.
bool ZT_Segment_Set_Data::generate_segment_normals(ZT_Connectivity_Kind kind) {
    if (kind != ZT_Connectivity_Kind::Tristrip)
        return false;
    // The natural list stays in the object afterwards, so that the face indices used for the
    // normals match the stored connectivity. With fewer than three points it is still empty, and
    // the result is an empty set of normals.
    if (connectivity().empty())
        set_natural_connectivity(kind);

    const auto point = [&](int32_t i) { return is_double() ? points_d()[i] : ZD_Widen(points()[i]); };
    const auto names_a_point = [count = point_count()](int32_t i) { return i >= 0 && i < count; };
    const std::span<const int32_t> list = connectivity();
    std::vector<ZT_Vector> normals;
    // Each round handles one strip; the inner loop moves `at` past the pairs it has read.
    for (size_t at = 0; at + 1 < list.size();) {
        // A strip: two points, then pairs of a point and the triangle that ends at it.
        int32_t a = list[at];
        // The two opening points carry no end mark, so a negative value here is an error and is
        // not uncomplemented.
        int32_t b = list[at + 1];
        if (!names_a_point(a) || !names_a_point(b))
            return false;
        at += 2;
        for (bool odd = false; at + 1 < list.size(); odd = !odd, at += 2) {
            const int32_t c = uncomplemented(list[at]);
            const int32_t face = uncomplemented(list[at + 1]);
            // A face at or past the list's length is none of its triangles: n entries hold fewer than n / 2.
            if (!names_a_point(c) || static_cast<size_t>(face) >= list.size())
                return false;
            // Every other triangle of a strip runs the other way round.
            const ZT_Point_D p = point(odd ? b : a);
            // For points 0 to 3 the first triangle is taken as 0, 1, 2 and the second as 2, 1, 3.
            // Without the swap the second normal would point to the opposite side.
            const ZT_Point_D q = point(odd ? a : b);
            ZT_Vector_D normal = cross(q - p, point(c) - p);
            normal.normalize();
            // Faces may come in any order, so the array grows to the highest one seen; a face that
            // the list never names keeps a default normal.
            if (normals.size() <= static_cast<size_t>(face))
                normals.resize(face + 1);
            normals[face] = {static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z)};
            // The next triangle shares the edge between the last two points.
            a = b;
            b = c;
            // The break skips the loop's own step, so the closing pair is passed here. The next
            // entry then opens a new strip.
            if (list[at] < 0) {
                at += 2;
                break;
            }
        }
    }
    // Reached only when the whole list proved valid, so a half-built set is never stored.
    m_segment_normals = std::move(normals);
    changed();
    return true;
}

// Shells.

ZT_Counted* ZT_Complex_Segment_Set_Data::clone() const {
    return new ZT_Complex_Segment_Set_Data(*this);
}

std::span<const int32_t> ZT_Complex_Segment_Set_Data::polygon_sizes() const {
    return view(m_polygon_sizes);
}

// A value outside the known lists makes at() throw std::out_of_range.
std::span<const int32_t> ZT_Complex_Segment_Set_Data::corner_list(ZT_Corner_List list) const {
    return view(m_corner_lists.at(static_cast<size_t>(list)));
}

// A shell is a series of runs over one corner array: sizes 4 and 3 need exactly seven corners.
// Both checks come before the first assignment, so a refused call leaves the shell as it was. The
// sum is taken in 64 bits because the sizes together may pass the 32-bit range.
void ZT_Complex_Segment_Set_Data::set_polygons(std::span<const int32_t> sizes, std::span<const int32_t> corner_points) {
    if (std::any_of(sizes.begin(), sizes.end(), [](int32_t size) { return size < 3; }) ||
        std::accumulate(sizes.begin(), sizes.end(), int64_t{0}) != static_cast<int64_t>(corner_points.size()))
        throw std::invalid_argument("the runs of a shell do not match its corners");
    m_polygon_sizes = copy(sizes);
    // Corner lists run parallel to the corners and mean nothing once those are replaced.
    for (std::vector<int32_t>& list : m_corner_lists)
        list.clear();
    replace_connectivity(copy(corner_points));
}

// The polygons must be set first, as the length is checked against the present corners. An empty
// span removes the list.
void ZT_Complex_Segment_Set_Data::set_corner_list(ZT_Corner_List list, std::span<const int32_t> indices) {
    if (!indices.empty() && indices.size() != connectivity().size())
        throw std::invalid_argument("a corner list needs one index a corner");
    m_corner_lists.at(static_cast<size_t>(list)) = copy(indices);
    changed();
}

// Makes one polygon of all points, in order and whatever the kind: four points give the size 4 and
// the corners 0, 1, 2, 3. Fewer than three cannot form a run, so the shell is emptied.
void ZT_Complex_Segment_Set_Data::set_natural_connectivity(ZT_Connectivity_Kind) {
    const int32_t count = point_count();
    if (count < 3) {
        set_polygons({}, {});
        return;
    }
    std::vector<int32_t> corners(count);
    std::iota(corners.begin(), corners.end(), 0);
    const int32_t sizes[] = {count};
    set_polygons(sizes, corners);
}

// Render buffers.

ZT_RenderBuffer_Data::ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind kind, uint32_t flags, std::vector<float> vertices,
                                           std::vector<uint32_t> indices)
    : m_kind(kind), m_flags(flags), m_vertices(std::move(vertices)), m_indices32(std::move(indices)) {
    // The flags alone fix how many floats make a vertex; the vertex count follows from that and is
    // not passed in.
    const size_t floats = ZD_Render_Buffer_Floats(flags);
    if (m_vertices.size() % floats != 0)
        throw std::invalid_argument("a render buffer holds whole vertices");
    m_vertex_count = static_cast<int32_t>(m_vertices.size() / floats);
    m_vertex_bytes = static_cast<uint32_t>(m_vertices.size() * sizeof(float));
    // Indices are checked once here, against the count just derived; the buffer offers no call
    // that replaces them later.
    for (const uint32_t index : m_indices32) {
        if (index >= static_cast<uint32_t>(m_vertex_count))
            throw std::invalid_argument("a render buffer's index lies beyond its vertices");
    }
}

// Widens the indices so that the other constructor can apply the same checks, then keeps the
// 16-bit originals and drops the widened copy. The originals are copied, not moved, in the
// delegation, because the body still needs them.
ZT_RenderBuffer_Data::ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind kind, uint32_t flags, std::vector<float> vertices,
                                           std::vector<uint16_t> indices)
    : ZT_RenderBuffer_Data(kind, flags, std::move(vertices), std::vector<uint32_t>(indices.begin(), indices.end())) {
    m_indices16 = std::move(indices);
    m_indices32.clear();
}

ZT_RenderBuffer_Data::~ZT_RenderBuffer_Data() {
    invalidate_cached_data();
}

int32_t ZT_RenderBuffer_Data::index_count() const {
    return static_cast<int32_t>(has_16bit_indices() ? m_indices16.size() : m_indices32.size());
}

void ZT_RenderBuffer_Data::set_color(ZT_RGB32 color, bool constant) {
    m_color = color;
    m_constant_color = constant;
    renew_serial();
}

void ZT_RenderBuffer_Data::set_shading(bool on) {
    m_shading = on;
    renew_serial();
}

void ZT_RenderBuffer_Data::set_no_culling(bool on) {
    m_no_culling = on;
    renew_serial();
}

void ZT_RenderBuffer_Data::set_wireframe(bool on) {
    m_wireframe = on;
    renew_serial();
}

// Writes through the span go unnoticed, so the serial is renewed on handing it out. Ask for a
// fresh span for each round of changes, or users of the serial will not see them.
std::span<float> ZT_RenderBuffer_Data::writable_vertices() {
    renew_serial();
    return m_vertices;
}

// Reinterprets the floats already held, with the vertex count unchanged. The new layout may use
// less than the vector holds but not more: four vertices of six floats need exactly 96 bytes. The
// product is formed in 64 bits so that it cannot wrap and match by accident.
void ZT_RenderBuffer_Data::set_vertex_layout(uint32_t flags, uint32_t vertex_bytes) {
    const uint64_t needed = uint64_t{sizeof(float)} * ZD_Render_Buffer_Floats(flags) * m_vertex_count;
    if (vertex_bytes != needed || vertex_bytes > m_vertices.size() * sizeof(float))
        throw std::invalid_argument("the layout does not fit the render buffer's vertices");
    m_flags = flags;
    m_vertex_bytes = vertex_bytes;
    renew_serial();
}
