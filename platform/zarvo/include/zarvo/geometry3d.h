/// 3D geometry: point sets and the vertex, segment and shell sets built on them, render buffers and point clouds.
///
/// Every set is counted and copy-on-write: a handle's Detach() gives write access, replacing a shared set by its clone.
/// A set's serial is its change stamp: every write renews it, so a driver that keeps a GPU copy on the set as cached
/// data knows the copy stale when the serial has moved. A clone starts without cached data.
///
/// Connectivity lists are flat arrays of 32-bit integers, one strip after another:
///  - polylines: the first point, then each further point followed by the index of the segment that ends at it;
///  - triangle strips: the first two points, then each further point followed by the index of the triangle that ends
///    at it.
/// The point that ends a strip, and the index that ends the whole list, are stored complemented (~i, so negative).
/// One polyline through points 0, 1, 2 is 0, 1, 0, ~2, ~1; one strip through points 0 to 3 is 0, 1, 2, 0, ~3, ~1.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/matrix.h>
#include <zarvo/values.h>

#include <array>
#include <span>
#include <vector>

/// How the points of a vertex set are joined when it has no list of its own.
enum class ZT_Connectivity_Kind : int32_t {
    Polyline = 1,  ///< One polyline through every point, in order.
    Tristrip = 2,  ///< One triangle strip through every point, in order.
};

/// The points of a 3D primitive, in single or in double precision.
class ZARVO_API ZT_Point_Set_Data : public ZT_Counted, public ZT_Cached_Data_Hook {
public:
    ZT_Point_Set_Data() = default;
    explicit ZT_Point_Set_Data(std::span<const ZT_Point> points);
    explicit ZT_Point_Set_Data(std::span<const ZT_Point_D> points);
    ~ZT_Point_Set_Data() override;

    ZT_Counted* clone() const override;

    int32_t point_count() const;
    bool is_double() const { return !m_points_d.empty(); }
    /// Empty unless the points are in single precision.
    std::span<const ZT_Point> points() const;
    /// Empty unless the points are in double precision.
    std::span<const ZT_Point_D> points_d() const;

    /// Replaces the points, and drops those of the other precision.
    void set_points(std::span<const ZT_Point> points);
    void set_points(std::span<const ZT_Point_D> points);

protected:
    ZT_Point_Set_Data(const ZT_Point_Set_Data&) = default;

    /// Every write calls it.
    void changed() { renew_serial(); }

private:
    std::vector<ZT_Point> m_points;
    std::vector<ZT_Point_D> m_points_d;
};

namespace ZT_Vertex_Set_Flag {
/// Every triangle of the set turns the same way as its neighbours, so its winding tells its front.
inline constexpr uint8_t ConsistentlyWound = 1 << 0;
}  // namespace ZT_Vertex_Set_Flag

/// Points with what each of them carries, and the connectivity list that joins them.
class ZARVO_API ZT_Vertex_Set_Data : public ZT_Point_Set_Data {
public:
    using ZT_Point_Set_Data::ZT_Point_Set_Data;

    ZT_Counted* clone() const override;

    /// Each of these is empty when absent, or holds one entry a point.
    std::span<const ZT_Vector> vertex_normals() const;
    std::span<const ZT_RGB32> vertex_colors() const;
    /// The colours in the form they were given in; validate_vertex_rgb32() makes vertex_colors() from them.
    std::span<const ZT_RGBA> vertex_rgba() const;
    /// parameter_width() entries a point.
    std::span<const ZT_Parameter> vertex_parameters() const;
    int32_t parameter_width() const { return m_parameter_width; }
    /// ZT_Vertex_Set_Flag bits.
    uint8_t flags() const { return m_flags; }
    /// Empty when the set has none.
    std::span<const int32_t> connectivity() const;

    void set_vertex_normals(std::span<const ZT_Vector> normals);
    /// Each form replaces the colours; the 32-bit form is what drivers read.
    void set_vertex_colors(std::span<const ZT_RGB32> colors);
    void set_vertex_colors(std::span<const ZT_RGBA> colors);
    /// Fills the 32-bit colours from the given form when only that exists.
    void validate_vertex_rgb32();
    void set_vertex_parameters(std::span<const ZT_Parameter> parameters, int32_t width);
    void set_flags(uint8_t flags);
    void set_connectivity(std::span<const int32_t> list);
    /// Joins every point in order, as one strip of the kind; fewer points than one piece needs give an empty list.
    virtual void set_natural_connectivity(ZT_Connectivity_Kind kind);

protected:
    ZT_Vertex_Set_Data(const ZT_Vertex_Set_Data&) = default;

