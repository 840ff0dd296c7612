#pragma once

#include "base/rect.h"

namespace Brivant::Graphics {

/// What the option "LogicalCoordinatesUpdater" points to.
class LogicalCoordinatesUpdater {
public:
    virtual ~LogicalCoordinatesUpdater() = default;

    /// Says that the view shows the logical rectangle `from` in the window rectangle `to`. Answers whether the retained
    /// mode is on, and with it drawing in logical coordinates.
    virtual bool UpdateLogicalCoordinates(const RMLogicalRect& from, const RMLogicalRect& to) = 0;
};

}  // namespace Brivant::Graphics
