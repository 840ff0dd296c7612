/*
 * Holds the drawing state as shared parts, such as colour, clip, view and line, with copies made
 * only on writing, both of the rendition and of the part. The setters compare first, so setting a
 * value again leaves everything shared. A change to the view also rebuilds the matrices derived
 * from it, while the shifted clip region is made on demand and kept in the clip part. Two
 * renditions can be compared for drawing alike, part by part.
 */
#include <zarvo/rendition.h>

#include <zarvo/device.h>

#include <algorithm>
#include <type_traits>

namespace {

// Maps a part's type to the member that holds it, so that change() can find the holder from the
// field's type alone. A new part needs a specialisation here, as the general case is null.
template <class Part>
constexpr ZT_SharedAttribute<Part> ZT_Rendition_Data::* kHolder = nullptr;
template <>
constexpr auto kHolder<ZT_Color_Part> = &ZT_Rendition_Data::color;
template <>
constexpr auto kHolder<ZT_State_Part> = &ZT_Rendition_Data::state;
template <>
constexpr auto kHolder<ZT_Clip_Part> = &ZT_Rendition_Data::clip;
template <>
constexpr auto kHolder<ZT_View_Part> = &ZT_Rendition_Data::view;
template <>
constexpr auto kHolder<ZT_Line_Part> = &ZT_Rendition_Data::line;
template <>
constexpr auto kHolder<ZT_Marker_Part> = &ZT_Rendition_Data::marker;
template <>
constexpr auto kHolder<ZT_Face_Part> = &ZT_Rendition_Data::face;
template <>
constexpr auto kHolder<ZT_Fill_Part> = &ZT_Rendition_Data::fill;
template <>
constexpr auto kHolder<ZT_Material_Part> = &ZT_Rendition_Data::material;
template <>
constexpr auto kHolder<ZT_Text_Part> = &ZT_Rendition_Data::text;

/// Separates the rendition and the field's part from their sharers, but only for a real change.
template <class Part, class Value>
void change(ZT_Rendition& rendition, Value Part::* field, std::type_identity_t<Value> value) {
    // The new value was passed by value, so it stays intact even if it was read from the part that
    // is about to be separated.
    const Part& current = *((*rendition).*kHolder<Part>);
    // The first Detach() gives the rendition its own data, the second gives it its own copy of
    // this one part. The other parts stay shared with earlier copies.
    if (current.*field != value)
        (rendition.Detach().*kHolder<Part>).Detach().*field = std::move(value);
}

/// The same for a value of the view, which also brings the view's matrices up to date.
template <class Value>
void change_view(ZT_Rendition& rendition, Value ZT_View_Part::* field, const Value& value) {
    // Leaving early also saves the rebuilding of the matrices, which costs far more than the
    // comparison.
    if (rendition->view.get()->*field == value)
        return;
    ZT_View_Part& part = rendition.Detach().view.Detach();
    part.*field = value;
    // Must follow the assignment, since the matrices are computed from the fields of the part.
    part.update_derived();
}

void change_flag(ZT_Rendition& rendition, uint32_t flag, bool on) {
    // Clears the bit before deciding whether to put it back: flags 5 with flag 4 turned off leave
    // 1. Going through change() means that a flag already in the wanted state separates nothing.
    const uint32_t others = rendition->state->flags & ~flag;
    change(rendition, &ZT_State_Part::flags, on ? others | flag : others);
}

// What draws_like() compares, part by part. Plain == makes NaN unequal to everything; so that it does so even when
// both sides hold the same NaN, values that may be floating-point are compared also where the part is shared.

bool same_values(const ZT_Color_Part& a, const ZT_Color_Part& b) {
    return a.color == b.color && a.contrast_color == b.contrast_color && a.window_color == b.window_color &&
           a.material == b.material;
}

bool same_values(const ZT_State_Part& a, const ZT_State_Part& b) {
    return a.flags == b.flags && a.underlay == b.underlay && a.glow_selector == b.glow_selector &&
           a.integer_coordinates == b.integer_coordinates && a.arc_from_end == b.arc_from_end &&
           a.clip_plane_count == b.clip_plane_count && a.light_count == b.light_count;
}

bool same_values(const ZT_Clip_Part& a, const ZT_Clip_Part& b) {
    return a.window_rectangle == b.window_rectangle && a.clip_rectangle == b.clip_rectangle &&
           a.complex_clip == b.complex_clip && a.clip_offset == b.clip_offset;
}

/// Leaves out the modelling matrix, and what is made from it.
bool same_values(const ZT_View_Part& a, const ZT_View_Part& b) {
    // Cameras with equal setups still differ if only one is double.
    return a.depth_test == b.depth_test && a.handedness == b.handedness && a.view_rectangle == b.view_rectangle &&
           a.window_sub_rectangle == b.window_sub_rectangle && a.camera.is_double() == b.camera.is_double() &&
           a.camera.setup() == b.camera.setup();
}

bool same_values(const ZT_Line_Part& a, const ZT_Line_Part& b) {
    return a.pattern == b.pattern && a.dashes == b.dashes && a.pattern_mode == b.pattern_mode && a.weight == b.weight &&
           a.start_cap == b.start_cap && a.end_cap == b.end_cap && a.join == b.join && a.line_types == b.line_types;
}

bool same_values(const ZT_Marker_Part& a, const ZT_Marker_Part& b) {
    return a.symbol == b.symbol && a.radius == b.radius;
}

bool same_values(const ZT_Face_Part& a, const ZT_Face_Part& b) {
    return a.flags == b.flags && a.shading_mode == b.shading_mode && a.single_sided == b.single_sided &&
           a.screen_mode == b.screen_mode && std::ranges::equal(a.cutting_planes.planes(), b.cutting_planes.planes());
}

bool same_values(const ZT_Fill_Part& a, const ZT_Fill_Part& b) {
    return a.face_mode == b.face_mode && a.fading == b.fading;
}

bool same_values(const ZT_Material_Part& a, const ZT_Material_Part& b) {
    // Shaders count as the same when kind and texture agree; nothing else of their materials is
    // looked at.
    const auto same_shader = [](const ZT_Shader& x, const ZT_Shader& y) {
        return x.kind() == y.kind() && x.material().texture() == y.material().texture();
    };
    // Two surfaces that exist are compared by value, so separate copies can match. If either is
    // empty, they match only when both are.
    const auto same_surface = [](const ZT_Surface& x, const ZT_Surface& y) {
        return x && y ? static_cast<const ZT_Surface_Values&>(*x) == *y : x == y;
    };
    return a.lights.same_lights(b.lights) && same_shader(a.shader, b.shader) && same_surface(a.surface, b.surface);
}

bool same_values(const ZT_Text_Part& a, const ZT_Text_Part& b) {
    return a.font == b.font;
}

template <class Part>
bool same_part(const ZT_SharedAttribute<Part>& a, const ZT_SharedAttribute<Part>& b) {
    constexpr bool kHasFloats = std::is_same_v<Part, ZT_View_Part> || std::is_same_v<Part, ZT_Face_Part> ||
                                std::is_same_v<Part, ZT_Material_Part>;
    // For the parts without floats, sharing one object settles the matter without reading its
    // values.
    return (!kHasFloats && a == b) || same_values(*a, *b);
}

}  // namespace

