#pragma once

#include "actions2d/drawing_device.h"

namespace Brivant::Graphics {

/// Emulates a line pattern, whichever it is, as thin dashes and gaps of three pixels times the DPI scale, which run on
/// across the vertices. In the contrast pattern mode the gaps show the rendition's second colour.
///
/// The caller has synchronised the state; this takes one step of the draw order, even when it draws nothing. Each
/// instance keeps the dash length of its first call for the life of the process.
template <class Level, class Point>
void DrawDashedPolyline(DrawingDevice& device, const ZT_Rendition& rendition, int count, const Point* points);

}  // namespace Brivant::Graphics
