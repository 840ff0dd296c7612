// The graphics APIs that pixel tests run on. Derive the fixture from `TestWithParam<Api>` and instantiate it with
//
//     INSTANTIATE_ON_EVERY_API(WideLineTest);
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "engine/enums.h"

namespace Brivant::Graphics::Testing {

struct Api {
    Engine::DeviceApiKind kind;
    const char* name;  ///< As the "Virtual Device" option spells it.

    constexpr bool operator==(const Api& other) const { return kind == other.kind; }
};

inline constexpr Api kDx11 = {Engine::DeviceApiKind::D3D11, "Dx11"};
inline constexpr Api kDx12 = {Engine::DeviceApiKind::D3D12, "Dx12"};

/// What every pixel test runs on: the renderers', the draw actions' and the driver's.
inline constexpr Api kApis[] = {kDx11, kDx12};

inline std::ostream& operator<<(std::ostream& stream, const Api& api) {
    return stream << api.name;
}

}  // namespace Brivant::Graphics::Testing

#define INSTANTIATE_ON_EVERY_API(Fixture)                                                         \
    INSTANTIATE_TEST_SUITE_P(, Fixture, ::testing::ValuesIn(::Brivant::Graphics::Testing::kApis), \
                             ::testing::PrintToStringParamName())
