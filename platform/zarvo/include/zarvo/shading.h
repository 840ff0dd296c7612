/// Palettes, fog and the shape engine: small host classes that are inline throughout.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/values.h>

#include <algorithm>
#include <span>

/// A palette of evenly spaced colours, red varying slowest.
class ZT_Color_Cube {
public:
    /// `levels` to a channel, at least 2.
    ZARVO_HELPER explicit ZT_Color_Cube(int32_t levels) : m_levels(std::max(levels, 2)) {}

    ZARVO_HELPER int32_t size() const { return m_levels * m_levels * m_levels; }
    ZARVO_HELPER int32_t index_of(ZT_RGB32 color) const {
        return (level(color.r) * m_levels + level(color.g)) * m_levels + level(color.b);
    }

private:
    int32_t level(uint8_t value) const { return (value * (m_levels - 1) + 127) / 255; }

    int32_t m_levels;
};

/// A palette of evenly spaced greys, from black to white.
class ZT_Gray_Ramp {
public:
    ZARVO_HELPER explicit ZT_Gray_Ramp(int32_t levels) : m_levels(std::max(levels, 2)) {}

    ZARVO_HELPER int32_t size() const { return m_levels; }
    ZARVO_HELPER int32_t index_of(ZT_RGB32 color) const {
        const int32_t luma = (299 * color.r + 587 * color.g + 114 * color.b + 500) / 1000;
        return (luma * (m_levels - 1) + 127) / 255;
    }

private:
    int32_t m_levels;
};

class ZT_Fog_Data final : public ZT_Counted {
public:
    ZARVO_HELPER ZT_Fog_Data(ZT_RGB32 color, float start, float end) : m_color(color), m_start(start), m_end(end) {}

    ZT_Counted* clone() const override { return new ZT_Fog_Data(*this); }

    ZARVO_HELPER ZT_RGB32 color() const { return m_color; }

    /// 0 up to the start distance, rising evenly to 1 at the end distance.
    ZARVO_HELPER float density_at(float distance) const {
        if (distance >= m_end)
            return 1;
        return distance <= m_start ? 0 : (distance - m_start) / (m_end - m_start);
    }

private:
    ZT_RGB32 m_color;
    float m_start;
    float m_end;
};

/// An empty handle is no fog.
class ZT_Fog : public ZT_SharedAttribute<ZT_Fog_Data> {
public:
    ZT_Fog() = default;
    ZARVO_HELPER ZT_Fog(ZT_RGB32 color, float start, float end)
        : ZT_SharedAttribute(new ZT_Fog_Data(color, start, end)) {}

    ZARVO_HELPER float density_at(float distance) const { return *this ? get()->density_at(distance) : 0; }
};

/// Lets an application draw lines, fills and markers in shapes of its own. Each operation answers whether it has
/// drawn the primitive; those that are not overridden leave it to the host.
class ZT_Shape_Engine_Data : public ZT_Counted {
public:
    ZARVO_HELPER virtual bool line_shape(std::span<const ZT_Point> /*polyline*/) const { return false; }
    ZARVO_HELPER virtual bool fill_shape(std::span<const ZT_Point> /*outline*/) const { return false; }
    ZARVO_HELPER virtual bool marker_shape(const ZT_Point& /*position*/) const { return false; }
};
