// What the benchmarks draw, and their clock.
#pragma once

#include <zarvo/values.h>

#include <cstdint>
#include <vector>

namespace Brivant::Bench {

inline constexpr int kTargetSize = 1024;
inline constexpr uint32_t kBackground = 0xFFFFFFFF;
inline constexpr uint32_t kLineColor = 0xFF203050;
inline constexpr uint32_t kShellColor = 0xFF8090A0;

struct Segment {
    ZT_Point ends[2];
};

/// Segments of 16 by 12 pixels, scattered over the target in the same way on every run.
std::vector<Segment> ScatteredSegments(size_t count);

class Stopwatch {
public:
    Stopwatch() : m_start(Ticks()) {}
    double Milliseconds() const;

private:
    static int64_t Ticks();

    int64_t m_start;
};

double Median(std::vector<double> samples);

}  // namespace Brivant::Bench
