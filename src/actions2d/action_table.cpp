/// The 2D device's records of each level, and the thunks of those whose host arguments differ from their action's.

#include "actions2d/action_table.h"

#include <zarvo/standard_draw.h>

#include "actions2d/action_binding.h"
#include "actions2d/action_frame.h"
#include "actions2d/draw_actions.h"

namespace Brivant::Graphics {
namespace {

// A dot takes the polymarker path as an array of one: the address of the caller's point with a
// count of 1, and singleColor true because one point has one colour.
template <class Level, class Point>
void draw_dot(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const Point& point, const ZT_RGB32* color) {
    DrawPolymarker<Level>(DrawingDevice::Of(renderer), rendition, &point, 1, color, true);
}

template <class Level>
void draw_2di_polymarker(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, int count,
                         const ZT_DCI_Point* points) {
    // One rendition covers the whole array, so the symbol is tested once. None goes to the
    // device's own action, with a null colour pointer because this record brings no colours; any
    // other symbol goes to the host's routine with the arguments unchanged.
    if (rendition.marker_symbol() != ZT_Marker_Symbol::None)
        ZD_Standard_Draw_2DI_Polymarker(renderer, rendition, count, points);
    else
        DrawPolymarker<Level>(DrawingDevice::Of(renderer), rendition, points, count, nullptr, true);
}

template <class Level>
void draw_2di_colorized_polymarker(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, int count,
                                   const ZT_DCI_Point* points, const ZT_RGB32* colors, bool singleColor) {
    // Here the colours and singleColor reach whichever routine is chosen, so both read the colour
    // array the way the caller meant it.
    if (rendition.marker_symbol() != ZT_Marker_Symbol::None)
        ZD_Standard_Draw_2DI_Colorized_Polymarker(renderer, rendition, count, points, colors, singleColor);
    else
        DrawPolymarker<Level>(DrawingDevice::Of(renderer), rendition, points, count, colors, singleColor);
}

/// The pixels of this record are always copied: the host image that comes with them is not passed on.
template <class Level>
void draw_image(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_DCI_Point& start,
                const ZT_DCI_Point& end, int32_t rowStride, const void* pixels, const ZT_Shared_Image*) {
    DrawImage<Level>(DrawingDevice::Of(renderer), rendition, start, end, rowStride, pixels, nullptr);
}

/// Writes the records of one level into the table of one device.
template <class Level>
class Installer : public ActionBinder<DrawingDevice> {
public:
    using ActionBinder::ActionBinder;

    // Shared differs from Level only at Fallback, where it is HQAdvanced. An action bound with
    // Level therefore needs a Fallback instance of its own, while one bound with Shared does not.
    template <ZT_Space Space>
    void InstallSpace() const {
        namespace Record = ZT_Actions;
        using Point = ZT_Point_Of<Space>;

        // The Space argument selects the host routines appended to the call, so it must match the
        // record's space: an action that hands its primitive back passes on points of that space's
        // type.
        BindWithTable<DrawPolyline<Level, Point>, Space>(Record::Polyline<Space>);
        BindWithTable<DrawColorizedPolyline<Level, Point>, Space>(Record::ColorizedPolyline<Space>);
        BindWithTable<DrawGouraudPolyline<Shared, Point>, Space>(Record::GouraudPolyline<Space>);
        Bind<DrawPolytriangle<Shared, Point>>(Record::Polytriangle<Space>);
        Bind<DrawColorizedPolytriangle<Shared, Point>>(Record::ColorizedPolytriangle<Space>);
        Bind<DrawGouraudPolytriangle<Shared, Point>>(Record::GouraudPolytriangle<Space>);
        BindWithTable<DrawTexturedPolytriangle<Level, Point>, Space>(Record::TexturedPolytriangle<Space>);
        // No dot is bound for 2DD, and the discarded branch also keeps draw_dot from being
        // instantiated for its point type.
        if constexpr (Space != ZT_Space::k2DD)
            BindThunk(Record::Dot<Space>, draw_dot<Shared, Point>);
    }

    void InstallSingleRecords() const {
        namespace Record = ZT_Actions;

        BindThunk(Record::Polymarker2DI, draw_2di_polymarker<Shared>);
        BindThunk(Record::ColorizedPolymarker2DI, draw_2di_colorized_polymarker<Shared>);
        Bind<DrawPolygon<Shared>>(Record::Polygon2D);
        // The host's routine already has the record's signature, so it is bound directly, without
        // a thunk, at all four levels.
        BindThunk(Record::EllipseDCI, ZD_Standard_Draw_DCI_Ellipse);
        Bind<DrawEllipticalArc<Shared, ZT_Point>>(Record::EllipticalArcDC);
        Bind<DrawEllipticalArc<Shared, ZT_DCI_Point>>(Record::EllipticalArcDCI);
        Bind<DrawGlyphText<Shared>>(Record::Text);
        BindThunk(Record::Image, draw_image<Level>);
    }

private:
    using Shared = SharedLevel<Level>;
};

}  // namespace

template <class Level>
void InstallDrawActions(DrawingDevice& device) {
    // The installer holds only a reference to the device and may go out of scope afterwards; the
    // bindings it made stay in the device's action table.
    const Installer<Level> installer(device);
    installer.template InstallSpace<ZT_Space::k2D>();
    installer.template InstallSpace<ZT_Space::kDC>();
    installer.template InstallSpace<ZT_Space::k2DI>();
    installer.template InstallSpace<ZT_Space::kDCI>();
    installer.template InstallSpace<ZT_Space::k2DD>();
    installer.InstallSingleRecords();
}

template <class Level>
void FreeTypeBlitGlyphFuncCallback(ZT_Renderer_Data& renderer, const ZT_Rendition& rendition, const ZT_Int_XY& position,
                                   const ZT_RGB32* color, int width, int height, int pitch, const uint8_t* coverage) {
    // The colour is dereferenced here, so it must not be null, whereas the other thunks pass their
    // colour pointers on untested.
    BlitGlyphDots<Level>(DrawingDevice::Of(renderer), rendition, position, *color, width, height, pitch, coverage);
}

// The templates are defined in this source file, so other files can link only to the levels listed
// here. Fallback gets an installer but no glyph callback.
VX_INSTANTIATE_FOR_LEVELS(InstallDrawActions)
VX_INSTANTIATE(InstallDrawActions<HQ2D::HQFallback>)
VX_INSTANTIATE_FOR_LEVELS(FreeTypeBlitGlyphFuncCallback)

}  // namespace Brivant::Graphics
