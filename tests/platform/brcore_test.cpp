// The host core library's stand-in: found by name as a module already loaded, and keeping what it is given.
#include <brcore/usage_waypoints.h>

#include <gtest/gtest.h>

#include <windows.h>

namespace Brivant::Graphics::Testing {
namespace {

using namespace Brivant::Core;
using Brivant::Core::Testing::UsageSettings;

/// As a reporting module reaches it: by the export's name, without linking.
UsageUtilityFunction FindExport() {
    // This finds the library only if it is loaded already, and takes no reference to it. A missing
    // library or export comes back as null, which the tests check before they call.
    const HMODULE library = GetModuleHandleW(L"brcore.dll");
    void* found = library ? reinterpret_cast<void*>(GetProcAddress(library, kUsageUtilityExport)) : nullptr;
    return reinterpret_cast<UsageUtilityFunction>(found);
}

TEST(BrCore, ReportingObjectKeepsEveryWaypointWithItsAttributesInOrder) {
    // The record is shared by the whole process, so what earlier tests left has to go before
    // anything is counted.
    Core::Testing::ResetUsageReporting();
    const UsageUtilityFunction utility = FindExport();
    ASSERT_NE(utility, nullptr);
    IUsageReporter* reporter = utility()->Reporter();
    ASSERT_NE(reporter, nullptr);
    EXPECT_TRUE(reporter->IsReportingOn());

    IUsageWaypoint* waypoint = reporter->CreateWaypoint(L"WayPoint.Graphics");
    ASSERT_NE(waypoint, nullptr);
    waypoint->SetAttribute(L"Attribute.EnqueueDot", L"TRUE");
    waypoint->SetAttribute(L"Attribute.EnqueuePolyline", L"TRUE");
    waypoint->Commit();
    waypoint->Delete();
    // Deleted without a commit: it is seen, and not committed.
    reporter->CreateWaypoint(L"WayPoint.Other")->Delete();

    // Only the call of the exported function counts, not what is then asked of the reporter. The
    // records are read after both waypoints were deleted, so they must not depend on the objects
    // themselves.
    EXPECT_EQ(Core::Testing::UsageUtilityCalls(), 1);
    const auto waypoints = Core::Testing::Waypoints();
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_EQ(waypoints[0].name, L"WayPoint.Graphics");
    const std::vector<std::pair<std::wstring, std::wstring>> attributes = {{L"Attribute.EnqueueDot", L"TRUE"},
                                                                           {L"Attribute.EnqueuePolyline", L"TRUE"}};
    EXPECT_EQ(waypoints[0].attributes, attributes);
    EXPECT_TRUE(waypoints[0].committed && waypoints[0].deleted);
    EXPECT_EQ(waypoints[1].name, L"WayPoint.Other");
    EXPECT_TRUE(waypoints[1].attributes.empty());
    EXPECT_FALSE(waypoints[1].committed);
    EXPECT_TRUE(waypoints[1].deleted);
}

// Each reset changes one setting, and the object is fetched anew after it. The cases run from no
// reporter at all, through one that is switched off, to one that makes no waypoints and so records
// none.
TEST(BrCore, AHostWithoutReportingAnswersAsItIsSet) {
    const UsageUtilityFunction utility = FindExport();
    ASSERT_NE(utility, nullptr);
    Core::Testing::ResetUsageReporting({.hasReporter = false});
    EXPECT_EQ(utility()->Reporter(), nullptr);

    Core::Testing::ResetUsageReporting({.reportingOn = false});
    EXPECT_FALSE(utility()->Reporter()->IsReportingOn());

    Core::Testing::ResetUsageReporting({.makesWaypoints = false});
    EXPECT_EQ(utility()->Reporter()->CreateWaypoint(L"WayPoint.Graphics"), nullptr);
    EXPECT_TRUE(Core::Testing::Waypoints().empty());
    // The function was called three times in this test, but each reset starts the count again.
    EXPECT_EQ(Core::Testing::UsageUtilityCalls(), 1) << "counted from the last reset";
    // The settings outlast the test, so the defaults are put back for whatever runs next in the
    // process.
    Core::Testing::ResetUsageReporting();
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
