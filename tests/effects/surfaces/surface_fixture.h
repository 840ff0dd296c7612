// What the surface tests share: a driver's engine path with rectangles drawn into the batches of a material kind, the
// values of a material's instance by parameter name, and a driver whose texture record and flags the test chooses.
#pragma once

#include <gtest/gtest.h>
#include <qrn/effects.h>
#include <zarvo/material.h>
#include <zarvo/rendition.h>
#include <zarvo/texture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/draw_thread_queue.h"
#include "batches/batch_acquisition.h"
#include "batches/engine_path_fixture.h"
#include "support/colors.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {

using QRN::Objects::Intern;
using QRN::Objects::MakeRef;

/// The value of an instance's parameter, by name, once the posted writes have been made.
template <class Read>
auto ParameterOf(const VX_Material& material, const wchar_t* name, Read read) {
    GetDrawThreadQueue().FlushDrawThread();
    Devices::EffectInstance& instance = *material.Instance();
    const int32_t index = instance.Effect().Parameters().IndexOf(Intern(name));
    EXPECT_GE(index, 0) << "no parameter " << testing::PrintToString(std::wstring(name));
    return read(instance.Values(), index);
}

inline float FloatOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetFloat(i); });
}
inline int32_t IntOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetInt(i); });
}
inline bool BoolOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetBool(i); });
}
inline std::array<float, 4> Float4Of(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetFloat4(i); });
}
inline Devices::TextureInstance* TextureOf(const VX_Material& material, const wchar_t* name) {
    return ParameterOf(material, name, [](const Devices::ParameterValues& v, int32_t i) { return v.GetTexture(i); });
}

/// Whether each of the pixel's red, green and blue bytes lies within 1 of the value.
inline testing::AssertionResult ChannelsNear(uint32_t pixel, double r, double g, double b) {
    if (std::abs(Red(pixel) - r) <= 1 && std::abs(Green(pixel) - g) <= 1 && std::abs(Blue(pixel) - b) <= 1)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << pixel << std::dec << " is not " << r << ", " << g << ", " << b;
}

/// The largest difference in a colour channel between a pixel of `a` and the same pixel of `b`, a picture as large.
inline int LargestChannelDistance(const Picture& a, const Picture& b) {
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            largest = std::max(largest, ChannelDistance(a.At(x, y), b.At(x, y)));
    return largest;
}

class SurfaceTest : public EnginePathTest {
protected:
    /// Host pixels x0..x1 of rows y0..y1 as two triangles in the batch of the material kind. Each vertex carries what
    /// the batch's format asks for: the position, `normal`, the colour and the texture coordinates of its corner in
    /// `textureCorners`.
    void DrawRectangle(uint32_t kind, int x0, int x1, int y0, int y1, ZT_RGB32 color = ZT_RGB32::from_argb(kBlack)) {
        BufferSet* cache = nullptr;
        VX_Buffers* set = AcquireSlotBatch(Driver(), cache, BatchType::Triangles, kind, false, false);
        ASSERT_NE(set, nullptr);
        const uint32_t bits = set->FormatBits();
        const uint32_t base = set->NextVertexIndex();
        const std::vector<ZT_Point> corners = Rectangle(x0, x1, y0, y1);
        for (size_t index = 0; index < corners.size(); ++index) {
            const ZT_Point& corner = corners[index];
            for (const float value : {corner.x, corner.y, depth})
                set->AppendFloat(value);
            if (bits & VertexFlag::kNormal)
                for (const float value : normal)
                    set->AppendFloat(value);
            if (bits & VertexFlag::kColor)
                set->AppendWord(color.argb());
            for (const uint32_t texture : {VertexFlag::kTexCoord0, VertexFlag::kTexCoord1})
                if (bits & texture)
                    for (const float value : textureCorners[index])
                        set->AppendFloat(value);
        }
        for (const uint32_t index : {0u, 1u, 2u, 1u, 2u, 3u})
            set->AppendIndex(base + index);
        set->MarkPending();
    }

