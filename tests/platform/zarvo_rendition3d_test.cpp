/*
 * Checks when two renditions count as drawing alike, how the hard form of a complex clip is made
 * and shared, and how lights are classed and compared. Lit supplies a baseline with 3D parts
 * filled in; the comparison tests apply one change at a time to a rendition and ask draws_like
 * about the result. The clip test depends on its order of calls, because each step looks at what
 * the one before left in the shared clip part.
 */
#include <gtest/gtest.h>
#include <zarvo/rendition.h>

#include <functional>
#include <limits>

namespace Brivant::Graphics::Testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The offset sits in the fourth row, as points are row vectors.
ZT_Matrix Translation(double x) {
    return ZT_Matrix({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, 0, 1}}}, ZT_Precision::Double);
}

/// A rendition with something in every 3D part, built anew for each comparison.
ZT_Rendition Lit() {
    ZT_Rendition rendition;
    rendition.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {0, 0, -1})}));
    rendition.set_cutting_planes(ZT_Cutting_Plane_Set({{0, 0, 1, -5}}));
    rendition.set_surface(ZT_Surface({.shininess = 10}));
    rendition.set_camera(ZT_Camera({.position = {0, 0, 9}}, ZT_Precision::Double));
    rendition.set_modelling_matrix(Translation(1));
    return rendition;
}

TEST(HostRendition3D, DrawsLikeIgnoresTheModellingMatrixAlone) {
    // Parts with equal contents in objects of their own still draw alike, whatever the modelling matrix.
    ZT_Rendition moved = Lit();
    // Differs from Lit's matrix in everything it can: it mirrors x, moves by 7 instead of 1 and
    // has single precision.
    moved.set_modelling_matrix(
        ZT_Matrix({{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 0, 0, 1}}}, ZT_Precision::Single));
    EXPECT_TRUE(Lit().draws_like(moved));
    // Serials differ even though the two draw alike, so unequal serials do not prove a visible
    // difference.
    EXPECT_NE(Lit().view_serial(), moved.view_serial());

    // Each entry must set a value that differs from what Lit holds, such as shininess 11 against
    // 10 or a plane at -6 against -5; otherwise the expectation below fails. The precision entry
    // keeps Lit's camera position, so precision is the one thing that differs.
    const struct {
        const char* name;
        std::function<void(ZT_Rendition&)> change;
    } changes[] = {
        {"colour", [](ZT_Rendition& r) { r.set_color(ZT_RGB32::from_argb(0xFF123456)); }},
        {"anti-aliasing", [](ZT_Rendition& r) { r.set_anti_aliasing(true); }},
        {"underlay", [](ZT_Rendition& r) { r.set_underlay(1); }},
        {"join", [](ZT_Rendition& r) { r.set_line_join(ZT_Line_Join::Outline); }},
        {"face flags", [](ZT_Rendition& r) { r.set_face_flags(ZT_Face_Flag::Edges); }},
        {"shading", [](ZT_Rendition& r) { r.set_shading_mode(ZT_Shading_Mode::PerPixel); }},
        {"single sided", [](ZT_Rendition& r) { r.set_single_sided(true); }},
        {"screen mode", [](ZT_Rendition& r) { r.set_screen_mode(true); }},
        {"a plane", [](ZT_Rendition& r) { r.set_cutting_planes(ZT_Cutting_Plane_Set({{0, 0, 1, -6}})); }},
        {"fading", [](ZT_Rendition& r) { r.set_fading(40); }},
        {"face mode", [](ZT_Rendition& r) { r.set_face_mode(ZT_Face_Mode::Stipple); }},
        {"a light", [](ZT_Rendition& r) { r.set_light_list(ZT_Light_List({ZT_Light::ambient({1, 1, 1})})); }},
        {"shader", [](ZT_Rendition& r) { r.set_shader(ZT_Shader(ZT_Shader_Kind::Gooch)); }},
        {"surface", [](ZT_Rendition& r) { r.set_surface(ZT_Surface({.shininess = 11})); }},
        {"font", [](ZT_Rendition& r) { r.set_text_font(7); }},
        {"camera", [](ZT_Rendition& r) { r.set_camera(ZT_Camera({.position = {0, 0, 8}}, ZT_Precision::Double)); }},
        {"precision", [](ZT_Rendition& r) { r.set_camera(ZT_Camera({.position = {0, 0, 9}}, ZT_Precision::Single)); }},
        {"handedness", [](ZT_Rendition& r) { r.set_handedness(1); }},
        {"depth test", [](ZT_Rendition& r) { r.set_depth_test(true); }},
        {"view", [](ZT_Rendition& r) { r.set_view_rectangle({0, 9, 0, 9}); }},
        {"marker", [](ZT_Rendition& r) { r.set_marker_radius(9); }},
        {"clip", [](ZT_Rendition& r) { r.set_complex_clip(ZT_Contour_Set({{{0, 0}, {9, 0}, {0, 9}}})); }},
    };
    for (const auto& c : changes) {
        // Starts afresh for each entry, so changes do not pile up and a failure points to the one
        // named.
        ZT_Rendition changed = Lit();
        c.change(changed);
        EXPECT_FALSE(changed.draws_like(Lit())) << c.name;
        // Asked both ways round, because the comparison has to be symmetric.
        EXPECT_FALSE(Lit().draws_like(changed)) << c.name;
    }
}

