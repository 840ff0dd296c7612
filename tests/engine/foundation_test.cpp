// Counts, names, parameters, descriptors, formats and capabilities: the parts of the device layer that need no GPU.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_device.h"

namespace Brivant::Graphics::Testing {
namespace {

// The counter lives outside the object because it is read after the object is gone, so it must
// outlive each instance. It is atomic because the destructor runs on whichever thread lets go
// last.
struct Counted : GIRefCounted {
    explicit Counted(std::atomic<int>& deaths) : m_deaths(deaths) {}
    ~Counted() override { ++m_deaths; }
    std::atomic<int>& m_deaths;
};

TEST(RefCount, TheLastReleaseDeletesOnceOnWhateverThread) {
    std::atomic<int> deaths = 0;
    auto object = MakeRef<Counted>(deaths);
    // Assigns the object to its own pointer. The new reference must be taken before the old one is
    // dropped, or the count would touch zero and delete the object.
    object = object.Get();
    EXPECT_EQ(object->RefCount(), 1);

    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        // The capture is copied on the main thread, so each worker owns a reference before it
        // starts. The copies in the loop use the base type, so a last release through it would
        // need the virtual destructor.
        threads.emplace_back([held = object]() mutable {
            for (int copies = 0; copies < 10000; ++copies)
                const GIAutoPtrT<GIRefCounted> copy = held;
            held = nullptr;
        });
    }
    // Dropped while the workers may still be running, so the final release can fall on any of the
    // five threads.
    object = nullptr;
    // Destroying a jthread joins it, which makes the count final before it is read.
    threads.clear();
    EXPECT_EQ(deaths, 1);
}

TEST(Names, AreInternedByTextAndComparedByIdentity) {
    GIUStringT<wchar_t> first(L"only here"), second(L"only here");
    // Interning new text moves it out of the argument, so first is left empty. The second call
    // finds the text already present and leaves its argument alone.
    const GIName name = GetGIUStringTable().Intern(first);
    EXPECT_EQ(GetGIUStringTable().Intern(second), name);
    EXPECT_EQ(first.Text(), L"");
    EXPECT_EQ(second.Text(), L"only here");
    EXPECT_EQ("only here"_name, name);
    EXPECT_NE("Only here"_name, name);
    // The last argument becomes the suffix; the 5 does not appear in the name.
    EXPECT_EQ(GetIndexedName(L"VertexBuffer", 5, 2), "VertexBuffer2"_name);
    EXPECT_EQ(InternCharString("POSITION"), InternCharString("POSITION"));

    // "a" is one byte in the narrow table and, followed by a zero, two in the wide one.
    EXPECT_EQ(InternWString(L"")->Hash(), 0xcbf29ce484222325);
    EXPECT_EQ(InternCharString("a")->Hash(), 0xaf63dc4c8601ec8c);
    // The trailing zero byte leaves the bits alone and adds just one more multiplication, so the
    // wide hash is the narrow one times the multiplier, wrapped to 64 bits.
    EXPECT_EQ("a"_name->Hash(), 0xaf63dc4c8601ec8c * 0x100000001b3);

    GIHashMap<int> map;
    EXPECT_TRUE(map.Insert(name, 1));
    // A second insert under a name is refused and keeps the first value, 1.
    EXPECT_FALSE(map.Insert(name, 2));
    EXPECT_EQ(*map.Find(name), 1);
    // second has the same text but was never interned itself, and the map compares addresses, so
    // it is not found.
    EXPECT_EQ(map.Find(&second), nullptr);
    // The first character takes two bytes in UTF-8 and the second three.
    EXPECT_EQ(ToUtf8(L"\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac");
}

TEST(Parameters, TakeTheirSizeFromTheTypeCode) {
    // Sizes multiply out from the code: three 4-byte integers give 12, and 3 by 4 floats in an
    // array of 2 give 3 * 4 * 4 * 2 = 96. In that matrix code the 3, 4 and 2 sit at bits 4, 8 and
    // 12. A block puts its byte count at bit 4, so 20 becomes 0x140.
    const struct {
        GITypeCode type;
        uint32_t bits, size;
    } cases[] = {
        {GIType::kBool, 0, 1},
        {GIType::kUint.ArrayOf(3), 0x103000, 12},
        {GIType::kFloat2, 0x1300020, 8},
        {GIType::kFloat4x4, 0x2300440, 64},
        {GITypeCode::Numeric(GITypeClass::Matrix, GIBaseType::Float, 3, 4, 2), 0x2302430, 96},
        {GITypeCode::Block(20), 0x3300140, 20},
        {GIType::kTexture, 0x14300000, 8},
        {GIType::kUnrepresentable, 0xFFFFFFFF, 8},
        {{0x5300000}, 0x5300000, 0},
    };
    // The hexadecimal code is added to a failed size check because the loop would otherwise not
    // show which row failed.
    for (const auto& [type, bits, size] : cases) {
        EXPECT_EQ(type.bits, bits);
        EXPECT_EQ(GIParameter("p"_name, type).ByteSize(), size) << std::hex << bits;
    }
}

TEST(Parameters, AreMarkedOnlyByAChange) {
    GIParameter parameter("p"_name, GIType::kFloat);
    // A new parameter starts marked, so its first value gets sent even if nobody sets it.
    EXPECT_TRUE(parameter.IsDirty());
    parameter.ClearDirty();
    // Storage starts as zeros, so setting zero is no change: it returns false and leaves the mark
    // clear.
    EXPECT_FALSE(parameter.Set(0.0f));
    EXPECT_FALSE(parameter.IsDirty());
    EXPECT_TRUE(parameter.Set(2.0f));
    EXPECT_TRUE(parameter.IsDirty());
    // The value was 2, so zeroing it counts as a change. The next line shows that it really is
    // zero, since setting zero again changes nothing.
    EXPECT_TRUE(parameter.SetBytes({})) << "no bytes mean zeros";
    EXPECT_FALSE(parameter.Set(0.0f));
}

TEST(ParameterSets, GoByNameAndRemoveTheFirstDuplicate) {
    const auto a = MakeRef<GIParameter>("a"_name, GIType::kFloat, "texcoord"_name);
    const auto b = MakeRef<GIParameter>("b"_name, GIType::kFloat);
    GIParameterSet set;
    for (GIParameter* parameter : {a.Get(), b.Get(), a.Get()})
        set.Add(parameter);

    // The name alone decides, so a parameter with the same name but another type is still turned
    // away.
    EXPECT_FALSE(set.AddIfMissing(MakeRef<GIParameter>("b"_name, GIType::kInt)));
    // Index 2 is the second "a", but the first one goes: a, b, a becomes b, a. Code that removes
    // by index must not assume that the slot it named is the one that disappears.
    EXPECT_TRUE(set.RemoveAt(2));
    EXPECT_EQ(set.At(0), b);
    // Semantics match whatever their case, but as a whole: "TEX" does not find "texcoord".
    EXPECT_EQ(set.IndexOfSemantic("TEXCOORD"_name), 1u);
    EXPECT_EQ(set.IndexOfSemantic("TEX"_name), GIParameterSet::kNotFound);
    set.Clear();
    EXPECT_FALSE(set.RemoveAt(0));
    // Clearing gave back the set's references to the duplicated parameter, leaving just the one
    // held here.
    EXPECT_EQ(a->RefCount(), 1);
}

TEST(Descriptors, ClonesAreUnregisteredAndDropNullDependencies) {
    BGTextureDesc texture({.width = 7});
    texture.registeredName = "Name"_name;
    texture.external = true;
    texture.dependencies.Insert(0, "Shared"_name);
    // A null dependency can be stored, but cloning leaves it out, so two entries become one.
    texture.dependencies.Insert(1, nullptr);

    const GIAutoPtrT<BGResourceDesc> clone = texture.Clone();
    // The clone starts with its own count and is not tied to the original's owners.
    EXPECT_EQ(clone->RefCount(), 1);
    EXPECT_EQ(clone->registeredName, nullptr);
    EXPECT_TRUE(clone->external);
    EXPECT_EQ(clone->dependencies.Size(), 1u);
    // A cast to a reference throws if the clone has lost its derived type, so slicing fails the
    // test here.
    EXPECT_EQ(dynamic_cast<BGTextureDesc&>(*clone).width, 7u);

    BGPipelineStateDesc pipeline;
    pipeline.name = "Pipeline"_name;
    pipeline.AddSubresource(BGSubresourceType::Effect, "First"_name);
    pipeline.SetSubresource(BGSubresourceType::Effect, "Second"_name);
    const GIAutoPtrT<BGResourceDesc> pipelineClone = pipeline.Clone();
    // SetSubresource does not replace the dependency that AddSubresource recorded: the clone still
    // depends on "First", although "Second" was set later.
    EXPECT_EQ(pipelineClone->dependencies.Find(2), "First"_name);
    EXPECT_EQ(dynamic_cast<BGPipelineStateDesc&>(*pipelineClone).name, nullptr);
}

/// The codes that other parts of the driver leave at their defaults, by the numbers that cross the interface.
TEST(Descriptors, StartAtTheDefaultsThatCallersRelyOn) {
    // A const object without an initialiser compiles only if its members have defaults or a
    // constructor supplies them, so an uninitialised field cannot slip in here.
    const BGBlendStateFields blend;
    EXPECT_TRUE(blend.independentBlend);
    EXPECT_FALSE(blend.alphaToCoverage);
    // Blend factors and operations are different enums; casting them to one integer type lets a
    // single array compare them in order.
    for (const BGRenderTargetBlend& target : blend.targets) {
        EXPECT_THAT((std::array{uint32_t(target.source), uint32_t(target.destination), uint32_t(target.operation),
                                uint32_t(target.sourceAlpha), uint32_t(target.destinationAlpha),
                                uint32_t(target.alphaOperation)}),
                    testing::ElementsAre(5, 6, 1, 5, 6, 1));
        EXPECT_TRUE(target.blendEnable);
        EXPECT_EQ(target.writeMask, 0x0F);
    }

    const BGDepthStateFields depth;
    EXPECT_TRUE(depth.depthEnable && depth.depthWrite && !depth.stencilEnable);
    EXPECT_EQ(uint32_t(depth.depthFunction), 4u);
    EXPECT_EQ(depth.stencilReadMask, 0xFF);
    EXPECT_EQ(depth.stencilWriteMask, 0xFF);
    // Both faces must start alike, so code that enables stencil without touching the faces treats
    // front and back the same.
    for (const BGStencilFace& face : {depth.frontFace, depth.backFace}) {
        EXPECT_THAT(
            (std::array{uint32_t(face.fail), uint32_t(face.pass), uint32_t(face.depthFail), uint32_t(face.function)}),
            testing::ElementsAre(1, 1, 1, 8));
    }

    const BGRasterStateFields raster;
    EXPECT_EQ(uint32_t(raster.fillMode), 3u);
    EXPECT_EQ(uint32_t(raster.cullMode), 1u);
    EXPECT_TRUE(raster.frontCounterClockwise && raster.depthClipEnable && !raster.scissorEnable);

    const BGSamplerStateFields sampler;
    EXPECT_THAT((std::array{uint32_t(sampler.addressU), uint32_t(sampler.addressV), uint32_t(sampler.addressW)}),
                testing::ElementsAre(2, 2, 2));
    EXPECT_EQ(uint32_t(sampler.comparison), 8u);
    EXPECT_EQ(sampler.maxAnisotropy, 1u);

    const BGZBufferDesc zBuffer;
    EXPECT_EQ(uint32_t(zBuffer.format), 1u);
    EXPECT_EQ(zBuffer.GetResourceType(), BGResourceType::ZBuffer);
    EXPECT_EQ(BGTargetDesc().GetResourceType(), BGResourceType::Target);
    EXPECT_THAT((std::array{zBuffer.arraySize, zBuffer.sampleCount, zBuffer.refreshRate, uint32_t(zBuffer.swapEffect),
                            zBuffer.bufferCount}),
                testing::ElementsAre(1, 1, 60, 1, 1));
    EXPECT_EQ(uint32_t(BGTargetDesc().format), 46u);

    const BGTextureDesc texture;
    EXPECT_THAT((std::array{uint32_t(texture.kind), uint32_t(texture.format), texture.arraySize, texture.mipLevels,
                            texture.sampleCount}),
                testing::ElementsAre(3, 46, 1, 1, 1));
    const BGVertexElement element;
    EXPECT_EQ(uint32_t(element.format), 66u);
    EXPECT_EQ(element.inputSlot + element.byteOffset + element.instanceStepRate, 0u);
    EXPECT_EQ(BGLinkedEffectDesc().GetLinkKind(), BGLinkKind::VertexAndPixel);
    EXPECT_EQ(BGLinkedEffectDesc().GetResourceType(), BGResourceType::Effect);
    EXPECT_EQ(BGGeneralEffectDesc().GetLinkKind(), BGLinkKind::None);
}

TEST(Resources, SmallOnesStartEmptyAndEveryKindKeepsItsTypeNumber) {
    const auto device = MakeRef<FakeDevice>();
    GIAutoPtrT<BGPrimInfo> primInfo;
    GIAutoPtrT<BGVaringStates> varying;
    GIAutoPtrT<BGComputeShaderInfo> compute;
    // A null descriptor is refused for all three kinds instead of giving a default resource.
    EXPECT_FALSE(device->CreatePrimInfo(nullptr, primInfo));
    EXPECT_FALSE(device->CreateVaringStates(nullptr, varying));
    EXPECT_FALSE(device->CreateComputeShaderInfo(nullptr, compute));
    // These stop the test on failure, since the checks below dereference the results.
    ASSERT_TRUE(device->CreatePrimInfo(MakeRef<BGPrimInfoDesc>(), primInfo));
    ASSERT_TRUE(device->CreateVaringStates(MakeRef<BGVaringStatesDesc>(), varying));
    ASSERT_TRUE(device->CreateComputeShaderInfo(MakeRef<BGComputeShaderInfoDesc>(), compute));

    EXPECT_EQ(uint32_t(primInfo->topology), 4u);
    EXPECT_EQ(primInfo->vertexCount + primInfo->indexCount + primInfo->instanceCount + primInfo->startVertex +
                  primInfo->startIndex + primInfo->startInstance,
              0u);
    // The minimum lies above the maximum, so no point is inside. An unset rectangle can thus be
    // told from a zero-sized one at the origin.
    for (const Rect4f& empty : {varying->viewport, varying->scissorRect})
        EXPECT_EQ(empty, (Rect4f{2e30f, 2e30f, -2e30f, -2e30f}));
    EXPECT_EQ(varying->blendFactor, (BGColor{0, 0, 0, 0}));
    EXPECT_EQ(varying->sampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(varying->stencilReference, 0u);
    EXPECT_THAT(compute->groupCounts, testing::ElementsAre(0, 0, 0));

    // Several are built straight from the device with no descriptor, so the type number must come
    // from the class and not from a descriptor.
    const std::pair<GIAutoPtrT<BGDeviceResource>, uint32_t> kinds[] = {
        {primInfo.Get(), 11},
        {compute.Get(), 12},
        {varying.Get(), 13},
        {MakeRef<BGTarget>(device), 8},
        {MakeRef<BGZBuffer>(device), 9},
        {MakeRef<BGTexture>(device), 15},
        {MakeRef<BGVertexShader>(device), 17},
        {MakeRef<BGPixelShader>(device), 18},
        {MakeRef<BGComputeShader>(device), 19},
    };
    for (const auto& [resource, type] : kinds)
        EXPECT_EQ(uint32_t(resource->GetResourceType()), type);
    // Held through the common shader type, the number must still be that of the vertex stage.
    const GIAutoPtrT<BGShader> shader = MakeRef<BGVertexShader>(device);
    EXPECT_EQ(uint32_t(shader->GetResourceType()), 17u) << "seen as any shader";
}

TEST(Resources, KeepTheirDeviceAliveAndTellItOfTheirEnd) {
    const auto device = MakeRef<FakeDevice>();
    // Two parameters share the name "x"; the first wins, so one Float2 remains and the Bool is
    // dropped.
    const BGConstBufferDesc desc({{{"x"_name, GIType::kFloat2}, {"x"_name, GIType::kBool}}});
    GIAutoPtrT<BGConstantBuffer> buffer;
    EXPECT_FALSE(device->CreateConstantBuffer(nullptr, buffer));
    ASSERT_TRUE(device->CreateConstantBuffer(&desc, buffer));

    EXPECT_EQ(device->RefCount(), 2);
    // The buffer holds a descriptor of its own, so it does not point at this local one.
    EXPECT_NE(buffer->Descriptor(), &desc);
    EXPECT_EQ(buffer->Parameters().Count(), 1u);
    EXPECT_EQ(buffer->FindParameter("x"_name)->Type(), GIType::kFloat2);
    EXPECT_EQ(buffer->FindParameter("y"_name), nullptr);
    buffer = nullptr;
    // The device must be told before the resource gives up its reference, or the call could reach
    // a deleted device. The count then returns to 1.
    EXPECT_EQ(device->destroyed, 1);
    EXPECT_EQ(device->RefCount(), 1);
}

TEST(PixelFormats, MapToDxgiAndBackToTheLowestNumber) {
    // 0 and 73 lie just outside the range walked below, so both ends are covered.
    for (const uint32_t unmapped : {0, 10, 13, 54, 69, 70, 73})
        EXPECT_EQ(ToDXGIFormat(BGPixelFormat{unmapped}), DXGI_FORMAT_UNKNOWN);
    // Some pairs share one native format, and the way back picks the lower number: 25 and 21 both
    // come back as 21.
    const std::map<uint32_t, uint32_t> aliases = {{2, 1}, {25, 21}, {31, 27}, {72, 1}};
    for (uint32_t number = 1; number <= 72; ++number) {
        const DXGI_FORMAT native = ToDXGIFormat(BGPixelFormat{number});
        // Numbers without a native format come back as 0, aliases as their lower partner and the
        // rest as themselves.
        const uint32_t expected = !native ? 0 : aliases.contains(number) ? aliases.at(number) : number;
        EXPECT_EQ(uint32_t(FromDXGIFormat(native)), expected);
    }
    EXPECT_EQ(BytesPerPixel(BGPixelFormat{63}), 12u);
    // 54 has no native format, yet its size is still known.
    EXPECT_EQ(BytesPerPixel(BGPixelFormat{54}), 4u);
    EXPECT_EQ(BytesPerPixel(BGPixelFormat::BC3Unorm), 0u);
}

TEST(GraphicsLevel, PacksSupportAndLimitsWithGuardBits) {
    // Supports only R32G32 float, and that as a 2D texture (0x20) and a render target (0x4000).
    struct Caps final : BGDeviceCaps {
        uint32_t GetAdapterIndex() const override { return 0; }
        uint32_t QueryFormatSupport(DXGI_FORMAT format) const override {
            return format == DXGI_FORMAT_R32G32_FLOAT ? 0x4020 : 0;
        }
        std::optional<uint32_t> QueryQualityLevels(DXGI_FORMAT, uint32_t) const override { return 1; }
    };
    const auto device = MakeRef<FakeDevice>();
    // The level is worked out from the capabilities, so they must be in place before it is asked
    // for.
    device->SetCaps(MakeRef<Caps>());

    const BGGraphicsLevel& level = *device->GetGraphicsLevel();
    EXPECT_EQ(level.featureBits, 1u | 1u << 5 | 1u << 8 | 1u << 25);
    // A one-bit field at bit 25 and 31 set bits from bit 28, each followed by a clear and a set
    // guard bit.
    EXPECT_EQ(level.packedLimits[0], 1ull << 25 | 1ull << 27 | 0x7FFFFFFFull << 28 | 1ull << 60);
    // Each field is followed by a clear and a set guard bit; the next field starts after them.
    const auto field = [](uint64_t value, uint32_t width, uint32_t start) { return (value | 2ull << width) << start; };
    // Each value must fit its width. 32 in six bits becomes 32 | 128 = 160 and takes eight bits
    // with its guards, so the next field starts at 8. Likewise four bits at 16 lead to 22, and
    // fifteen at 22 lead to 39.
    EXPECT_EQ(level.packedLimits[1],
              field(32, 6, 0) | field(32, 6, 8) | field(0, 4, 16) | field(16384, 15, 22) | field(16384, 15, 39));
    EXPECT_EQ(level.packedLimits[2], field(2048, 12, 0) | field(1, 1, 14) | field(16384, 15, 17) |
                                         field(16384, 15, 34) | field(1, 1, 51) | field(1, 1, 54));
    // Only the top seven bits are checked: five for the value 16, then the clear and the set guard
    // bit.
    EXPECT_EQ(level.packedLimits[3] >> 57, 16u | 1u << 6);
    EXPECT_EQ(level.packedLimits[4], 16384u | 1u << 16);
    EXPECT_TRUE(device->GetDeviceCaps()->IsFormatSupported(BGPixelFormat::R32Float, {}, 1, 1));
    EXPECT_FALSE(device->GetDeviceCaps()->IsFormatSupported(BGPixelFormat::R32Float, {}, 2, 1));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
