#include "device3d/mesh_lists.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

namespace Brivant::Graphics {
namespace {

uint32_t Uncomplemented(int32_t value) {
    return static_cast<uint32_t>(value < 0 ? ~value : value);
}

/// Whether every entry of `indices` lies in [0, count).
bool AllBelow(std::span<const int32_t> indices, size_t count) {
    return std::ranges::all_of(indices, [count](int32_t index) { return index >= 0 && size_t(index) < count; });
}

/// The colours are given in one of two forms; the driver reads the other once it is made from it.
size_t VertexColorCount(const ZT_Vertex_Set_Data& data) {
    return std::max(data.vertex_colors().size(), data.vertex_rgba().size());
}
size_t SegmentColorCount(const ZT_Segment_Set_Data& data) {
    return std::max(data.segment_colors().size(), data.segment_rgba().size());
}

}  // namespace

bool StripListStaysWithin(const ZT_Segment_Set_Data& data, StripList kind) {
    if (!data.connectivity().empty())
        return !StripListEntries(data, kind).empty();
    // The natural list that the driver makes joins every point, and its pieces take the values at the pieces in turn.
    const int64_t lead = kind == StripList::Triangles ? 2 : 1;
    const auto pieces = static_cast<size_t>(std::max<int64_t>(int64_t{data.point_count()} - lead, 0));
    const auto covers = [pieces](size_t values) { return values == 0 || values >= pieces; };
    return covers(data.segment_normals().size()) && covers(data.segment_colors().size()) &&
           covers(data.segment_rgba().size());
}

std::span<const int32_t> StripListEntries(const ZT_Segment_Set_Data& data, StripList kind) {
    const std::span<const int32_t> list = data.connectivity();
    if (list.empty())
        return {};
    const auto points = static_cast<uint32_t>(data.point_count());
    // Pieces index the values at the pieces when there are any. Without them a piece names no value, and only a
    // number that the list itself cannot hold is refused: strips that share their points (the rows of a mesh) make
    // more pieces than there are points.
    size_t pieces = list.size();
    bool valued = false;
    for (const size_t values : {data.segment_normals().size(), SegmentColorCount(data)}) {
        if (values > 0) {
            pieces = valued ? std::min(pieces, values) : values;
            valued = true;
        }
    }
    const size_t lead = kind == StripList::Triangles ? 2 : 1;
    size_t at = 0;
    while (true) {
        if (list.size() - at < lead)
            return {};
        for (size_t i = 0; i < lead; ++i) {
            if (Uncomplemented(list[at++]) >= points)
                return {};
        }
        while (true) {
            if (list.size() - at < 2)
                return {};
            const int32_t point = list[at++];
            const int32_t piece = list[at++];
            if (Uncomplemented(point) >= points || Uncomplemented(piece) >= pieces)
                return {};
            if (piece < 0)
                return list.first(at);
            if (point < 0)
                break;
        }
    }
}

bool ShellListsStayWithin(const ZT_Complex_Segment_Set_Data& data) {
    const std::span<const int32_t> corners = data.connectivity();
    if (corners.empty())
        return true;
    const std::span<const int32_t> sizes = data.polygon_sizes();
    const int64_t total = std::accumulate(sizes.begin(), sizes.end(), int64_t{0});
    if (std::ranges::any_of(sizes, [](int32_t size) { return size < 3; }) || total != int64_t(corners.size()) ||
        !AllBelow(corners, size_t(data.point_count())))
        return false;
    const auto listWithin = [&](ZT_Corner_List which, size_t count) {
        const std::span<const int32_t> list = data.corner_list(which);
        return list.empty() || (list.size() == corners.size() && AllBelow(list, count));
    };
    // The texture sets index the parameters in steps of their width.
    const size_t parameters = data.vertex_parameters().size() / size_t(std::max(data.parameter_width(), 1));
    return listWithin(ZT_Corner_List::Normal, data.vertex_normals().size()) &&
           listWithin(ZT_Corner_List::FaceNormal, data.segment_normals().size()) &&
           listWithin(ZT_Corner_List::Color, VertexColorCount(data)) &&
           listWithin(ZT_Corner_List::FaceColor, SegmentColorCount(data)) &&
           listWithin(ZT_Corner_List::Texture0, parameters) && listWithin(ZT_Corner_List::Texture1, parameters) &&
           listWithin(ZT_Corner_List::Texture2, parameters);
}

bool PointValuesStayWithin(const ZT_Vertex_Set_Data& data) {
    const auto points = size_t(std::max(data.point_count(), 0));
    const auto givenForEach = [points](size_t values, size_t perPoint) {
        return values == 0 || values / perPoint >= points;
    };
    return givenForEach(data.vertex_normals().size(), 1) && givenForEach(data.vertex_colors().size(), 1) &&
           givenForEach(data.vertex_rgba().size(), 1) &&
           givenForEach(data.vertex_parameters().size(), size_t(std::max(data.parameter_width(), 1)));
}

}  // namespace Brivant::Graphics