TEST(HostRendition3D, ANaNKeepsRenditionsApartEvenWhenShared) {
    // One NaN in each kind of part that holds floating-point values here. NaN is unequal even to
    // itself, so a part that contains one cannot equal any part, itself included.
    const struct {
        const char* name;
        std::function<void(ZT_Rendition&)> change;
    } changes[] = {
        {"surface", [](ZT_Rendition& r) { r.set_surface(ZT_Surface({.opacity = float(kNaN)})); }},
        {"light",
         [](ZT_Rendition& r) { r.set_light_list(ZT_Light_List({ZT_Light::distant({1, 1, 1}, {kNaN, 0, 0})})); }},
        {"plane", [](ZT_Rendition& r) { r.set_cutting_planes(ZT_Cutting_Plane_Set({{0, float(kNaN), 1, 0}})); }},
        {"camera", [](ZT_Rendition& r) { r.set_camera(ZT_Camera({.near_factor = kNaN}, ZT_Precision::Double)); }},
    };
    for (const auto& c : changes) {
        ZT_Rendition rendition;
        c.change(rendition);
        // The copy shares its parts with the original. A comparison that took the same address to
        // mean equal contents would answer true here, so a NaN has to be looked for even in shared
        // parts.
        const ZT_Rendition copy = rendition;
        EXPECT_FALSE(rendition.draws_like(copy)) << c.name;
    }
    const ZT_Rendition plain;
    // Without a NaN, a rendition does draw like itself, which shows that the refusals above come
    // from the NaN.
    EXPECT_TRUE(plain.draws_like(plain));
}

TEST(HostRendition3D, TheHardClipIsMadeOncePerClip) {
    ZT_Rendition rendition;
    const ZT_Contour_Set region({{{10, 10}, {20, 10}, {10, 20}}});
    rendition.set_complex_clip(region);
    // Setting the clip does not make the hard clip; that waits until it is validated or asked for.
    EXPECT_FALSE(rendition.hard_complex_clip_valid());
    rendition.validate_hard_complex_clip();
    EXPECT_TRUE(rendition.hard_complex_clip_valid());
    EXPECT_EQ(rendition.hard_complex_clip(), region) << "an unshifted clip is the region itself";

    // A shifted one is a new region, the same one for every rendition that shares the clip.
    rendition.set_clip_offset({-4, 0});
    EXPECT_FALSE(rendition.hard_complex_clip_valid());
    // Copied before the shifted region exists, so the copy can see it only through the clip part
    // that the two share.
    const ZT_Rendition copy = rendition;
    // Asking for the hard clip makes it when it is not valid yet, so no separate validate call is
    // needed.
    const ZT_Contour_Set& shifted = rendition.hard_complex_clip();
    EXPECT_NE(shifted, region);
    EXPECT_EQ(copy.hard_complex_clip(), shifted);
    // The offset of -4 moves the first corner from x = 10 to 6.
    EXPECT_EQ(shifted->contours[0][0].x, 6);

    ZT_Rendition other = copy;
    // The change gives this rendition a clip part of its own, without the hard clip, while the
    // copy keeps the valid one.
    other.set_clip_rectangle({0, 5, 0, 5});
    EXPECT_FALSE(other.hard_complex_clip_valid()) << "a new value of the clip needs a new hard clip";
    EXPECT_TRUE(copy.hard_complex_clip_valid());
}

TEST(HostLights, ClassesAndKindsName) {
    // An ambient light has no direction or position, and its kind is None.
    EXPECT_EQ(ZT_Light::ambient({0.2f, 0.2f, 0.2f})->kind(), ZT_Light_Kind::None);
    EXPECT_EQ(ZT_Light::distant({1, 1, 1}, {0, 0, -1})->light_class, ZT_Light_Class::Distant);
    EXPECT_EQ(ZT_Light::distant({1, 1, 1}, {0, 0, -1})->kind(), ZT_Light_Kind::Distant);
    const ZT_Light point = ZT_Light::point({1, 1, 1}, {1, 2, 3}, ZT_Light_Falloff::InverseSquare);
    // Class and kind are numbered separately: a point light is class 3 but kind 1, a spot light
    // class 4 but kind 3. Comparing the plain numbers pins these values, so reordering either
    // enumeration fails here.
    EXPECT_EQ(int(point->light_class), 3);
    EXPECT_EQ(int(point->kind()), 1);
    const ZT_Light spot = ZT_Light::spot({1, 1, 1}, {0, 0, 5}, {0, 0, -1}, 0.3, 0.5);
    EXPECT_EQ(int(spot->light_class), 4);
    EXPECT_EQ(int(spot->kind()), 3);
    EXPECT_EQ(spot->outer_half_angle, 0.5);

    const ZT_Light_List list({point, spot});
    EXPECT_NE(list.Serial(), 0u);
    // The lights are compared by content, since these are new objects made from the same values.
    // Their order counts as well, as the next check shows.
    EXPECT_TRUE(list.same_lights(ZT_Light_List({ZT_Light(*point), ZT_Light(*spot)})));
    EXPECT_FALSE(list.same_lights(ZT_Light_List({spot, point})));
    EXPECT_TRUE(ZT_Light_List().lights().empty());

    // The stipple of the face mode is a checkerboard of the two colours.
    EXPECT_EQ(ZARVO.face_patterns[int(ZT_Face_Mode::Stipple)][0], 0x55);
    EXPECT_EQ(ZARVO.face_patterns[int(ZT_Face_Mode::Stipple)][1], 0xAA);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
