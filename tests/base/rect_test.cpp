// The pixels that two boxes share.
#include "base/rect.h"

#include <gtest/gtest.h>

namespace Brivant::Graphics::Testing {
namespace {

TEST(PixelBoxIntersection, KeepsTheSharedPixelsAndNeverCrossesItsEdges) {
    struct Case {
        const char* what;
        PixelBox a;
        PixelBox b;
        PixelBox shared;
    };
    const Case cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 2, 20, 8}, {5, 2, 10, 8}},
        {"one inside the other", {0, 0, 100, 100}, {30, 40, 60, 70}, {30, 40, 60, 70}},
        {"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}},
        // Apart, the box keeps the nearer edges and has no size, rather than a right edge left of its left one.
        {"apart sideways", {0, 0, 10, 10}, {30, 0, 40, 10}, {30, 0, 30, 10}},
        {"apart both ways", {30, 40, 50, 60}, {0, 0, 10, 10}, {30, 40, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Intersection(c.a, c.b), c.shared);
        EXPECT_EQ(Intersection(c.b, c.a), c.shared);
        EXPECT_EQ(Intersection(c.a, c.b).IsEmpty(), c.shared.Width() == 0 || c.shared.Height() == 0);
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
