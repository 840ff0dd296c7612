#include <gtest/gtest.h>

#include <memory>
#include <memory_resource>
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

TEST(Module, ExportsTheHostsInlineHelpers) {
    const Host::LoadedModule module;
    for (const char* name : {
             "_ZNK16ZT_Matrix_Single9transformERK14ZT_Basic_PointIfE",
             "_ZNK16ZT_Matrix_Double9transformERK14ZT_Basic_PointIdE",
             "_ZN21ZT_Matrix_Single_Data18invalidate_adjointEv",
             "_ZN21ZT_Matrix_Double_Data18invalidate_adjointEv",
             "_ZNK13ZT_Color_Cube8index_ofE8ZT_RGB32",
             "_ZNK12ZT_Gray_Ramp8index_ofE8ZT_RGB32",
             "_ZNK6ZT_Fog10density_atEf",
             "_ZNK11ZT_Fog_Data10density_atEf",
             "_ZNK20ZT_Shape_Engine_Data10line_shapeESt4spanIK14ZT_Basic_PointIfELy18446744073709551615EE",
             "_ZNK20ZT_Shape_Engine_Data10fill_shapeESt4spanIK14ZT_Basic_PointIfELy18446744073709551615EE",
             "_ZNK20ZT_Shape_Engine_Data12marker_shapeERK14ZT_Basic_PointIfE",
         }) {
        EXPECT_NE(module.Find<void()>(name), nullptr) << name;
    }
}

// The tests that expect no allocations are only as good as the counter.
TEST(AllocationCounter, SeesEveryAllocation) {
    const Host::AllocationCounter allocations;
    const auto one = std::make_unique<int>();
    const std::vector<int> many(100);
    EXPECT_EQ(allocations.Count(), 2u);
}

// A memory resource takes its memory inside the C++ library, where the counter's redirected imports do not reach.
TEST(AllocationCounter, SeesWhatAMemoryResourceTakesFromTheDefaultOne) {
    Host::AllocationCounter::CountDefaultMemoryResource();
    std::pmr::monotonic_buffer_resource arena;  // Built on the default of the moment, as a module's pools are.
    const Host::AllocationCounter allocations;
    const void* first = arena.allocate(16);
    const void* second = arena.allocate(16);  // From the same buffer.
    EXPECT_NE(first, second);
    EXPECT_EQ(allocations.Count(), 1u);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