// Gives a fresh part matrices that fit its default fields, before any setter has run.
ZT_View_Part::ZT_View_Part() {
    update_derived();
}

void ZT_View_Part::update_derived() {
    viewing = ZT_Matrix(camera.viewing_matrix(), ZT_Precision::Double);

    const ZT_Int_Rectangle& view = view_rectangle;
    // Both edges belong to the view, hence the 1: from 0 to 639 is 640 pixels. Converting to
    // double first keeps the subtraction from overflowing.
    const double width = double(view.right) - view.left + 1;
    const double height = double(view.top) - view.bottom + 1;
    // Modelling comes first and the camera's projection is applied to its result. An empty
    // modelling matrix simply yields the camera's projection.
    projection = modelling;
    projection.multiply(ZT_Matrix(ZD_Camera_Projection(camera, width, height, handedness == 1), ZT_Precision::Double));

    // From -1 to 1 onto the outer edges of the view's first and last pixels.
    constexpr double kDepthScale = 16777216.0;
    // The offsets sit in the last row, as points are multiplied from the left. For a view from 0
    // to 639, x = -1 gives -320 + 319.5 = -0.5 and x = 1 gives 639.5, so that pixel centres fall
    // on whole numbers.
    const ZT_Matrix_Elements<double> to_window{{{width / 2, 0, 0, 0},
                                                {0, height / 2, 0, 0},
                                                {0, 0, kDepthScale, 0},
                                                {view.left - 0.5 + width / 2, view.bottom - 0.5 + height / 2, 0, 1}}};
    // Copying the handle is enough: multiply() puts a new object into the copy and leaves
    // projection as it was.
    object_to_projected = projection;
    object_to_projected.multiply(ZT_Matrix(to_window, ZT_Precision::Double));
}

