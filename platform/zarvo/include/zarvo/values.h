/// The host's plain value types. Window coordinates have y upwards, and whole numbers lie on pixel centres.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

template <class T>
struct ZT_Basic_Point {
    using Coordinate = T;

    T x = 0;
    T y = 0;
    T z = 0;

    friend constexpr bool operator==(const ZT_Basic_Point&, const ZT_Basic_Point&) = default;
};

using ZT_DCI_Point = ZT_Basic_Point<int32_t>;
using ZT_Point = ZT_Basic_Point<float>;
using ZT_Point_D = ZT_Basic_Point<double>;
static_assert(sizeof(ZT_DCI_Point) == 12 && sizeof(ZT_Point) == 12 && sizeof(ZT_Point_D) == 24);

template <class T>
struct ZT_Basic_Vector {
    T x = 0;
    T y = 0;
    T z = 0;

    T length() const { return std::sqrt(x * x + y * y + z * z); }

    /// Scales the vector to unit length; a vector of length 0 stays as it is.
    void normalize() {
        if (const T norm = length(); norm > 0)
            *this = {x / norm, y / norm, z / norm};
    }

    friend constexpr ZT_Basic_Vector operator*(const ZT_Basic_Vector& v, T factor) {
        return {v.x * factor, v.y * factor, v.z * factor};
    }
    friend constexpr bool operator==(const ZT_Basic_Vector&, const ZT_Basic_Vector&) = default;
};

using ZT_Vector = ZT_Basic_Vector<float>;
using ZT_Vector_D = ZT_Basic_Vector<double>;

constexpr ZT_Vector_D operator-(const ZT_Point_D& a, const ZT_Point_D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

constexpr ZT_Point_D operator+(const ZT_Point_D& p, const ZT_Vector_D& v) {
    return {p.x + v.x, p.y + v.y, p.z + v.z};
}

/// The same point in double precision, which holds all three coordinate types exactly.
template <class T>
constexpr ZT_Point_D ZD_Widen(const ZT_Basic_Point<T>& p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
}

/// Texture coordinates of one vertex. v is 1 at an image's first row.
struct ZT_Parameter {
    float u = 0;
    float v = 0;
    float w = 0;
};
static_assert(sizeof(ZT_Parameter) == 12);

/// A position or a size in whole pixels.
struct ZT_Int_XY {
    int32_t x = 0;
    int32_t y = 0;

    friend constexpr bool operator==(const ZT_Int_XY&, const ZT_Int_XY&) = default;
};

/// A rectangle whose four edges all belong to it.
struct ZT_Int_Rectangle {
    int32_t left = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t top = 0;

    friend constexpr bool operator==(const ZT_Int_Rectangle&, const ZT_Int_Rectangle&) = default;
};

/// A colour with straight alpha. Read as one little-endian word it is 0xAARRGGBB.
struct ZT_RGB32 {
    static constexpr uint8_t kOpaque = 255;

    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = kOpaque;

    static constexpr ZT_RGB32 from_argb(uint32_t argb) { return std::bit_cast<ZT_RGB32>(argb); }
    constexpr uint32_t argb() const { return std::bit_cast<uint32_t>(*this); }

    constexpr bool is_opaque() const { return a == kOpaque; }
    constexpr ZT_RGB32 with_alpha(uint8_t alpha) const { return {b, g, r, alpha}; }
    constexpr ZT_RGB32 opaque() const { return with_alpha(kOpaque); }

    friend constexpr bool operator==(const ZT_RGB32&, const ZT_RGB32&) = default;
};
static_assert(sizeof(ZT_RGB32) == 4);

/// A colour of four channels from 0 to 1, straight alpha: the form in which an application hands colours over.
struct ZT_RGBA {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    /// Each channel clamped to [0, 1] and rounded to the nearest of 256 steps; NaN gives 0.
    constexpr ZT_RGB32 rgb32() const {
        const auto channel = [](float value) {
            const float clamped = value >= 1 ? 1.0f : (value > 0 ? value : 0.0f);
            return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
        };
        return {channel(b), channel(g), channel(r), channel(a)};
    }

    friend constexpr bool operator==(const ZT_RGBA&, const ZT_RGBA&) = default;
};
static_assert(sizeof(ZT_RGBA) == 16);
