// Writes the resource ELLIPSEDIST, with which the dashed-ellipse programs measure arc length.
//
// Row y is the ellipse of semi-axes 1 and b = 1 + y / 100. Column x is its length from the end of the major axis to the
// parametric angle x * (pi / 2) / 4095: the integral of sqrt(cos^2 t + b^2 sin^2 t).

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

#include "shaders/common/shared_constants.h"

namespace {

using namespace Brivant::Graphics::Shaders;

constexpr double kStep = std::numbers::pi / 2 / (kEllipseTableColumns - 1);

/// sin^2 t at every half step, which all rows share.
std::vector<double> SquaredSines() {
    std::vector<double> sines(2 * kEllipseTableColumns - 1);
    for (size_t i = 0; i < sines.size(); ++i)
        sines[i] = std::pow(std::sin(i * kStep / 2), 2);
    return sines;
}

/// Simpson's rule from column to column.
std::vector<float> ArcLengths(double b, const std::vector<double>& squaredSines) {
    const auto speed = [&](size_t halfStep) { return std::sqrt(1 + (b * b - 1) * squaredSines[halfStep]); };
    std::vector<float> row(kEllipseTableColumns);
    double length = 0;
    for (size_t x = 1; x < row.size(); ++x) {
        length += kStep / 6 * (speed(2 * x - 2) + 4 * speed(2 * x - 1) + speed(2 * x));
        row[x] = static_cast<float>(length);
    }
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_ellipse_table FILE\n", stderr);
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary);
    const std::vector<double> squaredSines = SquaredSines();
    for (unsigned y = 0; y < kEllipseTableRows; ++y) {
        const std::vector<float> row = ArcLengths(1 + double(y) / kEllipseTableRowsPerRatio, squaredSines);
        file.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size() * sizeof(float)));
    }
    file.close();
    if (!file)
        std::fprintf(stderr, "make_ellipse_table: cannot write %s\n", argv[1]);
    return file ? 0 : 1;
}
