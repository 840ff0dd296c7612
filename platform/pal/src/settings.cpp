/*
 * Keeps text settings in two kinds of container, the process environment and named profiles in
 * memory. The readers of `Container` all go through the virtual `lookUp`, whose empty answer
 * stands for a missing value. `read` and `write` hand out the same object, and a profile is
 * created when first asked for, even through `read`.
 */
#include <pal/settings.h>

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <limits>
#include <map>
#include <mutex>

namespace Vornhelm::Brivant::PAL::Settings {
namespace {

struct LessIgnoringCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
};

class EnvironmentContainer final : public Container {
public:
    void setString(const std::wstring& name, const std::wstring& value) override {
        // The C run time keeps a copy of the environment, and skips the process's own for a name it does not know.
        _wputenv_s(name.c_str(), value.c_str());
        // Null deletes the variable, as an empty value does for `_wputenv_s`.
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }

private:
    std::wstring lookUp(const std::wstring& name) const override {
        std::wstring value;
        for (;;) {
            // With too small a buffer the call answers the size including the terminator,
            // otherwise the length without it. For `abc` the rounds give 4, then 3, which fits.
            // Looping covers a value that grows in between.
            const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
            const bool fitted = length < value.size() || length == 0;
            value.resize(length);
            if (fitted)
                return value;
        }
    }
};

class MemoryContainer final : public Container {
public:
    void setString(const std::wstring& name, const std::wstring& value) override {
        const std::lock_guard lock(m_mutex);
        m_values[name] = value;
    }

private:
    std::wstring lookUp(const std::wstring& name) const override {
        const std::lock_guard lock(m_mutex);
        const auto found = m_values.find(name);
        return found == m_values.end() ? std::wstring() : found->second;
    }

    mutable std::mutex m_mutex;
    std::map<std::wstring, std::wstring, LessIgnoringCase> m_values;
};

Container& ProfileContainer(const std::wstring& name) {
    static std::mutex mutex;
    // Entries are never erased and map nodes do not move, so the returned reference stays valid
    // after the lock is released.
    static std::map<std::wstring, MemoryContainer, LessIgnoringCase> containers;
    const std::lock_guard lock(mutex);
    return containers[name];
}

}  // namespace

bool Container::exists(const std::wstring& name) const {
    return !lookUp(name).empty();
}

std::wstring Container::getString(const std::wstring& name, const std::wstring& fallback) const {
    std::wstring value = lookUp(name);
    return value.empty() ? fallback : value;
}

uint32_t Container::getUInt32(const std::wstring& name, uint32_t fallback) const {
    const std::wstring text = lookUp(name);
    wchar_t* end = nullptr;
    // The wider type makes out-of-range input visible: 4294967296 and -1 both give the fallback.
    // Empty text leaves `end` at the start and does too.
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    const bool valid = end != text.c_str() && value >= 0 && value <= std::numeric_limits<uint32_t>::max();
    return valid ? static_cast<uint32_t>(value) : fallback;
}

const Container& Roots::currentProfile(const std::wstring& containerName) const {
    return ProfileContainer(containerName);
}

Container& Roots::currentProfile(const std::wstring& containerName) {
    return ProfileContainer(containerName);
}

const Roots& read() {
    return write();
}

Roots& write() {
    static Roots roots;
    return roots;
}

Container& envVars() {
    static EnvironmentContainer environment;
    return environment;
}

}  // namespace Vornhelm::Brivant::PAL::Settings
