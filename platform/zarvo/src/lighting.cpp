#include <zarvo/lighting.h>

#include <algorithm>

bool ZT_Light_List::same_lights(const ZT_Light_List& other) const {
    // By value even where both hold one light, so that a NaN keeps the lists apart.
    return std::ranges::equal(lights(), other.lights(), [](const ZT_Light& a, const ZT_Light& b) {
        return a && b ? static_cast<const ZT_Light_Values&>(*a) == *b : a == b;
    });
}
