// A software runtime draws the right picture with wrong barriers, so these tests look at the barriers themselves.
#include <format>

#include "d3d12_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

// The hexadecimal values matter below, because Barriers prints them: "400>80" is a copy
// destination turned into a pixel shader read.
constexpr auto kCommon = D3D12_RESOURCE_STATE_COMMON;
constexpr auto kTarget = D3D12_RESOURCE_STATE_RENDER_TARGET;                  // 0x4
constexpr auto kAccess = D3D12_RESOURCE_STATE_UNORDERED_ACCESS;               // 0x8
constexpr auto kDepthWrite = D3D12_RESOURCE_STATE_DEPTH_WRITE;                // 0x10
constexpr auto kVertexRead = D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;  // 0x40
constexpr auto kPixelRead = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;       // 0x80
constexpr auto kCopyTo = D3D12_RESOURCE_STATE_COPY_DEST;                      // 0x400
constexpr auto kCopyFrom = D3D12_RESOURCE_STATE_COPY_SOURCE;                  // 0x800

class ResourceStates : public D3D12Test {
protected:
    /// Asks for each state in turn, and tells the barriers that took: "400>80 uav".
    std::string Barriers(BGDeviceResource* resource, std::initializer_list<D3D12_RESOURCE_STATES> states) {
        GICommandListD3D12& list = *Backend().Commands().GetCommandList();
        // Empties the list of earlier barriers, so that the text tells only of the states asked
        // for here.
        list.FlushBarriers();
        for (const D3D12_RESOURCE_STATES state : states)
            list.TransitionResource(*BackendAs(resource), state);

        std::string text;
        // A request that needed no barrier leaves no trace, so an empty text means that each state
        // was already held or was reached by implicit promotion.
        for (const D3D12_RESOURCE_BARRIER& barrier : list.PendingBarriers()) {
            text += text.empty() ? "" : " ";
            // An access barrier carries no states, so its Transition part must not be read.
            text += barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_UAV
                        ? "uav"
                        : std::format("{:x}>{:x}", UINT(barrier.Transition.StateBefore),
                                      UINT(barrier.Transition.StateAfter));
        }
        return text;
    }

    uint32_t State(BGDeviceResource* resource) { return m_device->GetResourceState(resource->BackendObject()); }
    uint32_t StateAfterSubmission(BGDeviceResource* resource) {
        // Direct3D 12 lets some resources fall back to COMMON once their commands have been
        // executed, and the tracked state has to follow.
        m_device->Finish();
        return State(resource);
    }
};

TEST_F(ResourceStates, ATextureDecaysOnlyFromAPromotedRead) {
    // A new texture is in COMMON, and its first read or copy needs no barrier. Reading for both
    // stages (C0) covers the later pixel read (80), but 80 does not cover 40, hence "80>40". A
    // state reached by a barrier stays after submission, and so does a promoted copy destination,
    // because it is a write.
    const struct {
        std::initializer_list<D3D12_RESOURCE_STATES> uses;
        const char* barriers;
        D3D12_RESOURCE_STATES afterSubmission;
    } cases[] = {
        {{kCopyFrom, kCopyFrom}, "", kCommon},
        {{kVertexRead | kPixelRead, kPixelRead}, "", kCommon},
        {{kCopyTo}, "", kCopyTo},
        {{kCopyTo, kPixelRead}, "400>80", kPixelRead},
        {{kPixelRead, kVertexRead}, "80>40", kVertexRead},
        {{kCommon}, "", kCommon},
    };
    for (const auto& [uses, barriers, afterSubmission] : cases) {
        // A new texture for each case, since the state that one case leaves would change the
        // barriers of the next.
        const auto texture = MakeTexture({.width = 4, .height = 4});
        EXPECT_EQ(Barriers(texture, uses), barriers);
        EXPECT_EQ(StateAfterSubmission(texture), afterSubmission) << barriers;
    }
}

TEST_F(ResourceStates, BuffersAndOffscreenTargetsDecayFromEveryState) {
    const auto buffer = MakeRWBuffer(16);
    // The first access is promoted from COMMON in silence. The second keeps the state but must
    // wait for the first one's writes, hence "uav"; the two changes after it need ordinary
    // transitions.
    EXPECT_EQ(Barriers(buffer, {kAccess, kAccess, kPixelRead, kCopyTo}), "uav 8>80 80>400");
    EXPECT_EQ(StateAfterSubmission(buffer), kCommon);

    const auto target = MakeTarget({.width = 4, .height = 4});
    GIAutoPtrT<BGTexture> texture;
    ASSERT_TRUE(m_device->CreateTexture(nullptr, texture, nullptr, target));
    EXPECT_EQ(Barriers(target, {kTarget}), "");
    // The target was promoted to 4 by the line before, and the barrier starts from there although
    // it is asked for through the texture.
    EXPECT_EQ(Barriers(texture, {kPixelRead}), "4>80") << "a texture over a target shares its state";
    EXPECT_EQ(StateAfterSubmission(target), kCommon);
}

