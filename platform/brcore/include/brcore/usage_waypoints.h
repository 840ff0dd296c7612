// The host core library's usage waypoints: named records of which features a session used, each with attributes,
// committed to the host's usage report.
//
// A module that reports does not link against the library. It looks up the export "bruvtUtil" of the library that
// the host has already loaded ("brcore.dll"), and reaches everything else through the interfaces below: the export
// answers the utility object, which answers the reporting object, which makes waypoints.
//
// This stand-in keeps what it is given, for tests, instead of reporting it.
#pragma once

#include <brcore/export.h>

#include <string>
#include <vector>

namespace Brivant::Core {

/// One waypoint being filled in. Its maker deletes it with `Delete`, after `Commit` or without.
class IUsageWaypoint {
public:
    virtual void SetAttribute(const wchar_t* name, const wchar_t* value) = 0;
    virtual void Commit() = 0;
    virtual void Delete() = 0;

protected:
    ~IUsageWaypoint() = default;
};

class IUsageReporter {
public:
    /// Whether the user allows usage reports; when not, nothing is to be reported.
    virtual bool IsReportingOn() const = 0;
    /// A new waypoint of that name, or null.
    virtual IUsageWaypoint* CreateWaypoint(const wchar_t* name) = 0;

protected:
    ~IUsageReporter() = default;
};

/// What the export answers. It lives as long as the library.
class IUsageUtility {
public:
    /// Null when the host has no usage reporting.
    virtual IUsageReporter* Reporter() = 0;

protected:
    ~IUsageUtility() = default;
};

/// The name of the export, and its type.
inline constexpr char kUsageUtilityExport[] = "bruvtUtil";
using UsageUtilityFunction = IUsageUtility* (*)();

}  // namespace Brivant::Core

extern "C" BRCORE_API Brivant::Core::IUsageUtility* bruvtUtil();

namespace Brivant::Core::Testing {

/// A waypoint as the stand-in saw it.
struct WaypointRecord {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  ///< In the order set.
    bool committed = false;
    bool deleted = false;
};

/// How the stand-in answers. The defaults report.
struct UsageSettings {
    bool hasReporter = true;
    bool reportingOn = true;
    bool makesWaypoints = true;
};

/// Sets how it answers from now on, and forgets what it was given.
BRCORE_API void ResetUsageReporting(const UsageSettings& settings = {});
/// The calls of the export since the reset.
BRCORE_API int UsageUtilityCalls();
/// The waypoints made since the reset, in order.
BRCORE_API std::vector<WaypointRecord> Waypoints();

}  // namespace Brivant::Core::Testing