    /// A 2 x 2 host texture of the texels (0xAARRGGBB) in rows, first row first, sampled at the nearest texel, made
    /// the driver's current texture for the draws that follow, after `Begin`. The caller keeps it while they draw.
    ZT_Simple_Image_Texture BindQuadrants(const std::array<uint32_t, 4>& texels, bool decal = false) {
        ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32);
        for (int y = 0; y < 2; ++y) {
            const std::span<uint8_t> row = image->writable_row(y);
            for (int x = 0; x < 2; ++x) {
                const uint32_t texel = texels[2 * y + x];
                for (int channel = 0; channel < 4; ++channel)  // Blue, green, red, alpha.
                    row[4 * x + channel] = static_cast<uint8_t>(texel >> (8 * channel));
            }
        }
        ZT_Simple_Image_Texture texture(std::move(image));
        texture->decal = decal;
        ZT_Rendition rendition;
        rendition.set_surface(ZT_Surface({.texture = texture}));
        EXPECT_TRUE(Driver().BindHostTexture(rendition));
        return texture;
    }

    /// The normal of the vertices that carry one, and their z.
    std::array<float, 3> normal = {0.0f, 0.0f, 1.0f};
    float depth = 0;
    /// The texture coordinates of the rectangle's corners: left bottom, left top, right bottom, right top.
    using TextureCorners = std::array<std::array<float, 2>, 4>;
    static constexpr TextureCorners kOneTexel = {{{0, 1}, {0, 1}, {0, 1}, {0, 1}}};
    /// The whole texture over the rectangle, its first row at the top.
    static constexpr TextureCorners kWholeTexture = {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}};
    TextureCorners textureCorners = kOneTexel;

    /// Draws host pixels 10..49 of rows 10..39 with the driver's material of `kind` into a colour target and a float
    /// target cleared to 0.5, and answers the float target's first channel inside and outside the rectangle.
    std::pair<float, float> SecondTargetAfter(uint32_t kind, ZT_RGB32 color = ZT_RGB32::from_argb(kBlack)) {
        const IntSize size{kWidth, kHeight};
        const Ref<Devices::ATarget> targets[] = {Driver().AcquirePresentTarget(size, Devices::EFormat::R8G8B8A8),
                                                 Driver().AcquirePresentTarget(size, Devices::EFormat::R32Float)};
        const Ref<Devices::ATarget> depthTarget = Driver().AcquirePresentTarget(size, Devices::EFormat::D24S8);
        if (!targets[0] || !targets[1] || !depthTarget) {
            ADD_FAILURE() << "no targets";
            return {};
        }
        Begin();
        Driver().DrawToTarget(targets, depthTarget, false);
        // Straight on the engine's device: the driver's own clears bind its screen targets again.
        GetDrawThreadQueue().FlushDrawThread();
        Driver().EngineDevice()->Clear(
            {.flags = static_cast<uint32_t>(Devices::EClear::Color), .color = {0.5f, 0, 0, 0}});
        DrawRectangle(kind, 10, 49, 10, 39, color);
        BufferSet* cache = nullptr;
        VX_Buffers* set = AcquireSlotBatch(Driver(), cache, BatchType::Triangles, kind, false, false);
        Driver().FlushBuffers(*set, true);
        GetDrawThreadQueue().FlushDrawThread();
        const Devices::FrameData* frame = targets[1]->GetFrameData();
        std::pair<float, float> values;
        if (frame) {
            const auto at = [&](int x, int y) {
                float value = 0;
                std::memcpy(&value, &frame->bytes.at(((kHeight - 1 - y) * kWidth + x) * 4), 4);
                return value;
            };
            values = {at(30, 25), at(100, 25)};
        } else {
            ADD_FAILURE() << "no read-back";
        }
        EndAndRead();
        for (const Ref<Devices::ATarget>& target : {targets[0], targets[1], depthTarget})
            VX_Driver::ReleaseTarget(target);
        return values;
    }

    static uint32_t At(const Picture& picture, int x, int y) { return picture.At(x, kHeight - 1 - y); }
    static testing::AssertionResult Near(uint32_t pixel, double r, double g, double b) {
        return ChannelsNear(pixel, r, g, b);
    }
    /// `value` of 255 at `alpha` over white.
    static double OverWhite(double value, double alpha) { return value * alpha + 255 * (1 - alpha); }
};
/// A driver whose engine device, texture record and incremental drawing the test chooses; the rest is the fixture's
/// driver.
class ChosenDriver final : public MaterialDriver {
public:
    explicit ChosenDriver(VX_Driver& driver) : m_driver(driver) {}

    Devices::AVirtualDevice* EngineDevice() const override { return engine ? m_driver.EngineDevice() : nullptr; }
    Devices::TextureInstance* CurrentTexture() const override { return nullptr; }
    bool CurrentTextureIsDecal() const override { return decal; }
    bool BlendEnabled() const override { return blend; }
    uint32_t CurrentTextureCoordinateSource() const override { return coordinateSource; }
    bool DrawsIncrementally() const override { return incremental; }
    bool DepthWriteFlag() const override { return depthWrite; }
    FragmentFacts Fragments() const override { return m_driver.Fragments(); }
    LogicalMapping2D LogicalCoordinates() const override { return m_driver.LogicalCoordinates(); }

    bool engine = true;
    bool decal = false;
    bool blend = false;
    uint32_t coordinateSource = 0;
    bool incremental = false;
    bool depthWrite = false;

private:
    VX_Driver& m_driver;
};

}  // namespace Brivant::Graphics::Testing