ZT_Rendition::ZT_Rendition() : ZT_SharedAttribute(new ZT_Rendition_Data) {}

// Starts all four rectangles as the whole window, with inclusive edges: a width of 800 gives a
// right edge of 799. The window rectangle has to be set first, because the others are read from
// it.
ZT_Rendition::ZT_Rendition(const ZT_Renderer_Data& renderer) : ZT_Rendition() {
    const ZT_Int_XY size = renderer.current_renderer_options().window_size();
    set_window_rectangle({0, size.x - 1, 0, size.y - 1});
    set_clip_rectangle(window_rectangle());
    set_view_rectangle(window_rectangle());
    set_window_sub_rectangle(window_rectangle());
}

bool ZT_Rendition::HasImageTexture() const {
    if (drawing_mode() != ZT_Drawing_Mode::Textured)
        return false;
    // An image counts only if it is usable and has no offset; other textures give false even in
    // textured mode.
    const ZT_Texture image = texture();
    return image && image->kind() == ZT_Texture_Kind::Image && image->offset == ZT_Int_XY{} && image->is_usable();
}

ZT_Contour_Set ZT_Rendition::shifted_complex_clip() const {
    ZT_Contour_Set region = complex_clip();
    if (!HasComplexClip())
        return region;

    // Detach() separates the region from the one in the clip part, so the stored region is not
    // moved.
    for (ZT_Contour& contour : region.Detach().contours) {
        for (ZT_Point& point : contour) {
            // Only a negative offset moves the region: (-3, 5) shifts x by -3 and leaves y alone.
            point.x += static_cast<float>(std::min(clip_offset().x, 0));
            point.y += static_cast<float>(std::min(clip_offset().y, 0));
        }
    }
    return region;
}

void ZT_Rendition::set_color(ZT_RGB32 color, bool contrast) {
    change(*this, contrast ? &ZT_Color_Part::contrast_color : &ZT_Color_Part::color, color);
}

void ZT_Rendition::set_transparency(bool on) {
    change_flag(*this, ZT_State_Part::kTransparency, on);
}

void ZT_Rendition::set_anti_aliasing(bool on) {
    change_flag(*this, ZT_State_Part::kAntiAliasing, on);
}

void ZT_Rendition::set_underlay(int32_t mode) {
    change(*this, &ZT_State_Part::underlay, mode);
}

void ZT_Rendition::validate_hard_complex_clip() const {
    const ZT_Clip_Part& clip = *get()->clip;
    // The cached region lies in the clip part, so renditions that share the part also share the
    // work. That is also why a const method may fill it.
    if (hard_complex_clip_valid())
        return;
    clip.hard_clip = shifted_complex_clip();
    // Records which state of the part the region was made from, so that a later change can be
    // told.
    clip.hard_clip_serial = clip.serial();
}

