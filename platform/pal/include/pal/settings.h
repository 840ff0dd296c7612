#pragma once

#include <pal/export.h>

#include <cstdint>
#include <string>

namespace Vornhelm::Brivant::PAL::Settings {

/// A set of named text values. Names compare without regard to case, and an empty value counts as unset.
/// Every operation may be called from any thread.
class PAL_API Container {
public:
    bool exists(const std::wstring& name) const;
    std::wstring getString(const std::wstring& name, const std::wstring& fallback = {}) const;
    /// The value as a decimal number; `fallback` when it is unset or is not a number of that range.
    uint32_t getUInt32(const std::wstring& name, uint32_t fallback) const;

    /// Stores a value; an empty one removes the setting.
    virtual void setString(const std::wstring& name, const std::wstring& value) = 0;

protected:
    ~Container() = default;

private:
    /// The stored text, empty when there is none.
    virtual std::wstring lookUp(const std::wstring& name) const = 0;
};

/// The settings trees of the application. Profiles are kept in memory and start out empty.
class PAL_API Roots {
public:
    const Container& currentProfile(const std::wstring& containerName) const;
    Container& currentProfile(const std::wstring& containerName);
};

PAL_API const Roots& read();
PAL_API Roots& write();

/// The environment variables of the process. What is stored here is also seen by `getenv`.
PAL_API Container& envVars();

}  // namespace Vornhelm::Brivant::PAL::Settings