    /// The list itself, for a derived set whose connectivity takes another form.
    void replace_connectivity(std::vector<int32_t> list);

private:
    std::vector<ZT_Vector> m_vertex_normals;
    std::vector<ZT_RGB32> m_vertex_colors;
    std::vector<ZT_RGBA> m_vertex_rgba;
    std::vector<ZT_Parameter> m_vertex_parameters;
    int32_t m_parameter_width = 0;
    uint8_t m_flags = 0;
    std::vector<int32_t> m_connectivity;
};

/// A vertex set whose pieces (the segments of polylines, the triangles of strips, the faces of a shell) carry normals
/// and colours of their own, indexed by the piece indices of the connectivity list.
class ZARVO_API ZT_Segment_Set_Data : public ZT_Vertex_Set_Data {
public:
    using ZT_Vertex_Set_Data::ZT_Vertex_Set_Data;

    ZT_Counted* clone() const override;

    /// Empty when absent; one entry a piece.
    std::span<const ZT_Vector> segment_normals() const;
    std::span<const ZT_RGB32> segment_colors() const;
    std::span<const ZT_RGBA> segment_rgba() const;

    void set_segment_normals(std::span<const ZT_Vector> normals);
    void set_segment_colors(std::span<const ZT_RGB32> colors);
    void set_segment_colors(std::span<const ZT_RGBA> colors);
    /// Fills the 32-bit colours from the given form when only that exists.
    void validate_segment_rgb32();

    /// Gives every triangle of a strip list the unit normal of its points, turned so that the triangles of a strip
    /// agree with the first (its points in list order wind anticlockwise about it). Makes the natural list first when
    /// there is none. Only triangle strips have normals to give: false for any other kind, and the normals stay; false
    /// as well, the normals staying, for a list that names a point the set lacks or a face that no list of its length
    /// holds.
    bool generate_segment_normals(ZT_Connectivity_Kind kind);

protected:
    ZT_Segment_Set_Data(const ZT_Segment_Set_Data&) = default;

private:
    std::vector<ZT_Vector> m_segment_normals;
    std::vector<ZT_RGB32> m_segment_colors;
    std::vector<ZT_RGBA> m_segment_rgba;
};

/// The per-corner lists of a shell: each holds one index a corner into the array it names.
enum class ZT_Corner_List : int32_t {
    Normal = 0,      ///< Into vertex_normals().
    FaceNormal = 1,  ///< Into segment_normals().
    Color = 2,       ///< Into vertex_colors().
    FaceColor = 3,   ///< Into segment_colors().
    Texture0 = 4,    ///< Into vertex_parameters(), counted in parameter_width() steps; and the next two sets.
    Texture1 = 5,
    Texture2 = 6,
};
inline constexpr int32_t kCornerListCount = 7;

/// A shell: runs of corners, each run a triangle strip of its corners in order. connectivity() holds the point of
/// every corner, run after run; each per-corner list, when present, has one entry a corner as well.
class ZARVO_API ZT_Complex_Segment_Set_Data : public ZT_Segment_Set_Data {
public:
    using ZT_Segment_Set_Data::ZT_Segment_Set_Data;

    ZT_Counted* clone() const override;

    /// The corners of each run; empty when the shell has no connectivity.
    std::span<const int32_t> polygon_sizes() const;
    int32_t polygon_count() const { return static_cast<int32_t>(m_polygon_sizes.size()); }
    /// Empty when absent.
    std::span<const int32_t> corner_list(ZT_Corner_List list) const;

    /// Throws std::invalid_argument when the sizes do not add up to the corners, or a run has fewer than 3.
    void set_polygons(std::span<const int32_t> sizes, std::span<const int32_t> corner_points);
    /// Throws std::invalid_argument for a list that is neither empty nor one entry a corner.
    void set_corner_list(ZT_Corner_List list, std::span<const int32_t> indices);
    /// One run through every point in order, whatever the kind; the per-corner lists are dropped.
    void set_natural_connectivity(ZT_Connectivity_Kind kind) override;

protected:
    ZT_Complex_Segment_Set_Data(const ZT_Complex_Segment_Set_Data&) = default;

private:
    std::vector<int32_t> m_polygon_sizes;
    std::array<std::vector<int32_t>, kCornerListCount> m_corner_lists;
};

// The handles. A value: copies share one set until one of them takes write access.

