/*
 * Turns environment variables into typed values for the 3D device. Numbers go through ReadNumber,
 * which yields nothing for unusable text, and its callers add a default or a range check. Each
 * public function keeps its result in a function-local static, so the first call fixes the value
 * and later changes to the variable go unseen.
 */
#include "device3d/settings_3d.h"

#include <pal/settings.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Brivant::Graphics::Settings3D {
namespace {

using Vornhelm::Brivant::PAL::Settings::envVars;

/// A text that is no number, or a number beyond the type, counts as unset: these settings are read as the host opens
/// a view or shows a picture, where an exception would reach the host in the middle of its frame.
template <class Number, class Convert>
std::optional<Number> ReadNumber(const wchar_t* name, Convert convert) {
    if (!envVars().exists(name))
        return std::nullopt;
    try {
        // std::stoi and std::stof ignore what follows a leading number, so "3x" reads as 3. Both
        // exceptions that they throw derive from std::logic_error.
        return convert(envVars().getString(name));
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

int32_t ReadInteger(const wchar_t* name, int32_t fallback) {
    return ReadNumber<int32_t>(name, [](const std::wstring& text) { return std::stoi(text); }).value_or(fallback);
}

uint32_t ReadCount(const wchar_t* name, int32_t minimum, int32_t fallback) {
    const int32_t value = ReadInteger(name, fallback);
    // The range test precedes the cast, so a negative value cannot wrap to a huge count: -1 with
    // minimum 0 and fallback 1 gives 1.
    return static_cast<uint32_t>(value >= minimum ? value : fallback);
}

std::optional<float> ReadFloat(const wchar_t* name) {
    return ReadNumber<float>(name, [](const std::wstring& text) { return std::stof(text); });
}

}  // namespace

uint32_t MaxDelayFrames() {
    static const uint32_t frames = ReadCount(L"MAXDELAYFRAME", 0, 1);
    return frames;
}

uint32_t MaxExecDelayFrames() {
    static const uint32_t frames = ReadCount(L"MAXEXECDELAYFRAME", 1, 3);
    return frames;
}

int32_t SwapBufferCount() {
    static const int32_t count = ReadInteger(L"SWAPBUFFERCOUNT", 4);
    return count;
}

bool RecyclesSwapChains() {
    static const bool recycles = envVars().getString(L"DO_NOT_RECYCLE_SWAPCHAIN_RESOURCE", L"0") == L"0";
    return recycles;
}

bool AllowsShaderCache() {
    static const bool allowed = [] {
        const char* text = std::getenv("VX_DX12_SHADER_CACHE");
        // Only the first character counts: "0" forbids the cache, while "1" and even "false" allow
        // it.
        return !text || static_cast<unsigned char>(text[0]) > '0';
    }();
    return allowed;
}

std::optional<float> GpuMemoryFraction() {
    static const std::optional<float> fraction = ReadFloat(L"QRNGPULimitPercent");
    // An empty optional compares below every number, so an unset variable fails this test too.
    return fraction > 0.1f ? fraction : std::nullopt;
}

float GpuHighPressureFraction() {
    static const float fraction = ReadFloat(L"QRNGPUHighPressurePercent").value_or(0.85f);
    return fraction;
}

const wchar_t* DeviceRemovalReport() {
    // The static string owns a copy, so the returned pointer does not rest on the environment's
    // buffer.
    static const std::wstring value = [] {
        const wchar_t* text = _wgetenv(L"GS_DRR_REPORT");
        return std::wstring(text ? text : L"");
    }();
    return value.empty() ? nullptr : value.c_str();
}

}  // namespace Brivant::Graphics::Settings3D