TEST_F(ResourceStates, BackBuffersAndDepthTargetsAreNeverPromotedToBeDrawnInto) {
    const TestWindow window;
    const auto chain = MakeTarget({.window = window.Handle(), .width = 8, .height = 8});
    EXPECT_EQ(Barriers(chain, {kTarget}), "0>4");
    EXPECT_EQ(StateAfterSubmission(chain), kTarget);
    // Presenting needs the buffer back in COMMON, so the next use starts from 0 again. Without
    // that the first request below would print nothing.
    m_device->Present(chain, 0, 0);
    EXPECT_EQ(Barriers(chain, {kTarget, kCommon}), "0>4 4>0");

    const BGZBufferDesc desc(4, 4);
    GIAutoPtrT<BGZBuffer> depth;
    ASSERT_TRUE(m_device->CreateZBuffer(&desc, depth));
    // A depth buffer starts out writable, so the first request is free. Once in COMMON it needs a
    // barrier to be written again.
    EXPECT_EQ(Barriers(depth, {kDepthWrite, kCommon, kDepthWrite}), "10>0 0>10");
    EXPECT_EQ(StateAfterSubmission(depth), kDepthWrite);
}

TEST_F(ResourceStates, AReadBackBufferNeverChanges) {
    const BGVertexBufferDesc desc({.byteWidth = 16, .usage = BGUsage::Readback});
    GIAutoPtrT<BGVertexBuffer> buffer;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&desc, buffer));
    // Direct3D 12 requires a resource in a readback heap to stay a copy destination, so the other
    // request is passed over, and unlike other buffers it does not decay.
    EXPECT_EQ(Barriers(buffer, {kCopyTo, kCopyFrom}), "");
    EXPECT_EQ(StateAfterSubmission(buffer), kCopyTo);
}

TEST_F(ResourceStates, AnotherOwnerCanKeepTheState) {
    const auto texture = MakeTexture({.width = 4, .height = 4});
    // Differs on purpose from the COMMON of a new texture: the "400" in the barrier below can only
    // have come from the owner.
    uint32_t ownersState = kCopyTo;
    m_device->AddResourceCallbacks(
        texture->Backend(), [&] { return ownersState; }, [&](uint32_t state) { ownersState = state; });
    EXPECT_EQ(Barriers(texture, {kPixelRead}), "400>80");
    EXPECT_EQ(ownersState, kPixelRead);
    ownersState = kCopyFrom;
    EXPECT_EQ(State(texture), kCopyFrom);

    // Empty callbacks hand the state back to the device, whose own record has the 80 of the last
    // transition and not the owner's later 800.
    m_device->AddResourceCallbacks(texture->Backend(), {}, {});
    EXPECT_EQ(State(texture), kPixelRead);
    // An object that is not a resource has no state to tell.
    EXPECT_EQ(m_device->GetResourceState(m_device->GetBackendDevice()), kNoResourceState);
}

TEST_F(ResourceStates, ATextureThatBothStagesReadIsBoundToBothInBothStates) {
    Scene scene(m_device);
    // The vertex shader reads the red pixel and the pixel shader the green one, so the larger of
    // the two in each channel is red and green together. If either stage could not read, its
    // colour would be missing.
    const auto image = scene.MakeImage(2, {kRed, kGreen});
    scene.UseParameter(BGResourceSlotKind::Texture, "gImage"_name, image);
    scene.UseProgram(R"(
        Texture2D gImage;
        struct Varyings { float4 position : SV_Position; float4 color : COLOR; };
        Varyings VertexMain(float2 corner : POSITION) {
            Varyings output;
            output.position = float4(corner * 2 - 1, 0.5, 1);
            output.color = gImage.Load(int3(0, 0, 0));
            return output;
        }
        float4 PixelMain(Varyings input) : SV_Target { return max(input.color, gImage.Load(int3(1, 0, 0))); }
    )");
    scene.DrawBox(Scene::kWhole, kWhite);

    // 0xC0 is 0x40 and 0x80 together. It is looked at before the picture is read back, since a
    // promoted read decays once it is submitted.
    EXPECT_EQ(State(image), 0xC0u);
    EXPECT_EQ(scene.Read().At(3, 3), kRed | kGreen);
}

TEST_F(ResourceStates, AListKeepsItsResourcesUntilTheGpuHasFinished) {
    // Lets go of what earlier commands still hold, so that the count starts from a settled value.
    m_device->Finish();
    const uint64_t before = m_device->GetAllocatedBytes();
    // The target is a temporary and its last outside reference ends with this statement; from then
    // on the recorded clear keeps it alive.
    m_device->ClearTarget(MakeTarget({.width = 100, .height = 50}), {});
    // 100 by 50 pixels of four bytes each make 20000.
    EXPECT_EQ(m_device->GetAllocatedBytes(), before + 20000);
    m_device->Finish();
    EXPECT_EQ(m_device->GetAllocatedBytes(), before);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
