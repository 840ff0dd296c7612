/*
 * Sets up a renderer's action table and option lists, and wraps a device's establish, picture and
 * update calls with the steps that go around them. Construction leaves every action bound and both
 * option lists equal. Before a device is established, its current options are completed from the
 * offered ones and its renderer options are settled, so that establish() runs on final values.
 */
#include <zarvo/device.h>

#include <zarvo/standard_draw.h>

namespace {

// Stands in for actions that have no standard routine, so that such a primitive is dropped.
void ignore_primitive() {}

void install_standard_routines(ZT_Renderer_Data& renderer) {
    using namespace ZT_Actions;
    ZT_Action_Table& table = renderer.actions();

    // Has to come before the other binds, which replace this routine slot by slot; run last, it
    // would wipe them out.
    for (int32_t index = 0; index < ZT_Action_Table::kRecordCount; ++index)
        table.bind(index, renderer, ignore_primitive);

// S is pasted into both the enumerator and the routine's name: 2D pairs ZT_Space::k2D with
// ZD_Standard_Draw_2D_Polyline. The last bind has no semicolon because the line using the macro
// supplies it.
#define ZARVO_BIND_SPACE(S)                                                                                     \
    table.bind(ZT_Actions::Polyline<ZT_Space::k##S>, renderer, ZD_Standard_Draw_##S##_Polyline);                \
    table.bind(GouraudPolyline<ZT_Space::k##S>, renderer, ZD_Standard_Draw_##S##_Gouraud_Polyline);             \
    table.bind(ColorizedPolyline<ZT_Space::k##S>, renderer, ZD_Standard_Draw_##S##_Colorized_Polyline);         \
    table.bind(Polytriangle<ZT_Space::k##S>, renderer, ZD_Standard_Draw_##S##_Polytriangle);                    \
    table.bind(GouraudPolytriangle<ZT_Space::k##S>, renderer, ZD_Standard_Draw_##S##_Gouraud_Polytriangle);     \
    table.bind(ColorizedPolytriangle<ZT_Space::k##S>, renderer, ZD_Standard_Draw_##S##_Colorized_Polytriangle); \
    table.bind(TexturedPolytriangle<ZT_Space::k##S>, renderer, ZD_Standard_Draw_##S##_Textured_Polytriangle)

    ZARVO_BIND_SPACE(2D);
    ZARVO_BIND_SPACE(DC);
    ZARVO_BIND_SPACE(2DI);
    ZARVO_BIND_SPACE(DCI);
    ZARVO_BIND_SPACE(2DD);
#undef ZARVO_BIND_SPACE

    // These actions are bound one by one because they aren't repeated for all five spaces. The Dot
    // actions that Canvas::dot draws with get no routine here, so they stay ignored until
    // something else binds them.
    table.bind(Polymarker2DI, renderer, ZD_Standard_Draw_2DI_Polymarker);
    table.bind(ColorizedPolymarker2DI, renderer, ZD_Standard_Draw_2DI_Colorized_Polymarker);
    table.bind(Polygon2D, renderer, ZD_Standard_Draw_2D_Polygon);
    table.bind(EllipseDCI, renderer, ZD_Standard_Draw_DCI_Ellipse);
    table.bind(EllipticalArcDC, renderer, ZD_Standard_Draw_DC_Elliptical_Arc);
    table.bind(EllipticalArcDCI, renderer, ZD_Standard_Draw_DCI_Elliptical_Arc);
    table.bind(Image2DI, renderer, ZD_Standard_Draw_2DI_Image);
    table.bind(ImageDCI, renderer, ZD_Standard_Draw_DCI_Image);
    table.bind(Shell3D, renderer, ZD_Standard_Draw_3D_Shell);
    table.bind(Tristrip3D, renderer, ZD_Standard_Draw_3D_Tristrip);
    table.bind(Linestrip3D, renderer, ZD_Standard_Draw_3D_Linestrip);
    table.bind(Polytriangle3D, renderer, ZD_Standard_Draw_3D_Polytriangle);
    table.bind(Polyline3D, renderer, ZD_Standard_Draw_3D_Polyline);
}

}  // namespace

// Runs before the constructor of any derived class, which can therefore bind its own routines over
// the standard ones.
ZT_Renderer_Data::ZT_Renderer_Data() {
    install_standard_routines(*this);
    m_offered_options.add({"BackingScaleFactor", 1.0f});
    m_offered_options.add({"Dpi_Scale", 1.0f});
    m_current_options.copy(m_offered_options);
}

// The offered list is set in a statement of its own, so both lists are tried whatever the first
// returns. True means that at least one accepted the value.
bool ZT_Renderer_Data::set_option(std::string_view name, const ZT_Option_Value& value) {
    const bool offered = m_offered_options.set(name, value);
    return m_current_options.set(name, value) || offered;
}

// Adds only names that are absent, so a value already set in the current list wins over the
// offered one.
void ZT_Renderer_Data::optimize_current_options() {
    for (const ZT_Option& option : m_offered_options) {
        if (!m_current_options.find(option.name()))
            m_current_options.add(option);
    }
}

// Starts from the options block and carries over just the window's origin and size, the line
// thickness and the logical mapping; other current settings give way to the block's. Without a
// current mapping, the block's own is kept.
void ZT_Renderer_Data::optimize_current_renderer_options() {
    ZT_Renderer_Options settled = options_block();
    settled.set_window_origin(m_current_renderer_options.window_origin());
    settled.set_window_size(m_current_renderer_options.window_size());
    settled.set_line_thickness(m_current_renderer_options.line_thickness());
    if (const auto& mapping = m_current_renderer_options.logical_mapping())
        settled.set_logical_mapping(*mapping);
    m_current_renderer_options = settled;
}

ZT_Device_Data::ZT_Device_Data() = default;

int32_t ZT_Device_Data::establish_all() {
    optimize_current_options();
    optimize_current_renderer_options();
    return establish();
}

void ZT_Device_Data::begin_picture_all(const ZT_Document_Info*) {
    begin_picture();
}

void ZT_Device_Data::end_picture_all() {
    end_picture();
}

// after_update() relies on this order: it runs once update() has returned.
void ZT_Device_Data::update_all(const ZT_Int_Rectangle& area) {
    update(area);
    after_update();
}
