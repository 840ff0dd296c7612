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

    /// Starts timing a picture, which counts only if `MarkPresented` comes before `EndFrame`, or `MarkShown` after it.
    void BeginFrame(Clock::time_point now = Clock::now());
    void MarkPresented() { m_presented = true; }
    /// The host shows the picture: it is marked presented, and one that has already ended unmarked, as a host that
    /// shows each picture after ending it leaves it, is recorded now by the time from its start to its end, once.
    void MarkShown();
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
    void Record(Clock::time_point end);

    /// A power of two, so that positions stay right when the unsigned count wraps below zero.
    static constexpr uint32_t kHistory = 16;

    bool m_presented = false;
    /// The picture ended unmarked at `m_end`.
    bool m_endedUnmarked = false;
    Clock::time_point m_start;
    Clock::time_point m_end;
    std::array<double, kHistory> m_rates{};
    double m_sumOfLast5 = 0;
    double m_sumOfLast15 = 0;
    double m_smoothedRate = 0;
    double m_totalMilliseconds = 0;
    uint32_t m_count = 0;
};

}  // namespace Brivant::Graphics
