// Which action each record of the 3D device holds.
#include <zarvo/standard_draw.h>

#include "device3d/actions/action_set.h"

namespace Brivant::Graphics {

// Fills the records whose action depends on the quality level. The level is a template argument,
// so the choice is made at compile time and a driver changes level only by running the install for
// another one.
template <class Level>
void VX_Driver::InstallHQDrawActions() {
    const ActionBinder<VX_Driver> binder(*this);
    // The branch not taken is discarded for each Level, so a level whose kLevel is Fallback needs
    // no VX_ActionSet members, while every other level must supply all four calls below or its
    // instantiation fails to build.
    if constexpr (Level::kLevel == HQ2D::HQLevel::Fallback) {
        InstallFallbackActions(binder);
    } else {
        VX_ActionSet<Level>::InstallPolylines(binder);
        VX_ActionSet<Level>::InstallTriangles(binder);
        VX_ActionSet<Level>::InstallPoints(binder);
        VX_ActionSet<Level>::InstallArcs(binder);
    }
}

// Installs the level's own actions first, then the bindings that are the same for every level. The
// 3D records are not among them: Install3DActions binds those in a call of its own.
template <class Level>
void VX_Driver::InstallDrawActions() {
    InstallHQDrawActions<Level>();
    // The lambdas capture nothing and get the driver back as its base type. The static_cast down
    // to VX_Driver is unchecked, so these actions may run only with a VX_Driver, such as the one
    // bound here.
    actions().bind(ZT_Actions::ReadColorImageDCI, *this,
                   [](ZT_Renderer_Data& driver, const ZT_Rendition&, const ZT_DCI_Point& a, const ZT_DCI_Point& b,
                      const ZT_Raster_Format& format,
                      ZT_Shared_Image& image) { static_cast<VX_Driver&>(driver).ReadColorImage(a, b, format, image); });
    actions().bind(ZT_Actions::CreateImageTarget, *this, [](ZT_Renderer_Data& driver, ZT_Shared_Image& image) {
        static_cast<VX_Driver&>(driver).CreateImageTarget(image);
    });
    actions().bind(
        ZT_Actions::Image2DI, *this,
        [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& position,
           const ZT_Shared_Image& image) { static_cast<VX_Driver&>(driver).Draw2DIImage(rendition, position, image); });
    // Takes the same parameter types as Image2DI, a ZT_DCI_Point position included, so the
    // compiler would not notice if the two methods were swapped.
    actions().bind(
        ZT_Actions::ImageDCI, *this,
        [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& position,
           const ZT_Shared_Image& image) { static_cast<VX_Driver&>(driver).DrawDCIImage(rendition, position, image); });
    actions().bind(ZT_Actions::Window, *this, [](ZT_Renderer_Data& driver, const ZT_Rendition& view) {
        static_cast<VX_Driver&>(driver).DrawWindow(view);
    });
    actions().bind(ZT_Actions::Background, *this, [](ZT_Renderer_Data& driver, const ZT_Rendition& view) {
        static_cast<VX_Driver&>(driver).DrawBackground(view);
    });
    // The colour is passed on as a pointer without a test, so a null one reaches DrawEllipse.
    // Start, end and rotation are all doubles, and only their order tells them apart.
    actions().bind(ZT_Actions::EllipseDCI, *this,
                   [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_DCI_Point& center,
                      const ZT_DCI_Point& radii, double start, double end, double rotation, const ZT_RGB32* color) {
                       static_cast<VX_Driver&>(driver).DrawEllipse(rendition, center, radii, start, end, rotation,
                                                                   color);
                   });
}

// Needs no Level, as these bindings are the same at every quality level.
void VX_Driver::Install3DActions() {
    actions().bind(ZT_Actions::Shell3D, *this,
                   [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_Shell& shell) {
                       static_cast<VX_Driver&>(driver).draw_3d_shell(rendition, shell);
                   });
    actions().bind(ZT_Actions::Tristrip3D, *this,
                   [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_Tristrip& strip) {
                       static_cast<VX_Driver&>(driver).draw_3d_tristrip(rendition, strip);
                   });
    actions().bind(ZT_Actions::Linestrip3D, *this,
                   [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_Linestrip& strip) {
                       static_cast<VX_Driver&>(driver).draw_3d_linestrip(rendition, strip);
                   });
    actions().bind(ZT_Actions::Polytriangle3D, *this,
                   [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_Point_Set& points) {
                       static_cast<VX_Driver&>(driver).draw_3d_polytriangle(rendition, points);
                   });
    // Shares its signature with Polytriangle3D: only the record's name says whether the point set
    // is drawn as triangles or as a line.
    actions().bind(ZT_Actions::Polyline3D, *this,
                   [](ZT_Renderer_Data& driver, const ZT_Rendition& rendition, const ZT_Point_Set& points) {
                       static_cast<VX_Driver&>(driver).draw_3d_polyline(rendition, points);
                   });
}

// The template's body is in this source file, so other sources can link only to the levels
// instantiated here; a new level needs its own line. Each one also instantiates
// InstallHQDrawActions for its level.
template void VX_Driver::InstallDrawActions<HQ2D::HQFallback>();
template void VX_Driver::InstallDrawActions<HQ2D::HQBasic>();
template void VX_Driver::InstallDrawActions<HQ2D::HQMedium>();
template void VX_Driver::InstallDrawActions<HQ2D::HQAdvanced>();

}  // namespace Brivant::Graphics
