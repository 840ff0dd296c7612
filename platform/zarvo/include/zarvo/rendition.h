/// The attribute state that comes with every primitive.
#pragma once

#include <zarvo/camera.h>
#include <zarvo/contour_set.h>
#include <zarvo/counted.h>
#include <zarvo/lighting.h>
#include <zarvo/line_type.h>
#include <zarvo/material.h>
#include <zarvo/matrix.h>
#include <zarvo/values.h>

#include <span>
#include <vector>

class ZT_Renderer_Data;

enum class ZT_Line_Cap : int32_t { Butt = 0, Square = 1, Round = 2, Diamond = 3 };
enum class ZT_Line_Join : int32_t {
    Miter = 0,
    Bevel = 1,
    Round = 2,
    Diamond = 3,
    Outline = 4,  ///< A wide closed line is drawn as the outline of its area.
};

/// What the gaps of a patterned line show.
enum class ZT_Pattern_Mode : int32_t { Transparent = 0, Contrast = 1 };

/// The fill pattern of faces. Other values name hatch patterns.
enum class ZT_Face_Mode : int32_t { Stipple = 24, Solid = 64 };

enum class ZT_Marker_Symbol : int32_t { None = 0, Plus = 1, Cross = 2, Square = 3, Diamond = 4 };

/// Line pattern codes. Every code above 0 is a pattern; those not named here are drawn as `Dashed` is.
namespace ZT_Line_Pattern {
inline constexpr int32_t Solid = 0;
inline constexpr int32_t Dashed = 1;
inline constexpr int32_t Dotted = 2;
inline constexpr int32_t DashDot = 3;
inline constexpr int32_t FineDotted = 17;
inline constexpr int32_t Selection = 18;
inline constexpr int32_t Custom = 35;  ///< The rendition's own dash list.
}  // namespace ZT_Line_Pattern

struct ZT_Color_Part final : ZT_Copyable<ZT_Color_Part> {
    ZT_RGB32 color = ZT_RGB32::from_argb(0xFFFFFFFF);
    ZT_RGB32 contrast_color;
    ZT_RGB32 window_color;
    ZT_Material material;
};

/// The mode flags and what goes with them.
struct ZT_State_Part final : ZT_Copyable<ZT_State_Part> {
    static constexpr uint32_t kAntiAliasing = 1 << 1;
    static constexpr uint32_t kTransparency = 1 << 3;

    uint32_t flags = 0;
    int32_t underlay = 0;  ///< 1: a patterned line first lies in the second colour as a solid line.
    bool glow_selector = false;
    bool integer_coordinates = false;
    bool arc_from_end = false;
    int32_t clip_plane_count = 0;
    int32_t light_count = 0;
};

struct ZT_Clip_Part final : ZT_Copyable<ZT_Clip_Part> {
    /// Larger than any window, and small enough to be moved about without overflow.
    static constexpr ZT_Int_Rectangle kEverything{0, 32767, 0, 32767};

    ZT_Int_Rectangle window_rectangle = kEverything;
    ZT_Int_Rectangle clip_rectangle = kEverything;
    ZT_Contour_Set complex_clip;
    ZT_Int_XY clip_offset;

    /// The clip region in window coordinates, made on demand; current while its serial is the part's.
    mutable ZT_Contour_Set hard_clip;
    mutable uint32_t hard_clip_serial = 0;
};

/// How 3D geometry is seen. Its serial is the view stamp: it changes with every value of the part.
struct ZARVO_API ZT_View_Part final : ZT_Copyable<ZT_View_Part> {
    ZT_View_Part();

    bool depth_test = false;
    int32_t handedness = 0;  ///< 1: the view is mirrored.
    /// Where the view lies in the window, in pixels.
    ZT_Int_Rectangle view_rectangle = ZT_Clip_Part::kEverything;
    /// The part of the window that may be drawn in.
    ZT_Int_Rectangle window_sub_rectangle = ZT_Clip_Part::kEverything;
    /// Empty until one is set; an empty camera is seen through as the default one.
    ZT_Camera camera;
    /// Object to world space; empty is the identity.
    ZT_Matrix modelling;

    // Made from the values above by update_derived(), in double precision.

