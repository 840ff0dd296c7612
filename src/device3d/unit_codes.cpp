#include "device3d/unit_codes.h"

#include <cmath>
#include <limits>

namespace Brivant::Graphics {
namespace {

struct Unit {
    double metres;
    uint32_t code;
};

/// Of two units that are equally near, the earlier wins.
constexpr Unit kUnits[] = {
    {0.0254, 8214},          // inch
    {0.3048, 8215},          // foot
    {1609.344, 8225},        // mile
    {0.001, 8206},           // millimetre
    {0.01, 8205},            // centimetre
    {1.0, kMetreUnitCode},   // metre
    {1000.0, 8201},          // kilometre
    {2.54e-08, 8232},        // microinch
    {2.54e-05, 8245},        // mil
    {0.9144, 8221},          // yard
    {1e-10, 8233},           // angstrom
    {1e-09, 8208},           // nanometre
    {1e-06, 8231},           // micrometre
    {0.1, 8204},             // decimetre
    {10.0, 8203},            // decametre
    {100.0, 8202},           // hectometre
    {1e+09, 8199},           // gigametre
    {1.49598e+11, 8234},     // astronomical unit
    {9.4605284e+15, 8239},   // light year
    {3.08568025e+16, 8242},  // parsec
};

}  // namespace

uint32_t UnitCodeOfScale(double metresPerUnit) {
    uint32_t code = kMetreUnitCode;
    double nearest = std::numeric_limits<double>::max();
    for (const Unit& unit : kUnits) {
        const double distance = std::abs(metresPerUnit - unit.metres);
        if (distance < nearest) {
            nearest = distance;
            code = unit.code;
        }
    }
    return code;
}

}  // namespace Brivant::Graphics
