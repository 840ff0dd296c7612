/// What the source files of the draw actions share.
#pragma once

#include <type_traits>

#include "actions2d/drawing_device.h"

namespace Brivant::Graphics {

/// The Basic level has builders of its own; the other three share theirs.
template <class Level>
inline constexpr bool kIsBasic = std::is_same_v<Level, HQ2D::HQBasic>;

/// The level whose instance draws a primitive for which Fallback has none.
template <class Level>
using SharedLevel = std::conditional_t<std::is_same_v<Level, HQ2D::HQFallback>, HQ2D::HQAdvanced, Level>;

/// The last thing before a builder: brings the state across and returns the primitive's depth.
template <class Level>
float BeginPrimitive(DrawingDevice& device, const ZT_Rendition& rendition) {
    device.SyncDrawState<Level>(rendition);
    return device.StepDrawOrder(rendition);
}

}  // namespace Brivant::Graphics

// Explicit instantiation, without spelling out each parameter list a second time.
#define VX_INSTANTIATE(...) template decltype(__VA_ARGS__) __VA_ARGS__;

#define VX_INSTANTIATE_FOR_POINTS(Action, Level)      \
    VX_INSTANTIATE(Action<HQ2D::Level, ZT_DCI_Point>) \
    VX_INSTANTIATE(Action<HQ2D::Level, ZT_Point>)     \
    VX_INSTANTIATE(Action<HQ2D::Level, ZT_Point_D>)

/// Basic, Medium and Advanced.
#define VX_INSTANTIATE_FOR_LEVELS(Action)  \
    VX_INSTANTIATE(Action<HQ2D::HQBasic>)  \
    VX_INSTANTIATE(Action<HQ2D::HQMedium>) \
    VX_INSTANTIATE(Action<HQ2D::HQAdvanced>)

#define VX_INSTANTIATE_FOR_LEVELS_AND_POINTS(Action) \
    VX_INSTANTIATE_FOR_POINTS(Action, HQBasic)       \
    VX_INSTANTIATE_FOR_POINTS(Action, HQMedium)      \
    VX_INSTANTIATE_FOR_POINTS(Action, HQAdvanced)