    /// World space to the camera's frame.
    ZT_Matrix viewing;
    /// Object space to homogeneous projected coordinates, as ZD_Camera_Projection gives them for the view.
    ZT_Matrix projection;
    /// Object space to window pixels: x and y across the view rectangle (pixel centres on whole numbers, y up) and
    /// the depth times 2^24 as z, all over w.
    ZT_Matrix object_to_projected;

    void update_derived();
};

struct ZT_Line_Part final : ZT_Copyable<ZT_Line_Part> {
    int32_t pattern = ZT_Line_Pattern::Solid;
    std::vector<uint16_t> dashes;
    ZT_Pattern_Mode pattern_mode = ZT_Pattern_Mode::Transparent;
    int32_t weight = 1;
    ZT_Line_Cap start_cap = ZT_Line_Cap::Butt;
    ZT_Line_Cap end_cap = ZT_Line_Cap::Butt;
    ZT_Line_Join join = ZT_Line_Join::Miter;
    ZT_Line_Type_Set line_types;
};

struct ZT_Marker_Part final : ZT_Copyable<ZT_Marker_Part> {
    ZT_Marker_Symbol symbol = ZT_Marker_Symbol::None;
    int32_t radius = 3;
};

/// One plane of a cutting-plane set: the points where a x + b y + c z + d is above 0 are cut away.
struct ZT_Plane {
    float a = 0;
    float b = 0;
    float c = 0;
    float d = 0;

    friend constexpr bool operator==(const ZT_Plane&, const ZT_Plane&) = default;
};

struct ZT_Cutting_Plane_Set_Data final : ZT_Copyable<ZT_Cutting_Plane_Set_Data> {
    std::vector<ZT_Plane> planes;
};

/// Planes that cut 3D geometry, in world space: the modelling matrix does not move them. Its serial is the plane stamp;
/// an empty handle is no planes.
class ZT_Cutting_Plane_Set : public ZT_SharedAttribute<ZT_Cutting_Plane_Set_Data> {
public:
    ZT_Cutting_Plane_Set() = default;
    explicit ZT_Cutting_Plane_Set(std::vector<ZT_Plane> planes) : ZT_SharedAttribute(new ZT_Cutting_Plane_Set_Data) {
        Detach().planes = std::move(planes);
    }

    int32_t count() const { return *this ? static_cast<int32_t>(get()->planes.size()) : 0; }
    std::span<const ZT_Plane> planes() const {
        return *this ? std::span<const ZT_Plane>(get()->planes) : std::span<const ZT_Plane>();
    }
};

namespace ZT_Face_Flag {
inline constexpr uint32_t Blend = 0x08;               ///< Blend faces with what lies behind.
inline constexpr uint32_t ReverseCulling = 0x10;      ///< Cull the faces that would be kept, and keep the others.
inline constexpr uint32_t Edges = 0x20;               ///< Draw the edges of triangle strips as well.
inline constexpr uint32_t IgnoreVertexColors = 0x40;  ///< Faces take no colour from their vertices.
inline constexpr uint32_t IgnoreFaceColors = 0x80;    ///< Faces take no colour of their own.
}  // namespace ZT_Face_Flag

enum class ZT_Shading_Mode : int32_t {
    Flat = 1,      ///< One colour a face.
    Smooth = 2,    ///< Lit at the vertices, blended in between.
    PerPixel = 3,  ///< Lit at every pixel.
};

/// How 3D faces are drawn.
struct ZT_Face_Part final : ZT_Copyable<ZT_Face_Part> {
    uint32_t flags = 0;  ///< ZT_Face_Flag bits.
    ZT_Shading_Mode shading_mode = ZT_Shading_Mode::Smooth;
    bool single_sided = false;  ///< Faces seen from behind may be left out.
    bool screen_mode =
        false;  ///< Primitives are in the logical coordinates of the screen, not seen through the camera.
    ZT_Cutting_Plane_Set cutting_planes;
};

/// How areas are filled.
struct ZT_Fill_Part final : ZT_Copyable<ZT_Fill_Part> {
    ZT_Face_Mode face_mode = ZT_Face_Mode::Solid;
    int32_t fading = 0;  ///< How far geometry fades into the background: 0 not at all, 255 fully.
};

