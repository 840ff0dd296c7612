#pragma once

#include <array>
#include <cstdint>
#include <thread>  // For the steady clock: <chrono> brings in <format>, which costs every includer seconds.

namespace Brivant::Graphics {

/// Frame rates of the pictures that were shown: the latest, two moving sums and a smoothed value.
class FrameTimer {
public:
    using Clock = std::chrono::steady_clock;

    FrameTimer() { BeginFrame(); }

    /// Starts timing a picture, which counts only if `MarkPresented` comes before `EndFrame`.
    void BeginFrame(Clock::time_point now = Clock::now());
    void MarkPresented() { m_presented = true; }
    /// Records the picture's rate. One that took under a millisecond is left out.
    void EndFrame(Clock::time_point now = Clock::now());

    bool IsPresented() const { return m_presented; }
    uint32_t FrameCount() const { return m_count; }
    /// Frames a second of the last recorded picture; 0 before the first.
    double LastRate() const { return m_rates[(m_count - 1) % kHistory]; }
    double SumOfLast5() const { return m_sumOfLast5; }
    double SumOfLast15() const { return m_sumOfLast15; }
    double SmoothedRate() const { return m_smoothedRate; }
    double TotalMilliseconds() const { return m_totalMilliseconds; }

private:
    /// A power of two, so that positions stay right when the unsigned count wraps below zero.
    static constexpr uint32_t kHistory = 16;

    bool m_presented = false;
    Clock::time_point m_start;
    std::array<double, kHistory> m_rates{};
    double m_sumOfLast5 = 0;
    double m_sumOfLast15 = 0;
    double m_smoothedRate = 0;
    double m_totalMilliseconds = 0;
    uint32_t m_count = 0;
};

}  // namespace Brivant::Graphics
