#include "batches/usage_waypoint.h"

#include <brcore/usage_waypoints.h>

#include <windows.h>

namespace Brivant::Graphics {
namespace {

using Core::UsageUtilityFunction;

constexpr wchar_t kHostCoreLibrary[] = L"brcore.dll";
constexpr wchar_t kGraphicsWaypoint[] = L"WayPoint.Graphics";
constexpr wchar_t kUsed[] = L"TRUE";

/// Null when the host has not loaded the library, or it has no such export.
UsageUtilityFunction FindUsageUtility() {
    // A thread-safe one-time initialisation: the first report of the process looks, and the others reuse it.
    static const UsageUtilityFunction utility = [] {
        const HMODULE library = GetModuleHandleW(kHostCoreLibrary);
        FARPROC found = library ? GetProcAddress(library, Core::kUsageUtilityExport) : nullptr;
        return reinterpret_cast<UsageUtilityFunction>(reinterpret_cast<void*>(found));
    }();
    return utility;
}

}  // namespace

void ReportUsageWaypoint(const wchar_t* attribute, bool reports) {
    const UsageUtilityFunction utility = FindUsageUtility();
    if (!utility)
        return;
    // The first call lets the library know the module is there, whether or not it reports.
    utility();
    if (!reports)
        return;
    Core::IUsageUtility* object = utility();
    Core::IUsageReporter* reporter = object ? object->Reporter() : nullptr;
    if (!reporter || !reporter->IsReportingOn())
        return;
    if (Core::IUsageWaypoint* waypoint = reporter->CreateWaypoint(kGraphicsWaypoint)) {
        waypoint->SetAttribute(attribute, kUsed);
        waypoint->Commit();
        waypoint->Delete();
    }
}

void ReportUsageOnce(UsageWaypoint& family, const BatchFacts& facts) {
    if (family.reported)
        return;
    ReportUsageWaypoint(family.attribute, facts.reportsUsage);
    family.reported = true;
}

}  // namespace Brivant::Graphics