/// How 3D surfaces are lit and shaded.
struct ZT_Material_Part final : ZT_Copyable<ZT_Material_Part> {
    ZT_Light_List lights;
    ZT_Shader shader;
    ZT_Surface surface;
};

struct ZT_Text_Part final : ZT_Copyable<ZT_Text_Part> {
    uint64_t font = 0;  ///< A handle of the application's font engine; 0 for none.
};

struct ZT_Rendition_Data final : ZT_Copyable<ZT_Rendition_Data> {
    ZT_SharedAttribute<ZT_Color_Part> color{new ZT_Color_Part};
    ZT_SharedAttribute<ZT_State_Part> state{new ZT_State_Part};
    ZT_SharedAttribute<ZT_Clip_Part> clip{new ZT_Clip_Part};
    ZT_SharedAttribute<ZT_View_Part> view{new ZT_View_Part};
    ZT_SharedAttribute<ZT_Line_Part> line{new ZT_Line_Part};
    ZT_SharedAttribute<ZT_Marker_Part> marker{new ZT_Marker_Part};
    ZT_SharedAttribute<ZT_Face_Part> face{new ZT_Face_Part};
    ZT_SharedAttribute<ZT_Fill_Part> fill{new ZT_Fill_Part};
    ZT_SharedAttribute<ZT_Material_Part> material{new ZT_Material_Part};
    ZT_SharedAttribute<ZT_Text_Part> text{new ZT_Text_Part};
};

/// A value that is cheap to copy: copies share their parts, and a setter separates the one part it changes. Setting a
/// value that is already there changes nothing, not even a serial.
class ZT_Rendition : public ZT_SharedAttribute<ZT_Rendition_Data> {
public:
    /// Thin solid white lines and solid faces on black, unclipped, with transparency off.
    ZARVO_API ZT_Rendition();

    /// The same, with the renderer's whole window as window and clip rectangle.
    ZARVO_API explicit ZT_Rendition(const ZT_Renderer_Data& renderer);

    // Colour.

    ZT_RGB32 color() const { return get()->color->color; }
    /// The second colour: the gaps of line and face patterns.
    ZT_RGB32 contrast_color() const { return get()->color->contrast_color; }
    ZT_RGB32 window_color() const { return get()->color->window_color; }

    /// Whether the alpha of the rendition's colours counts.
    bool transparency() const { return (get()->state->flags & ZT_State_Part::kTransparency) != 0; }
    /// Whether lines are asked to be drawn with smooth edges.
    bool anti_aliasing() const { return (get()->state->flags & ZT_State_Part::kAntiAliasing) != 0; }
    /// ZT_State_Part flag bits.
    uint32_t mode_flags() const { return get()->state->flags; }
    /// `color` as it is drawn: opaque unless transparency is on.
    ZT_RGB32 effective(ZT_RGB32 color) const { return transparency() ? color : color.opaque(); }

    /// Sets the drawing colour or, with `contrast`, the second colour.
    ZARVO_API void set_color(ZT_RGB32 color, bool contrast = false);
    ZARVO_API void set_window_color(ZT_RGB32 color);
    ZARVO_API void set_transparency(bool on);
    ZARVO_API void set_anti_aliasing(bool on);

    // Material.

    const ZT_Material& material() const { return get()->color->material; }
    ZT_Drawing_Mode drawing_mode() const { return material() ? material()->drawing_mode() : ZT_Drawing_Mode::Plain; }
    bool IsDrawMode7() const { return drawing_mode() == ZT_Drawing_Mode::Glow; }
    /// All zero unless the drawing mode is Glow.
    ZT_Glow glow() const {
        const ZT_Glow* glow = material() ? material()->glow() : nullptr;
        return glow ? *glow : ZT_Glow{ZT_RGB32::from_argb(0), ZT_RGB32::from_argb(0), 0};
    }
    ZT_Texture texture() const { return material() ? material()->texture() : ZT_Texture(); }
    /// Whether the material is textured by one usable image without an offset.
    ZARVO_API bool HasImageTexture() const;
    /// Tells a driver which of its two notices a change to or from glow raises.
    bool glow_selector() const { return get()->state->glow_selector; }

