#include "driver/frame_timer.h"

namespace Brivant::Graphics {

void FrameTimer::BeginFrame(Clock::time_point now) {
    m_presented = false;
    m_start = now;
}

void FrameTimer::EndFrame(Clock::time_point now) {
    if (!m_presented)
        return;
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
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
