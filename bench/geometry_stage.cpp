// A geometry program on lines with adjacency, drawn through the engine on one API and read back, before effects rely
// on one: the preview lines widen every segment in such a stage. The program comes from the engine's store of
// compiled programs, since the platform's run-time compiler refuses geometry stages.
#include "geometry_stage.h"

#include <qrn/caches.h>
#include <qrn/draw_context.h>
#include <qrn/effect_cache.h>
#include <qrn/meshes.h>
#include <qrn/sys.h>
#include <qrn/vertex_format.h>
#include <qrn/virtual_device.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Brivant::Bench {
namespace {

using namespace QRN::Devices;
using QRN::Objects::Intern;
using QRN::Objects::MakeRef;
using QRN::Objects::Ref;
using QRN::Objects::SharedMatrix;

// PixelProjection, the read-back check and the byte offsets in Measure all follow this size; the
// bands have to stay inside it.
constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 24;

/// Each vertex carries its place in its primitive as z, which the program checks and does not draw with.
constexpr std::string_view kBandEffect = R"(
cbuffer QRN_GroupItem_GlobalParams { float4x4 WorldViewProjection : WorldViewProjection; };
static const float kHalfWidth = 2.0;
struct Vertex { float4 position : POSITION; };
struct Corner { float4 position : SV_Position; float4 color : COLOR0; };
Vertex MainVS(float3 position : POSITION) { Vertex output; output.position = float4(position, 1); return output; }
[maxvertexcount(4)]
void MainGS(lineadj Vertex v[4], inout TriangleStream<Corner> band) {
    const bool inOrder = v[0].position.z == 0 && v[1].position.z == 1 && v[2].position.z == 2 && v[3].position.z == 3;
    const float2 along = normalize(v[2].position.xy - v[1].position.xy);
    const float2 across = float2(-along.y, along.x) * kHalfWidth;
    Corner corner;
    corner.color = inOrder ? float4(1, 0, 0, 1) : float4(0, 0, 1, 1);
    corner.position = mul(float4(v[1].position.xy + across, 0.5, 1), WorldViewProjection); band.Append(corner);
    corner.position = mul(float4(v[2].position.xy + across, 0.5, 1), WorldViewProjection); band.Append(corner);
    corner.position = mul(float4(v[1].position.xy - across, 0.5, 1), WorldViewProjection); band.Append(corner);
    corner.position = mul(float4(v[2].position.xy - across, 0.5, 1), WorldViewProjection); band.Append(corner);
}
float4 MainPS(Corner input) : SV_Target { return input.color; }
technique11 Band { pass P0 {
    SetVertexShader(CompileShader(vs_5_0, MainVS()));
    SetGeometryShader(CompileShader(gs_5_0, MainGS()));
    SetPixelShader(CompileShader(ps_5_0, MainPS()));
} }
)";

// Copied byte for byte into the vertex buffer, so it has to stay three packed floats, as MainVS's
// float3 input expects.
struct Position {
    float x, y, z;
};

/// (before, start, end, after) of each primitive: a band over pixels [4, 28) x [6, 10), and one over [8, 20) x
/// [16, 20) whose neighbours lie off its line.
constexpr std::array<Position, 8> kPrimitives = {
    {{0, 8, 0}, {4, 8, 1}, {28, 8, 2}, {31, 8, 3}, {2, 2, 0}, {8, 18, 1}, {20, 18, 2}, {30, 23, 3}}};

// The middle segment from (4, 8) to (28, 8), widened by 2 either way, covers 24 x 4 = 96 pixels,
// and the other 12 x 4 = 48. The edges fall between pixel centres, so half-open ranges are exact:
// the centre 4.5 is inside and 28.5 is not.
bool InBand(uint32_t x, uint32_t y) {
    return (x >= 4 && x < 28 && y >= 6 && y < 10) || (x >= 8 && x < 20 && y >= 16 && y < 20);
}

/// Pixels to clip space, y down.
QRN::Objects::ADevMatrix PixelProjection() {
    QRN::Objects::ADevMatrix matrix;
    // MainGS multiplies a row vector by the matrix, so the offsets stand in the last row. The
    // corner (4, 6) becomes (4 * 2 / 32 - 1, 1 - 6 * 2 / 24) = (-0.75, 0.5).
    matrix.m[0][0] = 2.0f / kWidth;
    matrix.m[1][1] = -2.0f / kHeight;
    matrix.m[3][0] = -1.0f;
    matrix.m[3][1] = 1.0f;
    return matrix;
}