    ZARVO_API void set_material(const ZT_Material& material);
    ZARVO_API void set_glow_selector(bool on);

    // Drawing state.

    /// Whether points are in the driver's logical integer space instead of window pixels.
    bool integer_coordinates() const { return get()->state->integer_coordinates; }
    /// Whether an arc's line type is measured from its end angle.
    bool arc_from_end() const { return get()->state->arc_from_end; }
    int32_t clip_plane_count() const { return get()->state->clip_plane_count; }
    int32_t light_count() const { return get()->state->light_count; }
    /// A handle of the application's font engine; 0 for none.
    uint64_t text_font() const { return get()->text->font; }
    /// 1 when a patterned line is to lie on a solid one in the second colour.
    int32_t underlay() const { return get()->state->underlay; }

    ZARVO_API void set_integer_coordinates(bool on);
    ZARVO_API void set_arc_from_end(bool on);
    ZARVO_API void set_clip_plane_count(int32_t count);
    ZARVO_API void set_light_count(int32_t count);
    ZARVO_API void set_text_font(uint64_t font);
    ZARVO_API void set_underlay(int32_t mode);

    // View and clip.

    /// Changes with every value of this group.
    uint32_t clip_serial() const { return get()->clip.Serial(); }
    /// What the window action clears.
    const ZT_Int_Rectangle& window_rectangle() const { return get()->clip->window_rectangle; }
    const ZT_Int_Rectangle& clip_rectangle() const { return get()->clip->clip_rectangle; }
    /// The clip region within the clip rectangle; empty when there is none.
    const ZT_Contour_Set& complex_clip() const { return get()->clip->complex_clip; }
    /// Negative by as much as the view sticks out past the window's left or bottom edge.
    ZT_Int_XY clip_offset() const { return get()->clip->clip_offset; }
    /// Whether the clip region has to be taken from shifted_complex_clip().
    bool HasComplexClip() const { return complex_clip() && (clip_offset().x < 0 || clip_offset().y < 0); }
    /// The clip region in window coordinates: moved by the negative components of the clip offset.
    ZARVO_API ZT_Contour_Set shifted_complex_clip() const;
    /// Whether hard_complex_clip() is current; validate_hard_complex_clip() makes it so.
    bool hard_complex_clip_valid() const { return get()->clip->hard_clip_serial == get()->clip->serial(); }
    ZARVO_API void validate_hard_complex_clip() const;
    /// shifted_complex_clip(), made once for each value of the clip: renditions that share their clip share it.
    ZARVO_API const ZT_Contour_Set& hard_complex_clip() const;

    ZARVO_API void set_window_rectangle(const ZT_Int_Rectangle& rectangle);
    ZARVO_API void set_clip_rectangle(const ZT_Int_Rectangle& rectangle);
    ZARVO_API void set_complex_clip(const ZT_Contour_Set& region);
    ZARVO_API void set_clip_offset(ZT_Int_XY offset);

    // 3D view.

    /// The view stamp: changes with every value of this group, and never is 0.
    uint32_t view_serial() const { return get()->view.Serial(); }
    bool depth_test() const { return get()->view->depth_test; }
    /// 1 when the view is mirrored.
    int32_t handedness() const { return get()->view->handedness; }
    const ZT_Int_Rectangle& view_rectangle() const { return get()->view->view_rectangle; }
    const ZT_Int_Rectangle& window_sub_rectangle() const { return get()->view->window_sub_rectangle; }
    /// Empty when none was set: ZT_Camera::allocate() on a copy gives the default one, which the view uses.
    const ZT_Camera& camera() const { return get()->view->camera; }
    const ZT_Matrix& modelling_matrix() const { return get()->view->modelling; }
    const ZT_Matrix& viewing_matrix() const { return get()->view->viewing; }
    const ZT_Matrix& projection_matrix() const { return get()->view->projection; }
    const ZT_Matrix& object_to_projected() const { return get()->view->object_to_projected; }

    ZARVO_API void set_depth_test(bool on);
    ZARVO_API void set_handedness(int32_t handedness);
    ZARVO_API void set_view_rectangle(const ZT_Int_Rectangle& rectangle);
    ZARVO_API void set_window_sub_rectangle(const ZT_Int_Rectangle& rectangle);
    ZARVO_API void set_camera(const ZT_Camera& camera);
    ZARVO_API void set_modelling_matrix(const ZT_Matrix& matrix);