class ZT_Point_Set : public ZT_SharedAttribute<ZT_Point_Set_Data> {
public:
    ZT_Point_Set() = default;
    explicit ZT_Point_Set(ZT_Point_Set_Data* data) : ZT_SharedAttribute(data) {}
    explicit ZT_Point_Set(std::span<const ZT_Point> points) : ZT_SharedAttribute(new ZT_Point_Set_Data(points)) {}
    explicit ZT_Point_Set(std::span<const ZT_Point_D> points) : ZT_SharedAttribute(new ZT_Point_Set_Data(points)) {}
};

/// A 3D polyline through its points in order.
class ZT_Polyline : public ZT_Point_Set {
public:
    using ZT_Point_Set::ZT_Point_Set;
};

/// 3D triangles as a strip of its points in order.
class ZT_Polytriangle : public ZT_Point_Set {
public:
    using ZT_Point_Set::ZT_Point_Set;
};

class ZT_Segment_Set : public ZT_SharedAttribute<ZT_Segment_Set_Data> {
public:
    ZT_Segment_Set() = default;
    explicit ZT_Segment_Set(ZT_Segment_Set_Data* data) : ZT_SharedAttribute(data) {}
    explicit ZT_Segment_Set(std::span<const ZT_Point> points) : ZT_SharedAttribute(new ZT_Segment_Set_Data(points)) {}
    explicit ZT_Segment_Set(std::span<const ZT_Point_D> points) : ZT_SharedAttribute(new ZT_Segment_Set_Data(points)) {}
};

/// Triangle strips, as the connectivity list gives them; a segment set of any origin is one.
class ZT_Tristrip : public ZT_Segment_Set {
public:
    using ZT_Segment_Set::ZT_Segment_Set;
    ZT_Tristrip(const ZT_Segment_Set& set) : ZT_Segment_Set(set) {}
};

/// Polylines, as the connectivity list gives them; a segment set of any origin is one.
class ZT_Linestrip : public ZT_Segment_Set {
public:
    using ZT_Segment_Set::ZT_Segment_Set;
    ZT_Linestrip(const ZT_Segment_Set& set) : ZT_Segment_Set(set) {}
};

/// A 3D mesh of faces.
class ZT_Shell : public ZT_SharedAttribute<ZT_Complex_Segment_Set_Data> {
public:
    ZT_Shell() = default;
    explicit ZT_Shell(ZT_Complex_Segment_Set_Data* data) : ZT_SharedAttribute(data) {}
    explicit ZT_Shell(std::span<const ZT_Point> points) : ZT_SharedAttribute(new ZT_Complex_Segment_Set_Data(points)) {}
    explicit ZT_Shell(std::span<const ZT_Point_D> points)
        : ZT_SharedAttribute(new ZT_Complex_Segment_Set_Data(points)) {}
};

// Render buffers: vertices an application has laid out for drawing as they are.

enum class ZT_Render_Buffer_Kind : int32_t { Points = 1, Lines = 2, Triangles = 3 };

namespace ZT_Render_Buffer_Flag {
inline constexpr uint32_t Color = 1 << 0;   ///< A colour word (ZT_RGB32 bits) a vertex, after its normal.
inline constexpr uint32_t Normal = 1 << 1;  ///< A normal a vertex, after its position.
}  // namespace ZT_Render_Buffer_Flag

/// Floats a vertex: the position, the normal and the colour word when the flags say.
constexpr int32_t ZD_Render_Buffer_Floats(uint32_t flags) {
    return 3 + ((flags & ZT_Render_Buffer_Flag::Normal) ? 3 : 0) + ((flags & ZT_Render_Buffer_Flag::Color) ? 1 : 0);
}