// The reference leads into the clip part. Do not hold it across a change to this rendition's clip.
const ZT_Contour_Set& ZT_Rendition::hard_complex_clip() const {
    validate_hard_complex_clip();
    return get()->clip->hard_clip;
}

// Renditions that differ only in their modelling matrix count as alike, so a caller that joins
// their drawing must deal with that matrix itself.
bool ZT_Rendition::draws_like(const ZT_Rendition& other) const {
    const ZT_Rendition_Data& a = **this;
    const ZT_Rendition_Data& b = *other;
    return same_part(a.color, b.color) && same_part(a.state, b.state) && same_part(a.clip, b.clip) &&
           same_part(a.view, b.view) && same_part(a.line, b.line) && same_part(a.marker, b.marker) &&
           same_part(a.face, b.face) && same_part(a.fill, b.fill) && same_part(a.material, b.material) &&
           same_part(a.text, b.text);
}

void ZT_Rendition::set_face_flags(uint32_t flags) {
    change(*this, &ZT_Face_Part::flags, flags);
}

void ZT_Rendition::set_shading_mode(ZT_Shading_Mode mode) {
    change(*this, &ZT_Face_Part::shading_mode, mode);
}

void ZT_Rendition::set_single_sided(bool on) {
    change(*this, &ZT_Face_Part::single_sided, on);
}

void ZT_Rendition::set_screen_mode(bool on) {
    change(*this, &ZT_Face_Part::screen_mode, on);
}

void ZT_Rendition::set_cutting_planes(const ZT_Cutting_Plane_Set& planes) {
    change(*this, &ZT_Face_Part::cutting_planes, planes);
}

void ZT_Rendition::set_fading(int32_t level) {
    change(*this, &ZT_Fill_Part::fading, level);
}

void ZT_Rendition::set_light_list(const ZT_Light_List& lights) {
    change(*this, &ZT_Material_Part::lights, lights);
}

void ZT_Rendition::set_shader(const ZT_Shader& shader) {
    change(*this, &ZT_Material_Part::shader, shader);
}

void ZT_Rendition::set_surface(const ZT_Surface& surface) {
    change(*this, &ZT_Material_Part::surface, surface);
}

void ZT_Rendition::set_custom_line_pattern(std::vector<uint16_t> dashes) {
    // The dashes go in before the switch to Custom, so that the custom pattern is never selected
    // with the previous dashes.
    change(*this, &ZT_Line_Part::dashes, std::move(dashes));
    set_line_pattern(ZT_Line_Pattern::Custom);
}

void ZT_Rendition::set_line_caps(ZT_Line_Cap start, ZT_Line_Cap end) {
    change(*this, &ZT_Line_Part::start_cap, start);
    change(*this, &ZT_Line_Part::end_cap, end);
}

// Drops the dash pattern and the line types only; weight, caps and join stay as set.
void ZT_Rendition::use_plain_form() {
    set_line_pattern(ZT_Line_Pattern::Solid);
    set_line_type_set(ZT_Line_Type_Set::None);
}

void ZT_Rendition::set_window_color(ZT_RGB32 color) {
    change(*this, &ZT_Color_Part::window_color, color);
}

// Stored in the colour part. The material part holds the lights, shader and surface instead.
void ZT_Rendition::set_material(const ZT_Material& material) {
    change(*this, &ZT_Color_Part::material, material);
}

void ZT_Rendition::set_glow_selector(bool on) {
    change(*this, &ZT_State_Part::glow_selector, on);
}

void ZT_Rendition::set_integer_coordinates(bool on) {
    change(*this, &ZT_State_Part::integer_coordinates, on);
}

void ZT_Rendition::set_arc_from_end(bool on) {
    change(*this, &ZT_State_Part::arc_from_end, on);
}

// The flag belongs to the view part, so a change rebuilds the matrices, though none of them
// depends on it.
void ZT_Rendition::set_depth_test(bool on) {
    change_view(*this, &ZT_View_Part::depth_test, on);
}

