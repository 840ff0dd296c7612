// Whether the lists of a host mesh stay within it: every index of its connectivity names one of its points, a strip
// list ends where the list does, and the runs of a shell add up to its corners. The packers, the edge finder and the
// consolidator read these lists and the values a point without bounds, so a set that breaks them is drawn by neither
// path.
//
// A strip list gives each strip's leading points (two for triangles, one for polylines), then pairs of a point and a
// piece (a triangle or a segment); a complemented point ends its strip, a complemented piece the list. Natural lists
// are made by the driver where a set has none, so an empty list passes.
#pragma once

#include <zarvo/geometry3d.h>

#include <cstdint>
#include <span>

namespace Brivant::Graphics {

/// What a strip list joins: triangles, whose strips lead with two points, or polylines, which lead with one.
enum class StripList : uint8_t { Triangles, Polylines };

/// A strip list of the kind over `data`'s points and pieces.
bool StripListStaysWithin(const ZT_Segment_Set_Data& data, StripList kind);
/// The entries of `data`'s strip list up to its complemented piece, which ends it: a host may hand entries after
/// the end, which are no part of the list. Empty where the list is empty or does not stay within the set.
std::span<const int32_t> StripListEntries(const ZT_Segment_Set_Data& data, StripList kind);
/// The runs, the corners and the per-corner lists of a shell.
bool ShellListsStayWithin(const ZT_Complex_Segment_Set_Data& data);
/// Whether each of `data`'s values a point is absent or given for every point (parameters in steps of their width):
/// a strip's packers read them by its points, without a list of their own to check.
bool PointValuesStayWithin(const ZT_Vertex_Set_Data& data);

}  // namespace Brivant::Graphics