class ZARVO_API ZT_RenderBuffer_Data final : public ZT_Counted, public ZT_Cached_Data_Hook {
public:
    /// `vertices` holds whole vertices of the layout the flags give, and `indices` (16- or 32-bit) point among them;
    /// both may be empty. Throws std::invalid_argument otherwise.
    ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind kind, uint32_t flags, std::vector<float> vertices,
                         std::vector<uint32_t> indices = {});
    ZT_RenderBuffer_Data(ZT_Render_Buffer_Kind kind, uint32_t flags, std::vector<float> vertices,
                         std::vector<uint16_t> indices);
    ~ZT_RenderBuffer_Data() override;

    ZT_Counted* clone() const override { return new ZT_RenderBuffer_Data(*this); }

    ZT_Render_Buffer_Kind kind() const { return m_kind; }
    /// ZT_Render_Buffer_Flag bits.
    uint32_t flags() const { return m_flags; }
    int32_t vertex_count() const { return m_vertex_count; }
    /// Of the vertex data in use: vertex_count() vertices of the layout the flags give.
    uint32_t vertex_bytes() const { return m_vertex_bytes; }
    std::span<const float> vertices() const { return {m_vertices.data(), m_vertex_bytes / sizeof(float)}; }
    int32_t index_count() const;
    bool has_16bit_indices() const { return !m_indices16.empty(); }
    /// One of the two is empty.
    std::span<const uint32_t> indices() const { return m_indices32; }
    std::span<const uint16_t> indices16() const { return m_indices16; }

    /// The colour of a buffer without colour words; only counts when has_constant_color().
    ZT_RGB32 color() const { return m_color; }
    bool has_constant_color() const { return m_constant_color; }
    /// Asks for lit drawing.
    bool shading() const { return m_shading; }
    bool no_culling() const { return m_no_culling; }
    bool wireframe() const { return m_wireframe; }

    void set_color(ZT_RGB32 color, bool constant);
    void set_shading(bool on);
    void set_no_culling(bool on);
    void set_wireframe(bool on);

    /// Write access to the whole vertex array, for a driver that rearranges the vertices in place; it says the new
    /// layout with set_vertex_layout(). Renews the serial.
    std::span<float> writable_vertices();
    /// Throws std::invalid_argument when the layout's vertices do not fit the array.
    void set_vertex_layout(uint32_t flags, uint32_t vertex_bytes);

private:
    ZT_RenderBuffer_Data(const ZT_RenderBuffer_Data&) = default;

    ZT_Render_Buffer_Kind m_kind;
    uint32_t m_flags;
    int32_t m_vertex_count = 0;
    uint32_t m_vertex_bytes = 0;
    std::vector<float> m_vertices;
    std::vector<uint32_t> m_indices32;
    std::vector<uint16_t> m_indices16;
    ZT_RGB32 m_color;
    bool m_constant_color = false;
    bool m_shading = false;
    bool m_no_culling = false;
    bool m_wireframe = false;
};

class ZT_RenderBuffer : public ZT_SharedAttribute<ZT_RenderBuffer_Data> {
public:
    ZT_RenderBuffer() = default;
    explicit ZT_RenderBuffer(ZT_RenderBuffer_Data* data) : ZT_SharedAttribute(data) {}
};

// Point clouds: scans that the engine's point-cloud module reads, with how the application wants them shown.

/// A named part of a scan that can be shown or hidden.
struct ZT_Point_Cloud_Region {
    uint8_t flag = 0;                 ///< 1 once the region has been made.
    uint32_t value = 0;               ///< Bit 0: the region is shown.
    std::array<wchar_t, 256> name{};  ///< Ends at the first zero.
};

namespace ZT_Point_Cloud_Option {
inline constexpr uint32_t Lighting = 1 << 0;  ///< Shade the points by the lights.
}  // namespace ZT_Point_Cloud_Option

struct ZT_Point_Cloud_Settings {
    int32_t color_mode = 0;     ///< 1 to 7; 2 is one colour for every point.
    uint32_t option_flags = 0;  ///< ZT_Point_Cloud_Option bits, and others of the module's (bits 0 to 7).
    std::array<float, 3> point_size{1, 1, 1};  ///< The size, and its least and greatest values, in pixels.
    ZT_RGB32 color = ZT_RGB32::from_argb(0xFFFFFFFF);
    float transparency = 0;  ///< 0 opaque, 1 invisible.
    int32_t lighting_mode = 0;
    ZT_Matrix transform;          ///< Scan to model space; empty for none.
    bool transform_flag = false;  ///< Passed on with the transform to the module.
    std::vector<ZT_Point_Cloud_Region> regions;
    ZT_Point_Cloud_Region default_region;  ///< Answers for a name that no region has.
    std::vector<ZT_RGBA> gradient;         ///< The colours of the gradient modes, from low to high.
    int32_t shader = 0;                    ///< Handed to the module's effect as it is.
};

class ZARVO_API ZT_Point_Cloud_Data final : public ZT_Counted {
public:
    ZT_Counted* clone() const override { return new ZT_Point_Cloud_Data(*this); }

    /// The module's handles of the scan and of its decoded form; opaque to the host.
    std::array<uint64_t, 2> scans{};
    ZT_Point_Cloud_Settings settings;

    ZT_Point_Cloud_Data() = default;

private:
    ZT_Point_Cloud_Data(const ZT_Point_Cloud_Data&) = default;
};

class ZT_Point_Cloud : public ZT_SharedAttribute<ZT_Point_Cloud_Data> {
public:
    ZT_Point_Cloud() : ZT_SharedAttribute(new ZT_Point_Cloud_Data) {}
};
