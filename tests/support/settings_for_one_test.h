// Driver settings a test changes, put back as they were when the test ends.
#pragma once

#include <pal/settings.h>

#include <map>
#include <string>

namespace Brivant::Graphics::Testing {

/// Sets settings the driver reads from the environment for as long as this object lives, then puts back each one as it
/// was before its first change, so that a test's limits never reach the tests that run after it in the same process.
class SettingsForOneTest {
public:
    SettingsForOneTest() = default;
    SettingsForOneTest(const SettingsForOneTest&) = delete;
    SettingsForOneTest& operator=(const SettingsForOneTest&) = delete;
    ~SettingsForOneTest() {
        for (const auto& [name, value] : m_saved)
            Vornhelm::Brivant::PAL::Settings::envVars().setString(name, value);
    }

    void Set(const std::wstring& name, const std::wstring& value) {
        auto& settings = Vornhelm::Brivant::PAL::Settings::envVars();
        m_saved.try_emplace(name, settings.getString(name));
        settings.setString(name, value);
    }

private:
    std::map<std::wstring, std::wstring> m_saved;
};

}  // namespace Brivant::Graphics::Testing