    // Lines and faces.

    /// One of ZT_Line_Pattern; above 0 the line is patterned.
    int32_t line_pattern() const { return get()->line->pattern; }
    /// The custom pattern: lengths in pixels, alternately drawn and skipped.
    std::span<const uint16_t> dash_list() const { return get()->line->dashes; }
    ZT_Pattern_Mode pattern_mode() const { return get()->line->pattern_mode; }
    /// In pixels.
    int32_t line_weight() const { return get()->line->weight; }
    /// The fill pattern of faces.
    ZT_Face_Mode face_mode() const { return get()->fill->face_mode; }
    ZT_Line_Cap start_cap() const { return get()->line->start_cap; }
    ZT_Line_Cap end_cap() const { return get()->line->end_cap; }
    ZT_Line_Join line_join() const { return get()->line->join; }
    const ZT_Line_Type_Set& line_type_set() const { return get()->line->line_types; }

    ZARVO_API void set_line_pattern(int32_t code);
    /// Makes `dashes` the dash list, and the custom pattern the line pattern.
    ZARVO_API void set_custom_line_pattern(std::vector<uint16_t> dashes);
    ZARVO_API void set_pattern_mode(ZT_Pattern_Mode mode);
    ZARVO_API void set_line_weight(int32_t pixels);
    ZARVO_API void set_face_mode(ZT_Face_Mode mode);
    ZARVO_API void set_line_caps(ZT_Line_Cap start, ZT_Line_Cap end);
    ZARVO_API void set_line_join(ZT_Line_Join join);
    ZARVO_API void set_line_type_set(const ZT_Line_Type_Set& set);
    /// Drops the line pattern and the line types.
    ZARVO_API void use_plain_form();

    // 3D faces and surfaces.

    /// ZT_Face_Flag bits.
    uint32_t face_flags() const { return get()->face->flags; }
    ZT_Shading_Mode shading_mode() const { return get()->face->shading_mode; }
    bool single_sided() const { return get()->face->single_sided; }
    bool screen_mode() const { return get()->face->screen_mode; }
    /// Empty when there are none.
    const ZT_Cutting_Plane_Set& cutting_planes() const { return get()->face->cutting_planes; }
    /// 0 to 255: how far geometry fades into the background.
    int32_t fading() const { return get()->fill->fading; }
    /// Empty when there is none.
    const ZT_Light_List& light_list() const { return get()->material->lights; }
    const ZT_Shader& shader() const { return get()->material->shader; }
    /// The shader's material; empty when there is none.
    ZT_Extended_Material extended_material() const { return shader().material(); }
    /// Empty when there is none.
    const ZT_Surface& surface() const { return get()->material->surface; }

    ZARVO_API void set_face_flags(uint32_t flags);
    ZARVO_API void set_shading_mode(ZT_Shading_Mode mode);
    ZARVO_API void set_single_sided(bool on);
    ZARVO_API void set_screen_mode(bool on);
    ZARVO_API void set_cutting_planes(const ZT_Cutting_Plane_Set& planes);
    ZARVO_API void set_fading(int32_t level);
    ZARVO_API void set_light_list(const ZT_Light_List& lights);
    ZARVO_API void set_shader(const ZT_Shader& shader);
    ZARVO_API void set_surface(const ZT_Surface& surface);

    /// Whether the two draw alike whatever their modelling matrices: every other attribute is equal, and a
    /// floating-point value is unequal to NaN and NaN to itself, even where both renditions share it. Light lists,
    /// cutting planes, cameras and surface materials count by their contents; images, textures, materials of lines
    /// and fills, clip regions and line types by their identity.
    ZARVO_API bool draws_like(const ZT_Rendition& other) const;

    // Markers.

    ZT_Marker_Symbol marker_symbol() const { return get()->marker->symbol; }
    /// From a symbol's centre to its edge, in pixels.
    int32_t marker_radius() const { return get()->marker->radius; }

    ZARVO_API void set_marker_symbol(ZT_Marker_Symbol symbol);
    ZARVO_API void set_marker_radius(int32_t pixels);
};
