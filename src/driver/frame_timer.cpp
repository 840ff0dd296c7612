#include "driver/frame_timer.h"

#include <utility>

namespace Brivant::Graphics {

void FrameTimer::BeginFrame(Clock::time_point now) {
    m_presented = false;
    m_endedUnmarked = false;
    m_start = now;
}

void FrameTimer::MarkShown() {
    m_presented = true;
    if (std::exchange(m_endedUnmarked, false))
        Record(m_end);
}

void FrameTimer::EndFrame(Clock::time_point now) {
    if (!m_presented) {
        m_endedUnmarked = true;
        m_end = now;
        return;
    }
    Record(now);
}

void FrameTimer::Record(Clock::time_point end) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(end - m_start).count();
    if (milliseconds == 0)
        return;

    const double rate = 1000.0 / static_cast<double>(milliseconds);
    m_rates[m_count % kHistory] = rate;
    m_sumOfLast5 += rate - m_rates[(m_count - 5) % kHistory];
    m_sumOfLast15 += rate - m_rates[(m_count - 15) % kHistory];
    m_smoothedRate = (rate + m_smoothedRate) * 0.5;
    m_totalMilliseconds += static_cast<double>(milliseconds);
    ++m_count;
}

}  // namespace Brivant::Graphics
