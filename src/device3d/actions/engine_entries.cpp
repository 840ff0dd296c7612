// The entries of the engine path's bodies and of the Fallback level's dispatchers, which the draw actions hand their
// primitives to. Those not built yet only tell the probe that they were entered, with what they were handed to fall
// back on; the polyline, strip, dot and marker bodies are in their own files.
#include "device3d/actions/point_names.h"
#include "device3d/driver_3d.h"

namespace Brivant::Graphics {
void VX_Driver::EnterEngineBody(std::string_view body, std::string_view point, const void* table) const {
    if (engineBodyProbe)
        engineBodyProbe(body, point, table);
}

void VX_Driver::DrawImageTexture(const ZT_Rendition&, const ZT_DCI_Point&, const ZT_DCI_Point&, uint32_t, const void*) {
    EnterEngineBody("DrawImageTexture", kPointName<ZT_DCI_Point>, nullptr);
}

void VX_Driver::DrawPolygon(const ZT_Rendition&, int, const ZT_Point*, const ZT_RGB32*) {
    EnterEngineBody("DrawPolygon", kPointName<ZT_Point>, &kStandardDraw2D);
}

template <class P>
void VX_Driver::DispatchPolyline(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchPolyline", kPointName<P>, &table);
}

template <class P>
void VX_Driver::DispatchPolytriangle(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchPolytriangle", kPointName<P>, &table);
}

template <class P>
void VX_Driver::DispatchColorizedPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool,
                                              const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchColorizedPolytriangle", kPointName<P>, &table);
}

template <class P>
void VX_Driver::DispatchGouraudPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*,
                                            const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchGouraudPolytriangle", kPointName<P>, &table);
}

template <class P>
void VX_Driver::DispatchDot(const ZT_Rendition&, const P&, const ZT_RGB32*) {
    EnterEngineBody("DispatchDot", kPointName<P>, nullptr);
}

template <class P>
void VX_Driver::DispatchEllipticalArc(const ZT_Rendition&, const P&, const P&, double, double, double, const ZT_RGB32*,
                                      const StandardDrawTable<P>& table) {
    EnterEngineBody("DispatchEllipticalArc", kPointName<P>, &table);
}

#define VX_FALLBACK_ENTRIES_FOR(P)                                                                                    \
    template void VX_Driver::DispatchPolytriangle(const ZT_Rendition&, int, const P*, const StandardDrawTable<P>&);   \
    template void VX_Driver::DispatchColorizedPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*, bool, \
                                                           const StandardDrawTable<P>&);                              \
    template void VX_Driver::DispatchGouraudPolytriangle(const ZT_Rendition&, int, const P*, const ZT_RGB32*,         \
                                                         const StandardDrawTable<P>&);                                \
    template void VX_Driver::DispatchDot(const ZT_Rendition&, const P&, const ZT_RGB32*);                             \
    template void VX_Driver::DispatchEllipticalArc(const ZT_Rendition&, const P&, const P&, double, double, double,   \
                                                   const ZT_RGB32*, const StandardDrawTable<P>&);

VX_FALLBACK_ENTRIES_FOR(ZT_Point)
VX_FALLBACK_ENTRIES_FOR(ZT_DCI_Point)
template void VX_Driver::DispatchPolyline(const ZT_Rendition&, int, const ZT_Point*,
                                          const StandardDrawTable<ZT_Point>&);

}  // namespace Brivant::Graphics
