// The benchmarks' probe of a geometry program on lines with adjacency, which the program store serves: on
// Direct3D 11 the engine widens both primitives into their bands exactly, each in the colour that says its four
// vertices arrived in order.
#include <gtest/gtest.h>

#include "geometry_stage.h"

namespace Brivant::Graphics::Testing {
namespace {

TEST(GeometryStage, WidensLinesWithAdjacencyIntoTheirBandsOnDirect3D11) {
    EXPECT_EQ(Bench::AdjacencyBandMisses("Dx11"), 0);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