/// The engine's device and what the draw needs, released before the engine is reset.
double Measure(const Ref<AVirtualDevice>& device) {
    Ref<ATarget> target = device->Caches().Targets().AcquireTarget({kWidth, kHeight, EFormat::R8G8B8A8});
    if (!target)
        throw std::runtime_error("the engine refused the target");
    device->SetTargets({&target, 1}, nullptr);
    // Without culling a band shows whichever way its strip winds.
    device->SetRasterizerState(MakeRef<ARasterizerState>(RasterizerDesc{.cullMode = ECullMode::None}));
    // Opaque black is what the comparison below expects of each pixel outside the bands.
    device->Clear({.flags = 1, .color = {0, 0, 0, 1}});

    const Ref<IRenderEffect> effect =
        device->Caches().Effects().Acquire(kBandEffect.data(), kBandEffect.size(), Intern(L"Band"), nullptr, 0);
    if (!effect)
        throw std::runtime_error("the engine refused the geometry program");
    const Ref<VertexFormat> format = AcquireFormat(FormatBit::kPosition);
    const Ref<AVertexBuffer> vertices =
        device->Caches().Buffers().Acquire(format, 0, static_cast<uint32_t>(kPrimitives.size()), nullptr, 1, 2);
    const Ref<AIndexBuffer> indices =
        device->Caches().Buffers().Acquire(static_cast<uint32_t>(kPrimitives.size()), 0, true, nullptr, 1, 2);
    // Mapping is tried only once there is a vertex buffer, so the one check below covers a missing
    // buffer of either kind and a failed map.
    void* mapped = vertices ? vertices->Map(0, EMapType::Discard, 0, kWholeRange, 0) : nullptr;
    if (!mapped || !indices)
        throw std::runtime_error("the engine refused the buffers");
    std::memcpy(mapped, kPrimitives.data(), sizeof(kPrimitives));
    vertices->Unmap();
    vertices->SetCount(static_cast<uint32_t>(kPrimitives.size()));
    // A line list with adjacency takes four indices for each primitive and shares none, so 0 to 3
    // are the first and 4 to 7 the second. Swapping 1 and 2 would bring their z values to MainGS
    // out of place and turn the first band blue.
    const uint16_t order[] = {0, 1, 2, 3, 4, 5, 6, 7};
    if (!indices->Write(0, static_cast<uint32_t>(std::size(order)), order, true))
        throw std::runtime_error("the engine refused the indices");

    const auto item =
        MakeRef<RenderItem>(nullptr, MakeRef<SimpleMesh>(PrimitiveKind::kLineListAdjacency, vertices, indices));
    item->Instance(effect->NewInstance());
    const auto context = MakeRef<ADrawContext>(device);
    // Of the matrices only the projection is set here, and it carries the whole way from pixels to
    // clip space.
    context->ProjMatrix(MakeRef<SharedMatrix>(PixelProjection()));
    context->ActiveItem(item);
    effect->Activate(*context, 0);
    item->Instance()->Apply(*context);
    for (uint32_t pass = 0; pass < effect->GetPassCount(*context); ++pass) {
        effect->ActivatePass(*context, pass);
        context->ActiveGeometry()->Draw(*context, context->DrawValue(), 0, 2);
    }
    effect->PassesFinished(*context);
    device->Flush(EFlush::Submit);

    const FrameData* frame = target->GetFrameData();
    // The loop below steps through rows of kWidth pixels, so a frame of another size would be read
    // at wrong places. Pixel (4, 6) lies at byte (6 * 32 + 4) * 4 = 784.
    if (!frame || frame->width != kWidth || frame->height != kHeight)
        throw std::runtime_error("the target could not be read back");
    constexpr uint32_t kRed = 0xFF0000FF;  // R, G, B, A in memory.
    constexpr uint32_t kBlack = 0xFF000000;
    double misses = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, frame->bytes.data() + (size_t{y} * kWidth + x) * 4, 4);
            // The comparison can be exact, since 0 and 1 become the bytes 0 and 255 without
            // rounding. A blue band counts as missed, and a draw that leaves the target black
            // gives 96 + 48 = 144 misses out of 768 pixels.
            if (pixel != (InBand(x, y) ? kRed : kBlack))
                ++misses;
        }
    }
    return misses;
}

}  // namespace

double AdjacencyBandMisses(const char* api) {
    ACreationParameters parameters;
    // Any name but "Dx12" selects the Direct3D 11 device.
    parameters.deviceName = Intern(std::string_view(api) == "Dx12" ? kVirtualDeviceDx12 : kVirtualDeviceDx11);
    Ref<AVirtualDevice> device = Sys::CreateVirtualDevice(parameters);
    if (!device)
        throw std::runtime_error(std::string("no engine device on ") + api);
    double misses = 0;
    try {
        misses = Measure(device);
    } catch (...) {
        // Unwinding has already released what Measure held, so dropping this reference before the
        // reset leaves none from here behind. The normal path below keeps the same order.
        device = nullptr;
        Sys::Reset();
        throw;
    }
    device = nullptr;
    Sys::Reset();
    return misses;
}

}  // namespace Brivant::Bench
