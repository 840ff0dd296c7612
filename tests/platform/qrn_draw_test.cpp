// The engine stand-in draws: meshes through render items, effects and the draw context, read back pixel for pixel.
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
namespace {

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

struct Api {
    const wchar_t* device;
    bool drawThread;  ///< Draws run on a thread of their own, as the driver's draw thread runs them.
};

std::string ApiName(const testing::TestParamInfo<Api>& info) {
    const bool dx12 = std::wstring_view(info.param.device) == kVirtualDeviceDx12;
    return std::string(dx12 ? "Dx12" : "Dx11") + (info.param.drawThread ? "DrawThread" : "");
}

/// A target's pixel as 0xAARRGGBB.
uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

/// Maps pixel coordinates, y down, to clip space.
ADevMatrix PixelProjection() {
    ADevMatrix matrix;
    matrix.m[0][0] = 2.0f / kWidth;
    matrix.m[1][1] = -2.0f / kHeight;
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

class QrnDraw : public testing::TestWithParam<Api> {
protected:
    void SetUp() override {
        m_liveObjects = QRN::Objects::ARefCounted::LiveObjects();
        Diagnostics::SetListener([this](const Diagnostics::Event& event) {
            if (event.kind == Diagnostics::EventKind::ProgramMiss)
                m_misses.push_back(event.detail);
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
        if (GetParam().drawThread)
            std::thread(draw).join();
        else
            draw();
    }

    Host::Picture Picture() {
        const FrameData* frame = m_target->GetFrameData();
        EXPECT_TRUE(frame);
        if (!frame)
            return {};
        Host::Picture picture =
            Host::Picture::FromRgba(frame->bytes.data(), int(frame->width), int(frame->height), frame->width * 4);
        KeepPicture(picture, "drawn");
        return picture;
    }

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
    std::size_t m_liveObjects = 0;
};

TEST_P(QrnDraw, SolidTriangleListIsPlacedByWorldThenViewThenProjection) {
    // The world moves by (1, 1) and the view then doubles: the quad's model corners (1, 1) and (5, 4) land on the
    // pixel corners (4, 4) and (12, 10). The other order would give (3, 3) and (11, 9).
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition);
    EXPECT_EQ(format->WordsPerVertex(0), 3u);
    struct Position {
        float x, y, z;
    };
    const Ref<AVertexBuffer> vertices = Vertices<Position>(format, 0, {{1, 1, 0}, {5, 1, 0}, {5, 4, 0}, {1, 4, 0}});
    // Two triangles, and one more in the buffer that the draw's count leaves out.
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 0, 2, 3, 0, 1, 3});
    ADevMatrix world;
    world.m[3][0] = world.m[3][1] = 1;
    ADevMatrix view;
    view.m[0][0] = view.m[1][1] = 2;
    m_context->ViewMatrix(MakeRef<SharedMatrix>(view));

    const Ref<SolidEffectInstance> instance = SolidInstance();
    ASSERT_TRUE(instance);
    instance->ColorSource(ColorSource::kMaterial);
    instance->Color({0.2f, 0.4f, 0.6f, 1.0f});
    EXPECT_FALSE(instance->IsTransparent());
    const auto mesh = MakeRef<SimpleMesh>(PrimitiveKind::kTriangleList, vertices, indices);
    const auto item = MakeRef<RenderItem>(MakeRef<SharedMatrix>(world), mesh);
    item->Instance(instance);
    EXPECT_EQ(instance->Effect().RequiredVertexFormat(instance.Get())->FormatBits(false), FormatBit::kPosition);

    Diagnostics::LogDraws(true);
    Draw(item, 0, 2);
    const std::vector<Diagnostics::LogRecord> log = Diagnostics::DrawLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Diagnostics::Describe(log[0]), "draw triangles indexed start 0 count 6");

    const uint32_t color = Argb(51, 102, 153);
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) { return x >= 4 && x < 12 && y >= 4 && y < 10 ? color : kBlack; }));
}