// The projection only asks whether this is 1; all other values act alike there, yet draws_like()
// tells them apart.
void ZT_Rendition::set_handedness(int32_t handedness) {
    change_view(*this, &ZT_View_Part::handedness, handedness);
}

// Alters the mapping to the window but neither the clip nor the window rectangle, which live in
// the clip part.
void ZT_Rendition::set_view_rectangle(const ZT_Int_Rectangle& rectangle) {
    change_view(*this, &ZT_View_Part::view_rectangle, rectangle);
}

void ZT_Rendition::set_window_sub_rectangle(const ZT_Int_Rectangle& rectangle) {
    change_view(*this, &ZT_View_Part::window_sub_rectangle, rectangle);
}

void ZT_Rendition::set_camera(const ZT_Camera& camera) {
    change_view(*this, &ZT_View_Part::camera, camera);
}

// Placed ahead of the camera in the projection, so it acts on object coordinates. The viewing
// matrix comes from the camera alone and keeps its value.
void ZT_Rendition::set_modelling_matrix(const ZT_Matrix& matrix) {
    change_view(*this, &ZT_View_Part::modelling, matrix);
}

void ZT_Rendition::set_clip_plane_count(int32_t count) {
    change(*this, &ZT_State_Part::clip_plane_count, count);
}

void ZT_Rendition::set_light_count(int32_t count) {
    change(*this, &ZT_State_Part::light_count, count);
}

void ZT_Rendition::set_text_font(uint64_t font) {
    change(*this, &ZT_Text_Part::font, font);
}

// Does not carry the view or clip rectangle along: after a change of window size those have to be
// set as well.
void ZT_Rendition::set_window_rectangle(const ZT_Int_Rectangle& rectangle) {
    change(*this, &ZT_Clip_Part::window_rectangle, rectangle);
}

void ZT_Rendition::set_clip_rectangle(const ZT_Int_Rectangle& rectangle) {
    change(*this, &ZT_Clip_Part::clip_rectangle, rectangle);
}

// The shifted copy is not made here; validate_hard_complex_clip() makes it when it is next asked
// for.
void ZT_Rendition::set_complex_clip(const ZT_Contour_Set& region) {
    change(*this, &ZT_Clip_Part::complex_clip, region);
}

// Feeds shifted_complex_clip(), where only the negative components have an effect. The stored
// region itself stays unshifted.
void ZT_Rendition::set_clip_offset(ZT_Int_XY offset) {
    change(*this, &ZT_Clip_Part::clip_offset, offset);
}

// Dashes given earlier stay stored when another code is chosen. To supply new ones, use
// set_custom_line_pattern(), which sets both.
void ZT_Rendition::set_line_pattern(int32_t code) {
    change(*this, &ZT_Line_Part::pattern, code);
}

void ZT_Rendition::set_pattern_mode(ZT_Pattern_Mode mode) {
    change(*this, &ZT_Line_Part::pattern_mode, mode);
}

void ZT_Rendition::set_line_weight(int32_t pixels) {
    change(*this, &ZT_Line_Part::weight, pixels);
}

void ZT_Rendition::set_face_mode(ZT_Face_Mode mode) {
    change(*this, &ZT_Fill_Part::face_mode, mode);
}

void ZT_Rendition::set_line_join(ZT_Line_Join join) {
    change(*this, &ZT_Line_Part::join, join);
}

// Independent of the pattern code: neither setter resets the other, and use_plain_form() clears
// both.
void ZT_Rendition::set_line_type_set(const ZT_Line_Type_Set& set) {
    change(*this, &ZT_Line_Part::line_types, set);
}

// Symbol and radius share one part, so changing either gives this rendition its own copy of both.
void ZT_Rendition::set_marker_symbol(ZT_Marker_Symbol symbol) {
    change(*this, &ZT_Marker_Part::symbol, symbol);
}

void ZT_Rendition::set_marker_radius(int32_t pixels) {
    change(*this, &ZT_Marker_Part::radius, pixels);
}
