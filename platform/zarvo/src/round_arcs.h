/// The round caps and joins of wide lines, flattened against what can be seen of them.
///
/// A chord that spans the angle a of an arc of radius r cuts off a sliver that lies within the chord's own sector and
/// no nearer the centre than r cos(a / 2). So where a box says what can be seen, an arc needs fine points only where it
/// crosses the box's wedge as seen from the centre, and then only while the box reaches between r cos 45 degrees and r
/// from it; elsewhere a point every quarter turn draws the same pixels. A round cap of a line millions of pixels wide
/// then costs a few points rather than one every few pixels of its half circle.
#pragma once

#include "breakdown.h"

namespace zarvo {

/// Appends to `points` the arc of radius `radius` round `center`, starting in the unit direction `from` and turning by
/// `angle` (anticlockwise when positive, at most half a turn either way), both ends included. Its chords stay within a
/// tenth of a pixel of the arc wherever they can be seen within `box`; with no box, everywhere.
void append_round_arc(std::vector<ZT_Point_D>& points, const ZT_Point_D& center, const ZT_Vector_D& from, double angle,
                      double radius, const std::optional<Box>& box);

}  // namespace zarvo