TEST_P(QrnDraw, SolidLineListTakesFourByteVertexColours) {
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition | FormatBit::kColor);
    EXPECT_EQ(format->WordsPerVertex(0), 4u);
    const uint32_t red = 0xFF102030;
    const uint32_t blue = 0xFF405060;
    const Ref<AVertexBuffer> vertices = Vertices<ColoredVertex>(format, 0,
                                                                {{1.5f, 2.5f, 0, red},
                                                                 {12.5f, 2.5f, 0, red},
                                                                 {20.5f, 1.5f, 0, blue},
                                                                 {20.5f, 12.5f, 0, blue},
                                                                 {1.5f, 14.5f, 0, red},
                                                                 {12.5f, 14.5f, 0, red}});
    // The third line is in the buffer but not in the draw.
    const Ref<AIndexBuffer> indices = Indices({0, 1, 2, 3, 4, 5});
    const Ref<SolidEffectInstance> instance = SolidInstance();
    ASSERT_TRUE(instance);
    instance->ColorSource(ColorSource::kVertex);
    instance->VertexColorAlphaFlag(true);
    const auto item = MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kLineList, vertices, indices));
    item->Instance(instance);
    EXPECT_EQ(instance->Effect().RequiredVertexFormat(instance.Get())->FormatBits(false),
              FormatBit::kPosition | FormatBit::kColor);

    Draw(item, 0, 2);
    // Rasterisers differ on the pixels where a line starts and ends; they are not judged.
    const std::set<std::pair<int, int>> ends = {{1, 2}, {12, 2}, {20, 1}, {20, 12}};
    EXPECT_TRUE(Shows(
        Picture(),
        [&](int x, int y) {
            if (y == 2 && x >= 1 && x <= 12)
                return red;
            if (x == 20 && y >= 1 && y <= 12)
                return blue;
            return kBlack;
        },
        ends));
}

constexpr std::string_view kInstancedSource = R"(
cbuffer QRN_GroupItem_GlobalParams : register(b0) {
    float4x4 WorldViewProjection : WorldViewProjection;
};
struct Input {
    float3 corner : POSITION;
    float2 offset : TEXCOORD0;
    float4 color : COLOR;
};
struct Output {
    float4 position : SV_Position;
    float4 color : COLOR;
};
Output InstanceVS(Input input) {
    Output output;
    output.position = mul(float4(input.corner.xy + input.offset, 0, 1), WorldViewProjection);
    output.color = input.color.zyxw;
    return output;
}
float4 InstancePS(Output input) : SV_Target {
    return input.color;
}
)";

TEST_P(QrnDraw, InstancedQuadsReadTheirSecondStreamFromItsFirstInstance) {
    const ShaderSource sources[] = {
        {kInstancedSource.data(),
         uint32_t(kInstancedSource.size()),
         {InternA("InstanceVS")},
         InternA("Instances"),
         ShaderSourceKind::kStage,
         ShaderStage::kVertex},
        {kInstancedSource.data(),
         uint32_t(kInstancedSource.size()),
         {InternA("InstancePS")},
         InternA("Instances"),
         ShaderSourceKind::kStage,
         ShaderStage::kPixel},
    };
    const Ref<IRenderEffect> effect = m_device->Caches().Effects().Acquire(sources, 2, nullptr, 0, 0);
    ASSERT_TRUE(effect);

    // Stream 0: a 3 x 3 square. Stream 1, once per instance: where it goes and its colour.
    const auto format = MakeRef<VertexFormat>(std::vector<VertexField>{
        {FieldType::kWord3, FieldUsage::kPosition, 0, 0},
        {FieldType::kWord2, FieldUsage::kTexCoord, 0, 1},
        {FieldType::kPackedBytes, FieldUsage::kColor, 2, 1},
    });
    struct Corner {
        float x, y, z;
    };
    struct Placement {
        float x, y;
        uint32_t color;
    };
    const Ref<AVertexBuffer> square = Vertices<Corner>(format, 0, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}});
    const uint32_t colors[] = {0xFF800000, 0xFF008000, 0xFF000080, 0xFF808080};
    const Ref<AVertexBuffer> placements =
        Vertices<Placement>(format, 1, {{1, 1, colors[0]}, {5, 1, colors[1]}, {9, 1, colors[2]}, {13, 1, colors[3]}});
    EXPECT_EQ(placements->StreamIndex(), 1u);
    const auto instances = MakeRef<BaseInstanceBuffer>(placements);
    instances->FirstInstance(1);
    const auto mesh =
        MakeRef<InstancedMesh>(PrimitiveKind::kTriangleList, square, Indices({0, 1, 2, 0, 2, 3}), instances);
    mesh->InstanceCount(2);
    const auto item = MakeRef<RenderItem>(nullptr, mesh);
    item->Instance(effect->NewInstance());

    Diagnostics::LogDraws(true);
    Draw(item, 0, 0);
    EXPECT_TRUE(Shows(Picture(), [&](int x, int y) {
        if (y < 1 || y >= 4)
            return kBlack;
        return x >= 5 && x < 8 ? colors[1] : x >= 9 && x < 12 ? colors[2] : kBlack;
    }));
    ASSERT_EQ(Diagnostics::DrawLog().size(), 1u);
    EXPECT_EQ(Diagnostics::Describe(Diagnostics::DrawLog()[0]), "draw triangles indexed start 0 count 6 instances 2");
}

INSTANTIATE_TEST_SUITE_P(Apis, QrnDraw,
                         testing::Values(Api{kVirtualDeviceDx11.data(), false}, Api{kVirtualDeviceDx12.data(), false},
                                         Api{kVirtualDeviceDx12.data(), true}),
                         ApiName);

}  // namespace
}  // namespace Brivant::Graphics::Testing
