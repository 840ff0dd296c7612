// The plain colours that tests draw with, each 0xAARRGGBB, and the host's colour type made from one.
#pragma once

#include <zarvo/values.h>

#include <cstdint>

namespace Brivant::Graphics::Testing {

inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFF0000FF;

constexpr ZT_RGB32 Rgb(uint32_t argb) {
    return ZT_RGB32::from_argb(argb);
}

}  // namespace Brivant::Graphics::Testing
