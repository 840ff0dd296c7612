// The host's usage report. The first time each writer family of the engine path draws in the process, it sets its
// attribute of the waypoint "WayPoint.Graphics", when the host reports usage at all: at the Advanced level, with the
// Quib mode on, through the host core library that the host has loaded. The module does not link against that
// library; it finds its export by name.
#pragma once

#include "batches/batch_driver.h"

namespace Brivant::Graphics {

/// One writer family's report. The point types of a writer share it, and the first driver to draw makes it.
struct UsageWaypoint {
    const wchar_t* attribute = nullptr;  ///< Such as "Attribute.EnqueueDot".
    bool reported = false;
};

/// Host thread only. Reports the family unless it has been, whatever comes of the report.
void ReportUsageOnce(UsageWaypoint& family, const BatchFacts& facts);
/// Looks the export up once per process and calls it; sets `attribute` of the waypoint to "TRUE" when `reports`.
void ReportUsageWaypoint(const wchar_t* attribute, bool reports);

}  // namespace Brivant::Graphics
