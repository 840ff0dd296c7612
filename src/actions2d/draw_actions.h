/// The draw actions of the 2D device: one template for each primitive, over the drawing level and the point type.
///
/// An action either hands its primitive back to the host, through the table of the coordinate space it came from, or
/// synchronises the state, takes one step of the draw order and calls its level's builder. None reports failure, keeps
/// a pointer that it is given, or changes the caller's rendition. Host thread only, inside a picture.
///
/// Polylines, colorized polylines, textured strips and images exist for all four levels. The Fallback level draws
/// everything else with the Advanced instances.
#pragma once

#include <zarvo/actions.h>

#include "actions2d/drawing_device.h"
#include "base/standard_draw_table.h"

namespace Brivant::Graphics {

// Polylines.

/// Line patterns that the driver does not emulate go to the host.
template <class Level, class Point>
void DrawPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                  const StandardDrawTable<Point>& table);

/// With `singleColor`, a polyline in the first colour; a colour for each segment is the host's business.
template <class Level, class Point>
void DrawColorizedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                           const ZT_RGB32* colors, bool singleColor, const StandardDrawTable<Point>& table);

/// Always thin and unpatterned. With line types it is drawn solid at Basic, and by the host above.
template <class Level, class Point>
void DrawGouraudPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                         const ZT_RGB32* colors, const StandardDrawTable<Point>& table);

// Triangle strips and polygons. Fewer than three points draw nothing.

template <class Level, class Point>
void DrawPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points);

template <class Level, class Point>
void DrawGouraudPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                             const ZT_RGB32* colors);

/// With `singleColor`, a strip in the first colour; otherwise a Gouraud strip.
template <class Level, class Point>
void DrawColorizedPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                               const ZT_RGB32* colors, bool singleColor);

/// The three strip bodies once the level's rendition toggle (`SyncDrawMode`) has run: for a device whose own frame runs
/// it before it decides where the strip goes, so that the toggle is not run twice for every strip.
template <class Level, class Point>
void BuildPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points);
template <class Level, class Point>
void BuildGouraudPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                              const ZT_RGB32* colors);
template <class Level, class Point>
void BuildColorizedPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                                const ZT_RGB32* colors, bool singleColor);

/// The image of the rendition's material, tinted by the first colour. Without an image the strip is flat; with a
/// texture that is not a plain image it is dropped; a face pattern or normals send it to the host.
template <class Level, class Point>
void DrawTexturedPolytriangle(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points,
                              const ZT_RGB32* colors, const ZT_Parameter* parameters, int parameterWidth,
                              const float* weights, const ZT_Vector* normals, const StandardDrawTable<Point>& table);

/// A convex polygon with a solid or stippled face becomes one strip; any other goes to the host. `colors` may be null.
template <class Level>
void DrawPolygon(DrawingDevice& device, const ZT_Rendition& rendition, int count, const ZT_Point* points,
                 const ZT_RGB32* colors);

/// ZT_RGB32 pixels, top row first, from the top left pixel `start` to the bottom right pixel `end`, rows `rowStride`
/// bytes apart: negative where they run upward in memory. `image` is the host image behind the pixels, or null; it can
/// spare the copy, except at the Fallback level.
template <class Level>
void DrawImage(DrawingDevice& device, const ZT_Rendition& rendition, const ZT_DCI_Point& start, const ZT_DCI_Point& end,
               int32_t rowStride, const void* pixels, const ZT_Shared_Image* image);

// Dots, arcs and text.

/// One dot for each point, all at one depth. Null `colors` stand for the rendition's colour.
template <class Level, class Point>
void DrawPolymarker(DrawingDevice& device, const ZT_Rendition& rendition, const Point* points, int count,
                    const ZT_RGB32* colors, bool singleColor);
/// `DrawPolymarker` once the level's rendition toggle has run, as `BuildPolytriangle` is for strips.
template <class Level, class Point>
void BuildPolymarker(DrawingDevice& device, const ZT_Rendition& rendition, const Point* points, int count,
                     const ZT_RGB32* colors, bool singleColor);

/// A glyph bitmap as dots, one for each device pixel that it covers enough. Rows run downwards from `position`.
template <class Level>
void BlitGlyphDots(DrawingDevice& device, const ZT_Rendition& rendition, const ZT_Int_XY& position, ZT_RGB32 color,
                   int width, int height, int pitch, const uint8_t* coverage);

/// For ZT_DCI_Point and ZT_Point. `color` may be null, and counts only where the arc becomes a dot or the host draws
/// it.
template <class Level, class Point>
void DrawEllipticalArc(DrawingDevice& device, const ZT_Rendition& rendition, const Point& center, const Point& radii,
                       double start, double end, double rotation, const ZT_RGB32* color);

/// Characters that the host has laid out, with six points of `quads` to each. Draws nothing at a level that has no
/// text renderer. (Not `DrawText`, which the Windows headers define as a macro.)
template <class Level>
void DrawGlyphText(DrawingDevice& device, const ZT_Rendition& rendition, void* font, const ZT_DCI_Point* quads,
                   const wchar_t* text, int count, bool generateNow);
/// `DrawGlyphText` once the level's rendition toggle has run.
template <class Level>
void BuildGlyphText(DrawingDevice& device, const ZT_Rendition& rendition, void* font, const ZT_DCI_Point* quads,
                    const wchar_t* text, int count, bool generateNow);

}  // namespace Brivant::Graphics
