// The usage report that each writer family of the engine path makes once per process.
#include <brcore/usage_waypoints.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "batches/engine_path_fixture.h"
#include "batches/instanced_line_batch.h"
#include "batches/polyline_batch.h"
#include "batches/triangle_batch.h"
#include "batches/usage_waypoint.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using Core::Testing::UsageSettings;
using Core::Testing::WaypointRecord;

/// The attribute that each committed and deleted graphics waypoint set, in order.
std::vector<std::wstring> ReportedAttributes() {
    std::vector<std::wstring> attributes;
    for (const WaypointRecord& waypoint : Core::Testing::Waypoints()) {
        EXPECT_EQ(waypoint.name, L"WayPoint.Graphics");
        EXPECT_TRUE(waypoint.committed && waypoint.deleted);
        for (const auto& [name, value] : waypoint.attributes) {
            EXPECT_EQ(value, L"TRUE") << std::string(name.begin(), name.end());
            attributes.push_back(name);
        }
    }
    return attributes;
}

class UsageWaypoints : public EnginePathTest {
protected:
    UsageWaypoints() {
        Core::Testing::ResetUsageReporting();
        (*Options::SetQuibMode.In(Driver().current_options()))(true, &Driver());
        Begin();
    }
    ~UsageWaypoints() override { EndAndRead(); }
};
INSTANTIATE_ON_SETUP(UsageWaypoints, kDx11, false);

// An open opaque polyline ends in a dot, whose report comes first; the second of each family reports nothing, and
// neither does another point type of a writer that has reported.
TEST_P(UsageWaypoints, ReportEachWriterFamilyOnceAtItsFirstPrimitive) {
    const ZT_RGB32 black = Rgb(kBlack);
    const ZT_Point line[] = {{10, 20, 0}, {60, 20, 0}};
    const ZT_DCI_Point integerLine[] = {{10, 30, 0}, {60, 30, 0}};
    EnqueuePolyline(Driver(), 2, line, &black, 0);
    EnqueuePolyline(Driver(), 2, integerLine, &black, 0);
    EnqueueDot(Driver(), ZT_Point{5, 5, 0}, black, false, true);
    const std::vector<ZT_Point> strip = Rectangle(10, 20, 40, 50);
    EnqueueColorPolytriangle(Driver(), 4, strip.data(), &black, false, 0);
    EnqueueColorPolytriangle(Driver(), 4, strip.data(), &black, false, 0);

    // The smooth and wide line writers: a two-point wide line is a segment, which is not the polyline family.
    EnqueueInstanceAAPolyline(Driver(), 2, line, &black, false, 0);
    EnqueueInstanceAAPolyline(Driver(), 2, integerLine, &black, true, 0);
    ZT_Rendition pen(Driver());
    pen.set_color(black);
    pen.set_line_weight(4);
    EnqueueLWPolyline(Driver(), 2, line, &black, pen, 0);
    const ZT_Point corner[] = {{10, 40, 0}, {60, 40, 0}, {60, 70, 0}};
    EnqueueLWPolyline(Driver(), 3, corner, &black, pen, 0);
    EnqueueLWPolyline(Driver(), 3, corner, &black, pen, 0);

    EXPECT_THAT(ReportedAttributes(),
                testing::ElementsAre(L"Attribute.EnqueueDot", L"Attribute.EnqueuePolyline",
                                     L"Attribute.EnqueueColorPolytriangle", L"Attribute.EnqueueInstanceAAPolyline",
                                     L"Attribute.EnqueueLWPolyline"));
    // Each report asks the export once for itself and once for the reporting object.
    EXPECT_EQ(Core::Testing::UsageUtilityCalls(), 10);
}

/// With the driver's smoothing on, of the textured kind.
class TexturedUsageWaypoints : public EnginePathTest {
protected:
    TexturedUsageWaypoints() {
        Core::Testing::ResetUsageReporting();
        ZT_Option_Table parameters;
        parameters.add({"HQGEOM", 8});
        (*Options::DebuggingParameters.In(Driver().current_options()))(parameters);
        TurnSmoothingOn();
        (*Options::SetQuibMode.In(Driver().current_options()))(true, &Driver());
        Begin();
    }
    ~TexturedUsageWaypoints() override { EndAndRead(); }
};
INSTANTIATE_ON_SETUP(TexturedUsageWaypoints, kDx11, false);

// A translucent strip that goes to the textured smooth lines' batch is a family of its own, and not a coloured one.
TEST_P(TexturedUsageWaypoints, ReportTheTranslucentStripsOfTheSmoothLinesOnceAsTheirOwnFamily) {
    const ZT_RGB32 red = Rgb(0x80FF0000);
    const std::vector<ZT_Point> strip = Rectangle(10, 20, 40, 50);
    const std::vector<ZT_DCI_Point> integerStrip = {{10, 40, 0}, {10, 50, 0}, {20, 40, 0}, {20, 50, 0}};
    EnqueueColorPolytriangle(Driver(), 4, strip.data(), &red, false, 0);
    EnqueueColorPolytriangle(Driver(), 4, integerStrip.data(), &red, false, 0);
    EXPECT_THAT(ReportedAttributes(), testing::ElementsAre(L"Attribute.EnqueueTexAAPolytriangle"));
    EXPECT_EQ(Core::Testing::UsageUtilityCalls(), 2);
}

// The export is called for every report; the waypoint is made only where the host reports usage and allows it.
TEST_P(UsageWaypoints, SetTheAttributeOnlyWhereTheHostReportsUsage) {
    struct Case {
        const char* what;
        bool reports;
        UsageSettings settings;
        int calls;
        size_t waypoints;
    };
    const Case cases[] = {
        {"reported", true, {}, 2, 1},
        {"another level, or the Quib mode off", false, {}, 1, 0},
        {"no reporting object", true, {.hasReporter = false}, 2, 0},
        {"reporting switched off", true, {.reportingOn = false}, 2, 0},
        {"no waypoint made", true, {.makesWaypoints = false}, 2, 0},
    };
    for (const Case& c : cases) {
        Core::Testing::ResetUsageReporting(c.settings);
        ReportUsageWaypoint(L"Attribute.EnqueueDot", c.reports);
        EXPECT_EQ(Core::Testing::UsageUtilityCalls(), c.calls) << c.what;
        EXPECT_EQ(Core::Testing::Waypoints().size(), c.waypoints) << c.what;
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
