// What the engine stand-in's drawing tests share: a device with one small colour target on each API, and the ways to
// draw a mesh through it and read its pixels back.
#pragma once

#include <qrn/diagnostics.h>
#include <qrn/draw_context.h>
#include <qrn/object_model.h>
#include <qrn/stock_effects.h>
#include <qrn/sys.h>

#include <gtest/gtest.h>

#include <cstring>
#include <format>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {

using namespace QRN::Devices;
using QRN::Objects::ADevMatrix;
using QRN::Objects::Intern;
using QRN::Objects::InternA;
using QRN::Objects::MakeRef;
using QRN::Objects::SharedMatrix;
namespace Diagnostics = QRN::Diagnostics;

constexpr uint32_t kWidth = 24;
constexpr uint32_t kHeight = 16;
constexpr uint32_t kBlack = 0xFF000000;

struct EngineApi {
    const wchar_t* device;
    bool drawThread;  ///< Draws run on a thread of their own, as the driver's draw thread runs them.
};

inline std::string ApiName(const testing::TestParamInfo<EngineApi>& info) {
    const bool dx12 = std::wstring_view(info.param.device) == kVirtualDeviceDx12;
    return std::string(dx12 ? "Dx12" : "Dx11") + (info.param.drawThread ? "DrawThread" : "");
}

/// Each API once on the calling thread, and Direct3D 12 again from a draw thread of its own.
inline std::vector<EngineApi> EveryEngineApi() {
    return {{kVirtualDeviceDx11.data(), false}, {kVirtualDeviceDx12.data(), false}, {kVirtualDeviceDx12.data(), true}};
}

/// A target's pixel as 0xAARRGGBB.
inline uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

/// Maps pixel coordinates of a `width` x `height` target, y down, to clip space.
inline ADevMatrix PixelProjection(uint32_t width = kWidth, uint32_t height = kHeight) {
    ADevMatrix matrix;
    matrix.m[0][0] = 2.0f / float(width);
    matrix.m[1][1] = -2.0f / float(height);
    matrix.m[3][0] = -1.0f;
    matrix.m[3][1] = 1.0f;
    return matrix;
}

/// A vertex packed as the stock formats lay it out: position, then a four-byte colour.
struct ColoredVertex {
    float x, y, z;
    uint32_t color;  ///< 0xAARRGGBB.
};
static_assert(sizeof(ColoredVertex) == 16);

/// Runs device work where the driver runs it: on a thread of its own when there is a draw thread.
inline void RunDrawWork(const EngineApi& api, const std::function<void()>& work) {
    if (api.drawThread)
        std::thread(work).join();
    else
        work();
}

/// The target's pixels as the last submitted frame left them, kept as a picture under `label`.
inline Host::Picture TargetPicture(ATarget& target, const std::string& label) {
    const FrameData* frame = target.GetFrameData();
    EXPECT_TRUE(frame);
    if (!frame)
        return {};
    Host::Picture picture =
        Host::Picture::FromRgba(frame->bytes.data(), int(frame->width), int(frame->height), frame->width * 4);
    KeepPicture(picture, label);
    return picture;
}

