// Thick glowing polylines, cut on the CPU into convex pieces for the line-glow batch (glow_batch.h): segment bodies,
// square caps that the glow program rounds, and wedges on the outer side of each turn. Each piece's property record
// says how the program measures its pixels: to the line through a body's ends, to the centre of a cap or a wedge, or,
// for a lone two-point segment, to the line between its ends and to the nearer end beyond them. The CPU work is only
// geometric: every part of the stroke is covered by one piece, inner corners are trimmed so that neighbouring bodies
// do not overlap, and the outer side of a turn is filled by a wedge centred on the vertex.
//
// Stroke measures: weight w = max(1, line thickness x line weight), half weight h = w / 2, glow width g = the glow's
// width + 1 with smoothing on, extent e = g + h from the centre line to the outer edge of every piece. Lines of
// h below 0.5001 keep their own colour; thicker ones take the glow's highlight colour.
//
// Integer and double points are converted to floats for the geometry, their differences formed in their own
// arithmetic (64-bit for integers); coincidence is exact in the point type.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <cstdint>

#include "batches/batch_driver.h"
#include "batches/glow_batch.h"

namespace Brivant::Graphics {

/// A solid glowing polyline, clipped against the rendition's device rectangle: a line well inside it is drawn whole,
/// one that crosses it draws the pieces of its visible segments.
template <class P>
void DrawThickPolyline(BatchDriver& driver, const ZT_Rendition& rendition, int count, const P* points,
                       const ZT_RGB32& color);

/// A solid glowing polyline, unclipped, in the first of `colors` (the pieces carry one colour).
template <class P>
void DrawThickSegments(BatchDriver& driver, const ZT_Rendition& rendition, int count, const P* points,
                       const ZT_RGB32* colors, bool single);

// The glow-fill sinks: a convex piece measured from `start` alone, of glow width `g` and half weight `h`, `kind` being
// the glow program's. Four points are a quad in strip order for the quad sink, which keeps them, and an outline for
// the triangle sink, which reorders them as it does five or more; fewer than four draw nothing.

/// The caps and wedges of thick lines.
void EmitThickSegments(BatchDriver& driver, const ZT_Point& start, float g, float h, uint32_t count,
                       const ZT_Point* points, const ZT_RGB32& color, const GlowPiece& colorPair, uint32_t kind,
                       int32_t fadingLevel);
/// The small glow fills, outlines of device points around `centre`.
void EmitContourTriangles(BatchDriver& driver, const ZT_DCI_Point& centre, float g, float h, uint32_t count,
                          const ZT_DCI_Point* points, const ZT_RGB32& color, const GlowPiece& colorPair, uint32_t kind,
                          int32_t fadingLevel);

}  // namespace Brivant::Graphics
