#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "host/allocation_counter.h"
#include "host/loaded_module.h"

namespace Brivant::Graphics::Testing {
namespace {

TEST(Module, LoadsAndCarriesItsResources) {
    const Host::LoadedModule module;
    EXPECT_EQ(module.Resource(L"ellipseDist", L"VX_IMAGE").size(), 16u << 20);
    EXPECT_TRUE(module.Resource(L"nosuchprogram0vsdx11", L"VX_SHADER").empty());
}

// The tests that expect no allocations are only as good as the counter.
TEST(AllocationCounter, SeesEveryAllocation) {
    const Host::AllocationCounter allocations;
    const auto one = std::make_unique<int>();
    const std::vector<int> many(100);
    EXPECT_EQ(allocations.Count(), 2u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
