#include "workload.h"

#include <windows.h>

#include <algorithm>
#include <random>

namespace Brivant::Bench {

std::vector<Segment> ScatteredSegments(size_t count) {
    constexpr int kWidth = 16;
    constexpr int kHeight = 12;

    std::mt19937 random;
    std::vector<Segment> segments(count);
    for (Segment& segment : segments) {
        const auto x = static_cast<float>(random() % (kTargetSize - kWidth));
        const auto y = static_cast<float>(random() % (kTargetSize - kHeight));
        segment = {{{x, y}, {x + kWidth, y + kHeight}}};
    }
    return segments;
}

int64_t Stopwatch::Ticks() {
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

double Stopwatch::Milliseconds() const {
    const int64_t elapsed = Ticks() - m_start;
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(elapsed) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> samples) {
    std::ranges::sort(samples);
    return samples.at(samples.size() / 2);
}

}  // namespace Brivant::Bench