class QrnDraw : public testing::TestWithParam<EngineApi> {
protected:
    void SetUp() override {
        m_liveObjects = QRN::Objects::ARefCounted::LiveObjects();
        Diagnostics::SetListener([this](const Diagnostics::Event& event) {
            if (event.kind == Diagnostics::EventKind::ProgramMiss)
                m_misses.push_back(event.detail);
            if (event.kind == Diagnostics::EventKind::Hazard)
                m_hazards.push_back(event.detail);
        });
        Diagnostics::LogDraws(true);
        ACreationParameters parameters;
        parameters.deviceName = Intern(GetParam().device);
        m_device = Sys::CreateVirtualDevice(parameters);
        ASSERT_TRUE(m_device);
        m_target = m_device->Caches().Targets().AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8});
        ASSERT_TRUE(m_target);
        m_device->SetTargets({&m_target, 1}, nullptr);
        m_device->SetRasterizerState(MakeRef<ARasterizerState>(RasterizerDesc{.cullMode = ECullMode::None}));
        m_device->Clear({.flags = 1, .color = {0, 0, 0, 1}});
        m_context = MakeRef<ADrawContext>(m_device);
        m_context->ProjMatrix(MakeRef<SharedMatrix>(PixelProjection()));
    }

    void TearDown() override {
        EXPECT_TRUE(m_misses.empty()) << "programs compiled at run time, the first " << m_misses.front()
                                      << "; run ./dev shaders";
        Diagnostics::SetListener({});
        Diagnostics::SetFaults({});
        Diagnostics::LogDraws(false);
        m_context = nullptr;
        m_target = nullptr;
        m_device = nullptr;
        Sys::Reset();
        EXPECT_EQ(QRN::Objects::ARefCounted::LiveObjects(), m_liveObjects);
        EXPECT_EQ(QRN::Objects::ObjModel::MemoryMonitor().GetUsedDeviceMemory(), 0u);
    }

    template <class T>
    Ref<AVertexBuffer> Vertices(const Ref<VertexFormat>& format, uint32_t stream, const std::vector<T>& vertices) {
        Ref<AVertexBuffer> buffer =
            m_device->Caches().Buffers().Acquire(format, stream, static_cast<uint32_t>(vertices.size()), nullptr, 1, 2);
        EXPECT_TRUE(buffer);
        EXPECT_EQ(buffer->Stride(), sizeof(T));
        void* bytes = buffer->Map(stream, EMapType::Discard, 0, kWholeRange, 0);
        EXPECT_TRUE(bytes);
        std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(T));
        buffer->Unmap();
        buffer->SetCount(static_cast<uint32_t>(vertices.size()));
        return buffer;
    }

    Ref<AIndexBuffer> Indices(const std::vector<uint16_t>& indices) {
        Ref<AIndexBuffer> buffer =
            m_device->Caches().Buffers().Acquire(static_cast<uint32_t>(indices.size()), 0, true, nullptr, 1, 2);
        EXPECT_TRUE(buffer && buffer->Write(0, static_cast<uint32_t>(indices.size()), indices.data(), true));
        return buffer;
    }

    Ref<SolidEffectInstance> SolidInstance() {
        const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(Intern(kStockSolid));
        EXPECT_TRUE(effect);
        const Ref<EffectInstance> instance = effect ? effect->NewInstance() : nullptr;
        return Ref<SolidEffectInstance>(dynamic_cast<SolidEffectInstance*>(instance.Get()));
    }

    /// A new instance of the stock lit material in these colours; null, failing the test, without the effect.
    Ref<BasicMaterialEffectInstance> BasicMaterial(const Color& diffuse, const Color& ambient, const Color& specular) {
        const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(Intern(kStockBasicMaterial));
        EXPECT_TRUE(effect);
        const Ref<EffectInstance> instance = effect ? effect->NewInstance() : nullptr;
        Ref<BasicMaterialEffectInstance> material(dynamic_cast<BasicMaterialEffectInstance*>(instance.Get()));
        EXPECT_TRUE(material);
        if (material) {
            material->DiffuseColor(diffuse);
            material->AmbientColor(ambient);
            material->SpecularColor(specular);
        }
        return material;
    }

    /// What the driver's draw task does for one item, on the draw thread when there is one.
    void Draw(const Ref<RenderItem>& item, uint32_t start, uint32_t count) {
        const auto draw = [&] {
            ADrawContext& context = *m_context;
            context.ActiveItem(item);
            EffectInstance& instance = *item->Instance();
            IRenderEffect& effect = instance.Effect();
            effect.Activate(context, 0);
            instance.Apply(context);
            for (uint32_t pass = 0; pass < effect.GetPassCount(context); ++pass) {
                effect.ActivatePass(context, pass);
                context.ActiveGeometry()->Draw(context, context.DrawValue(), start, count);
            }
            effect.PassesFinished(context);
            m_device->Flush(EFlush::Submit);
        };
        OnDrawThread(draw);
    }

    /// Runs device work where the driver runs it: on a thread of its own when there is a draw thread.
    void OnDrawThread(const std::function<void()>& work) const { RunDrawWork(GetParam(), work); }

    /// Two triangles over the pixels [left, right) x [top, bottom), drawn with the instance.
    void DrawRectangle(const Ref<EffectInstance>& instance, float left, float top, float right, float bottom) {
        struct Position {
            float x, y, z;
        };
        const Ref<AVertexBuffer> vertices =
            Vertices<Position>(AcquireFormat(FormatBit::kPosition), 0,
                               {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}});
        const auto item = MakeRef<RenderItem>(
            nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, Indices({0, 1, 2, 0, 2, 3})));
        item->Instance(instance);
        Draw(item, 0, 2);
    }

    /// Two triangles over the pixels [left, right) x [top, bottom) whose normals face the camera, drawn with the
    /// instance.
    void DrawLitRectangle(const Ref<EffectInstance>& instance, float left, float top, float right, float bottom) {
        struct Vertex {
            float x, y, z, nx, ny, nz;
        };
        const Ref<AVertexBuffer> vertices =
            Vertices<Vertex>(AcquireFormat(FormatBit::kPosition | FormatBit::kNormal), 0,
                             {{left, top, 0, 0, 0, -1},
                              {right, top, 0, 0, 0, -1},
                              {right, bottom, 0, 0, 0, -1},
                              {left, bottom, 0, 0, 0, -1}});
        const auto item = MakeRef<RenderItem>(
            nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, Indices({0, 1, 2, 0, 2, 3})));
        item->Instance(instance);
        Draw(item, 0, 2);
    }

    Host::Picture Picture() { return TargetPicture(*m_target, "drawn"); }

    /// Pixels of `expected` colour where it says; `unsure` pixels may be either that or the background.
    static testing::AssertionResult Shows(const Host::Picture& picture,
                                          const std::function<uint32_t(int x, int y)>& expected,
                                          const std::set<std::pair<int, int>>& unsure = {}) {
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                const uint32_t want = expected(x, y);
                const uint32_t got = picture.At(x, y);
                if (got != want && !(unsure.contains({x, y}) && got == kBlack))
                    return testing::AssertionFailure()
                           << std::format("pixel {}, {} is {:08X}, not {:08X}", x, y, got, want);
            }
        }
        return testing::AssertionSuccess();
    }

    Ref<AVirtualDevice> m_device;
    Ref<ATarget> m_target;
    Ref<ADrawContext> m_context;
    std::vector<std::string> m_misses;
    std::vector<std::string> m_hazards;
    std::size_t m_liveObjects = 0;
};

}  // namespace Brivant::Graphics::Testing
