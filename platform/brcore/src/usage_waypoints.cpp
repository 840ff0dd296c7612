/*
 * Keeps usage waypoints in memory so that tests can read back what a module reported. A caller
 * goes from the exported function to the utility, on to the reporter and from there to a waypoint,
 * whose calls write into a record in a shared list. One mutex guards the settings, the call count
 * and that list, and each entry point takes it for itself.
 */
#include <brcore/usage_waypoints.h>

#include <mutex>

namespace Brivant::Core {
namespace {

using Testing::UsageSettings;
using Testing::WaypointRecord;

/// Reporting can happen on any thread of the host.
std::mutex g_mutex;
UsageSettings g_settings;
int g_calls = 0;
std::vector<WaypointRecord> g_waypoints;

class RecordedWaypoint final : public IUsageWaypoint {
public:
    // The waypoint keeps an index, not a pointer, because the list moves its records when it
    // grows.
    explicit RecordedWaypoint(std::size_t index) : m_index(index) {}

    // Null turns into an empty string, since a wstring cannot be built from null. Setting a name
    // twice keeps both entries.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override {
        const std::lock_guard lock(g_mutex);
        if (WaypointRecord* record = Record())
            record->attributes.emplace_back(name ? name : L"", value ? value : L"");
    }

    void Commit() override {
        const std::lock_guard lock(g_mutex);
        if (WaypointRecord* record = Record())
            record->committed = true;
    }

    // Only the waypoint object goes; its record stays in the list, marked, for the tests to see.
    void Delete() override {
        {
            const std::lock_guard lock(g_mutex);
            if (WaypointRecord* record = Record())
                record->deleted = true;
        }
        delete this;
    }

private:
    /// Null once a reset has forgotten it.
    WaypointRecord* Record() { return m_index < g_waypoints.size() ? &g_waypoints[m_index] : nullptr; }

    std::size_t m_index = 0;
};

class Reporter final : public IUsageReporter {
public:
    bool IsReportingOn() const override {
        const std::lock_guard lock(g_mutex);
        return g_settings.reportingOn;
    }

    IUsageWaypoint* CreateWaypoint(const wchar_t* name) override {
        const std::lock_guard lock(g_mutex);
        if (!g_settings.makesWaypoints)
            return nullptr;
        // Adding the record and reading the size happen under one lock, so size() - 1 is this
        // record's index even when other threads make waypoints.
        g_waypoints.push_back({.name = name ? name : L""});
        return new RecordedWaypoint(g_waypoints.size() - 1);
    }
};

class Utility final : public IUsageUtility {
public:
    IUsageReporter* Reporter() override {
        const std::lock_guard lock(g_mutex);
        return g_settings.hasReporter ? &m_reporter : nullptr;
    }

private:
    // The class name needs its qualifier here because the method Reporter hides it.
    Core::Reporter m_reporter;
};

Utility g_utility;

}  // namespace

namespace Testing {

void ResetUsageReporting(const UsageSettings& settings) {
    const std::lock_guard lock(g_mutex);
    g_settings = settings;
    g_calls = 0;
    g_waypoints.clear();
}

int UsageUtilityCalls() {
    const std::lock_guard lock(g_mutex);
    return g_calls;
}

std::vector<WaypointRecord> Waypoints() {
    // The copy to return is made before the lock is released.
    const std::lock_guard lock(g_mutex);
    return g_waypoints;
}

}  // namespace Testing
}  // namespace Brivant::Core

Brivant::Core::IUsageUtility* bruvtUtil() {
    const std::lock_guard lock(Brivant::Core::g_mutex);
    ++Brivant::Core::g_calls;
    return &Brivant::Core::g_utility;
}
