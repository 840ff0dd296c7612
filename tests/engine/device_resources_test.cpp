// What every back end must make, copy and refuse.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "device_fixture.h"
#include "engine/device_caps.h"

namespace Brivant::Graphics::Testing {
namespace {

using DeviceResources = DeviceTest;
// Each test below runs three times: on Direct3D 11, on Direct3D 12 and on Direct3D 12 with the
// draw thread on. Whatever it expects must hold for all three.
INSTANTIATE_ON_EVERY_API_AND_THREAD(DeviceResources);

// COM gives no direct way to read a count, but Release returns what is left. A count of 3 goes to
// 4 and back to 3, which is returned, so the object ends as it began.
ULONG ReferencesOn(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// Asks for one impossible thing after another on a device of its own. Each request must answer
// false, and at the end the reference counts must be where they started, which shows that no
// half-made object was kept.
TEST_P(DeviceResources, ARefusedCreationAnswersFalseAndLeavesNothingBehind) {
    const ComPtr<IUnknown> native = CreateNativeDevice(GetParam());
    const auto wrapped = SelectDevice(native.Get(), GetParam().kind);
    ASSERT_TRUE(wrapped);
    BGDeviceInterface& device = *wrapped;
    // Taken after the wrapping, so the wrapper's own references are part of the baseline and only
    // what the refused calls leave behind can change the number.
    const ULONG nativeReferences = ReferencesOn(native.Get());  // Every native object holds one on its device.

    GIAutoPtrT<BGVertexFormat> format;
    GIAutoPtrT<BGBlendState> blend;
    GIAutoPtrT<BGRasterState> raster;
    GIAutoPtrT<BGDepthState> depth;
    GIAutoPtrT<BGSamplerState> sampler;
    GIAutoPtrT<BGTarget> target;
    GIAutoPtrT<BGZBuffer> zBuffer;
    GIAutoPtrT<BGVertexBuffer> vertices;
    GIAutoPtrT<BGIndexBuffer> indices;
    GIAutoPtrT<BGRWBuffer> rwBuffer;
    GIAutoPtrT<BGTexBuffer> texBuffer;
    GIAutoPtrT<BGTexture> texture;
    GIAutoPtrT<BGPixelShader> shader;
    GIAutoPtrT<BGEffect> effect;

    // First, no descriptor at all. The out pointers stay in scope until the counts are checked, so
    // an object wrongly handed out would still be alive then and be counted.
    EXPECT_FALSE(device.CreateVertexFormat(nullptr, format));
    EXPECT_FALSE(device.CreateBlendState(nullptr, blend));
    EXPECT_FALSE(device.CreateRasterState(nullptr, raster));
    EXPECT_FALSE(device.CreateDepthState(nullptr, depth));
    EXPECT_FALSE(device.CreateSamplerState(nullptr, sampler));
    EXPECT_FALSE(device.CreateTarget(nullptr, target));
    EXPECT_FALSE(device.CreateZBuffer(nullptr, zBuffer));
    EXPECT_FALSE(device.ResizeSwapChain(nullptr, nullptr));
    EXPECT_FALSE(device.CreateVertexBuffer(nullptr, vertices));
    EXPECT_FALSE(device.CreateIndexBuffer(nullptr, indices));
    EXPECT_FALSE(device.CreateRWBuffer(nullptr, rwBuffer));
    EXPECT_FALSE(device.CreateTexBuffer(nullptr, texBuffer));
    EXPECT_FALSE(device.CreateTexture(nullptr, texture));
    // The source is valid here; only the descriptor, which names the entry point, is absent.
    EXPECT_FALSE(device.CreatePixelShaderFromSource(kBoxProgram, nullptr, shader));
    EXPECT_FALSE(device.CreateShaderEffect(nullptr, nullptr, nullptr, effect));

    // One byte less than the 16 that the buffers ask for. Accepting it would mean reading past the
    // end of the caller's data.
    const std::array<std::byte, 15> shortData = {};
    const BGBufferFields sixteenBytes{.byteWidth = 16, .stride = 4, .format = BGPixelFormat::R32Uint};
    BGBufferFields structured = sixteenBytes;
    structured.flags = BGResourceFlag::Structured;
    EXPECT_FALSE(device.CreateVertexBuffer(MakeRef<BGVertexBufferDesc>(sixteenBytes), vertices, nullptr, shortData));
    EXPECT_FALSE(device.CreateIndexBuffer(MakeRef<BGIndexBufferDesc>(sixteenBytes), indices, nullptr, shortData));
    EXPECT_FALSE(device.CreateTexBuffer(MakeRef<BGTexBufferDesc>(sixteenBytes), texBuffer, nullptr, shortData));
    EXPECT_FALSE(device.CreateRWBuffer(MakeRef<BGRWBufferDesc>(structured), rwBuffer, shortData));

    // Structured buffers and raw views are asked for without giving a stride. No initial data is
    // passed, so its length cannot be what causes the refusal.
    for (const BGBufferFields& strideless : {BGBufferFields{.byteWidth = 16, .flags = BGResourceFlag::Structured},
                                             BGBufferFields{.byteWidth = 16, .flags = BGResourceFlag::RawViews}}) {
        EXPECT_FALSE(device.CreateRWBuffer(MakeRef<BGRWBufferDesc>(strideless), rwBuffer));
        EXPECT_FALSE(device.CreateTexBuffer(MakeRef<BGTexBufferDesc>(strideless), texBuffer));
    }

    // In turn: no width, a kind given as the bare number 7, no slices, and a cube, whose six faces
    // would need six pointers where one is given.
    const void* const onePointer[] = {shortData.data()};
    for (const BGTextureFields& fields : {
             BGTextureFields{.width = 0, .height = 1},
             BGTextureFields{.kind = BGTextureKind{7}, .width = 1, .height = 1},
             BGTextureFields{.width = 1, .height = 1, .arraySize = 0, .rowPitch = 4},
             BGTextureFields{.kind = BGTextureKind::Cube, .width = 1, .height = 1, .rowPitch = 4},
         })
        EXPECT_FALSE(device.CreateTexture(MakeRef<BGTextureDesc>(fields), texture, nullptr, nullptr, onePointer));
    // Neither descriptor has been given a width or height.
    EXPECT_FALSE(device.CreateTarget(MakeRef<BGTargetDesc>(), target));
    EXPECT_FALSE(device.CreateZBuffer(MakeRef<BGZBufferDesc>(), zBuffer));

    // One descriptor serves three failures: text that does not compile, empty bytecode and a file
    // that does not exist.
    BGPixelShaderDesc shaderDesc;
    shaderDesc.entryPoint = "PixelMain"_name;
    shaderDesc.source = "no such file.hlsl"_name;
    EXPECT_FALSE(device.CreatePixelShaderFromSource("neither code nor HLSL", &shaderDesc, shader));
    EXPECT_FALSE(device.CreatePixelShaderFromMemory({}, &shaderDesc, shader));
    EXPECT_FALSE(device.CreatePixelShaderFromFile(&shaderDesc, shader));

    GIAutoPtrT<GITexture> shared;
    EXPECT_FALSE(device.OpenSharedTexture(nullptr, nullptr, false, shared));

    // The one reference is the test's own `wrapped`. The native count then shows objects that were
    // made beneath the layer and not released.
    EXPECT_EQ(device.RefCount(), 1) << "every resource holds a reference on the device";
    EXPECT_EQ(ReferencesOn(native.Get()), nativeReferences);
}

// Follows a wrapped device through its whole life: wrap, build a scene, draw, read back, let go.
// Afterwards the native device must have exactly the references it had before it was wrapped.
TEST_P(DeviceResources, AWrappedDeviceIsLetGoWithTheLastResource) {
    const ComPtr<IUnknown> native = CreateNativeDevice(GetParam());
    const ULONG nativeReferences = ReferencesOn(native.Get());
    {
        // The scene takes the sole handle on the wrapper, so the end of this block releases the
        // scene's resources and the device together.
        Scene scene(SelectDevice(native.Get(), GetParam().kind));
        scene.DrawBox(Scene::kWhole, kRed);
        EXPECT_EQ(scene.Read().At(0, 0), kRed);
        // Proves that the count does rise while the wrapper lives. Without this the equality below
        // could hold for a wrapper that took no references at all.
        EXPECT_GT(ReferencesOn(native.Get()), nativeReferences);
    }
    EXPECT_EQ(ReferencesOn(native.Get()), nativeReferences);
}

TEST_P(DeviceResources, InitialDataFillsEachSliceLevelByLevel) {
    // Sub-resources are numbered level + slice * levels, so with two levels 0 and 1 belong to the
    // first slice, 2 and 3 to the second. Each has contents of its own, and data that went to the
    // wrong slice or level would be noticed.
    const uint32_t texels[4][4] = {
        {kGreen, kWhite, kWhite, kGreen}, {0xFF010101}, {kWhite, kWhite, kGreen, kGreen}, {0xFF020202}};
    const void* const data[] = {texels[0], texels[1], texels[2], texels[3]};
    // Both pitches describe level 0: 2 texels of 4 bytes make a row of 8, and 2 rows a slice of
    // 16.
    const BGTextureDesc desc({.kind = BGTextureKind::Texture2DArray,
                              .width = 2,
                              .height = 2,
                              .depth = 1,
                              .arraySize = 2,
                              .mipLevels = 2,
                              .rowPitch = 8,
                              .slicePitch = 16});
    GIAutoPtrT<BGTexture> texture;
    ASSERT_TRUE(m_device->CreateTexture(&desc, texture, nullptr, nullptr, data));
    for (uint32_t subresource = 0; subresource < 4; ++subresource) {
        // Even numbers are the 2 x 2 first levels, odd ones the 1 x 1 second levels. A single
        // texel has only one row, so the pitch of 8 does not matter there.
        const uint32_t size = subresource % 2 == 0 ? 2 : 1;
        EXPECT_EQ(ReadPixels(texture, size, size, subresource), Picture::FromRgba(texels[subresource], size, size, 8))
            << "sub-resource " << subresource;
    }
}

// Checks copies that fit, copies between kinds that do not match, and copies that reach outside.
// The pixels are compared as well as the answers, since an answer alone would not show a stray
// write.
TEST_P(DeviceResources, CopiesTakeOnlyTheirOwnKindsAndStayInside) {
    Scene scene(m_device);
    // Only the pixels (0, 0) and (1, 0) become red; the rest of the target stays blue.
    scene.DrawBox({0, 0, 2, 1}, kRed);
    auto* target = scene.table.Get<BGTarget>("Target"_name);
    GIAutoPtrT<BGTarget> other;
    ASSERT_TRUE(m_device->CreateTarget(target->Desc(), other));
    m_device->ClearTarget(other, ToColor(kBlue));
    // The box is 2 x 2 and starts at (1, 0), so red lies only in its top left corner. Put at (5,
    // 6) it colours that one pixel and just fits, as 6 + 2 is the target's height of 8.
    EXPECT_TRUE(m_device->CopyTexture(other, 0, target, 0, {1, 0, 0}, {3, 2, 1}, {5, 6, 0}));
    // A copy within one sub-resource is accepted but has no effect. Had it been carried out, the
    // red pixel would also appear at (0, 0).
    EXPECT_TRUE(m_device->CopyTexture(other, 0, other, 0, {5, 6, 0}, {6, 7, 1}, {0, 0, 0})) << "and copies nothing";
    EXPECT_EQ(ReadPixels(other, 8, 8), BluePictureWith({{{5, 6, 6, 7}, kRed}}));

    const BGVertexBufferDesc desc({.byteWidth = 16, .stride = 4});
    GIAutoPtrT<BGVertexBuffer> from, to;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&desc, from) && m_device->CreateVertexBuffer(&desc, to));
    // 8 + 8 is exactly the 16 bytes of the buffer, and one byte more is refused. In the third call
    // 0xFFFFFFFC + 8 wraps round to 4 in 32 bits, so a check that adds without care would let it
    // through.
    EXPECT_TRUE(m_device->CopyResource(to, 0, from, 0, 8, 0, 8));
    EXPECT_FALSE(m_device->CopyResource(to, 0, from, 0, 8, 0, 9));
    EXPECT_FALSE(m_device->CopyResource(to, 0, from, 0, 0xFFFFFFFC, 0, 8));
    // A buffer copy must not take a target nor a texture copy a buffer, and a target cannot be
    // mapped.
    EXPECT_FALSE(m_device->CopyResource(to, 0, target, 0, 0, 0, 4));
    EXPECT_FALSE(m_device->CopyTexture(target, 0, from, 0));
    EXPECT_FALSE(m_device->MapResource(target, 0, BGMapKind::Read));

    // A box that reaches past the source, or past the destination where it is put, copies nothing at all, as the
    // runtime of Direct3D 11 has it: no texel outside either is read or written.
    const struct {
        // In turn: source edge 12 in a target of 8; 6 + 4 = 10 at the destination; 0xFFFFFFFE + 4,
        // which wraps to 2 in 32 bits; and a depth of 2 where the target has 1.
        BGTexelPosition sourceMin, sourceMax, position;
    } kBeyond[] = {{{6, 6, 0}, {12, 12, 1}, {0, 0, 0}},
                   {{0, 0, 0}, {4, 4, 1}, {6, 6, 0}},
                   {{0, 0, 0}, {4, 4, 1}, {0xFFFFFFFE, 2, 0}},
                   {{0, 0, 0}, {2, 2, 2}, {0, 0, 0}}};
    // The target is cleared each round, so one case cannot hide behind another. The second and
    // fourth boxes contain the red pixels, so a copy cut down to the part that fits would show.
    // The answer is left unchecked here; only the pixels count.
    for (const auto& [sourceMin, sourceMax, position] : kBeyond) {
        m_device->ClearTarget(other, ToColor(kBlue));
        m_device->CopyTexture(other, 0, target, 0, sourceMin, sourceMax, position);
        EXPECT_EQ(ReadPixels(other, 8, 8), BluePictureWith({})) << sourceMax.x << " at " << position.x;
    }
    // A sampler is state without contents, so there is nothing to map.
    EXPECT_FALSE(m_device->MapResource(scene.table.Get<BGSamplerState>("Sampler"_name), 0, BGMapKind::Read));
}

// A whole copy between two buffers of different sizes, or two targets or textures that differ in extent, answers
// false and copies nothing; between two of one extent it copies everything. Direct3D 12 copied the overlap of
// textures and Direct3D 11 nothing, and both answered true; Direct3D 11 answered true for buffers too.
TEST_P(DeviceResources, AWholeCopyBetweenResourcesOfDifferentExtentsIsRefused) {
    const uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Holds the words 1, 2, 3 and so on, as many as fit; none is zero, so any that reach a zeroed
    // buffer can be seen. At most 32 bytes can be asked for, the size of `words`.
    const auto filledBuffer = [&](uint32_t byteWidth) {
        const BGVertexBufferDesc desc({.byteWidth = byteWidth, .stride = 4});
        GIAutoPtrT<BGVertexBuffer> buffer;
        EXPECT_TRUE(m_device->CreateVertexBuffer(&desc, buffer, nullptr, AsBytes(words, byteWidth)));
        return buffer;
    };
    // Copies 16 bytes, so the buffer must have at least that many. When the map fails the result
    // is empty and the comparison with four elements fails, with no null pointer read.
    const auto firstWords = [&](BGVertexBuffer* buffer) {
        const BGVertexBufferDesc desc({.byteWidth = 16, .usage = BGUsage::Readback, .cpuAccess = BGCpuAccess::Read});
        GIAutoPtrT<BGVertexBuffer> readback;
        EXPECT_TRUE(m_device->CreateVertexBuffer(&desc, readback));
        EXPECT_TRUE(m_device->CopyResource(readback, 0, buffer, 0, 0, 0, 16));
        m_device->Finish();
        const auto* mapped =
            reinterpret_cast<const uint32_t*>(m_device->MapResource(readback, 0, BGMapKind::Read).data);
        std::vector<uint32_t> seen;
        if (mapped)
            seen.assign(mapped, mapped + 4);
        m_device->UnmapResource(readback, 0);
        return seen;
    };
    const uint32_t zeros[4] = {};
    const BGVertexBufferDesc bufferDesc({.byteWidth = 16, .stride = 4});
    GIAutoPtrT<BGVertexBuffer> buffer;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&bufferDesc, buffer, nullptr, AsBytes(zeros, 16)));
    // One source is larger and one smaller than the 16 bytes of the destination. The size passed
    // is 16 and then 12, which lies inside both buffers, so only the difference in extent is left
    // as a reason to refuse.
    for (const uint32_t byteWidth : {32u, 12u}) {
        EXPECT_FALSE(m_device->CopyResource(buffer, kWholeResource, filledBuffer(byteWidth), kWholeResource, 0, 0,
                                            std::min(byteWidth, 16u)))
            << byteWidth << " bytes";
        EXPECT_THAT(firstWords(buffer), ::testing::ElementsAre(0, 0, 0, 0)) << byteWidth << " bytes";
    }
    EXPECT_TRUE(m_device->CopyResource(buffer, kWholeResource, filledBuffer(16), kWholeResource, 0, 0, 16));
    EXPECT_THAT(firstWords(buffer), ::testing::ElementsAre(1, 2, 3, 4));

    const auto filledTarget = [&](uint32_t width, uint32_t height, uint32_t colour) {
        const BGTargetDesc desc({.width = width, .height = height});
        GIAutoPtrT<BGTarget> target;
        EXPECT_TRUE(m_device->CreateTarget(&desc, target));
        m_device->ClearTarget(target, ToColor(colour));
        return target;
    };
    const GIAutoPtrT<BGTarget> destination = filledTarget(8, 8, kBlue);
    // The first two differ in one dimension only, the third is larger in both. The destination is
    // not made blue again between rounds, as a refused copy must leave it alone.
    for (const auto& [width, height] : {std::pair{8u, 4u}, {4u, 8u}, {16u, 16u}}) {
        EXPECT_FALSE(
            m_device->CopyTexture(destination, kWholeResource, filledTarget(width, height, kRed), kWholeResource))
            << width << " x " << height;
        EXPECT_EQ(ReadPixels(destination, 8, 8), BluePictureWith({})) << width << " x " << height;
    }
    EXPECT_TRUE(m_device->CopyTexture(destination, kWholeResource, filledTarget(8, 8, kRed), kWholeResource));
    EXPECT_EQ(ReadPixels(destination, 8, 8), BluePictureWith({{{0, 0, 8, 8}, kRed}}));

    // Textures of one width and height, whose levels or slices differ in number.
    const uint32_t green[5] = {kGreen, kGreen, kGreen, kGreen, kGreen};
    // Each slice and level is filled from the same green array: a first level reads four texels of
    // it, a second level one.
    const auto greenTexture = [&](uint32_t arraySize, uint32_t mipLevels) {
        const std::vector<const void*> data(size_t{arraySize} * mipLevels, green);
        const BGTextureDesc desc({.kind = arraySize > 1 ? BGTextureKind::Texture2DArray : BGTextureKind::Texture2D,
                                  .width = 2,
                                  .height = 2,
                                  .depth = 1,
                                  .arraySize = arraySize,
                                  .mipLevels = mipLevels,
                                  .rowPitch = 8,
                                  .slicePitch = 16});
        GIAutoPtrT<BGTexture> texture;
        EXPECT_TRUE(m_device->CreateTexture(&desc, texture, nullptr, nullptr, data));
        return texture;
    };
    const uint32_t white[4] = {kWhite, kWhite, kWhite, kWhite};
    const void* const whiteData[] = {white};
    const BGTextureDesc plainDesc({.width = 2, .height = 2, .depth = 1, .rowPitch = 8, .slicePitch = 16});
    GIAutoPtrT<BGTexture> plain;
    ASSERT_TRUE(m_device->CreateTexture(&plainDesc, plain, nullptr, nullptr, whiteData));
    const Picture whitePicture = Picture::FromRgba(white, 2, 2, 8);
    // Level 0 is 2 x 2 in all of these, just as in `plain`. Only the extra level or the extra
    // slice sets them apart, and copying the first sub-resource alone would turn `plain` green.
    for (const auto& [arraySize, mipLevels] : {std::pair{1u, 2u}, {2u, 1u}}) {
        EXPECT_FALSE(m_device->CopyTexture(plain, kWholeResource, greenTexture(arraySize, mipLevels), kWholeResource))
            << arraySize << " slices of " << mipLevels << " levels";
        EXPECT_EQ(ReadPixels(plain, 2, 2), whitePicture) << arraySize << " slices of " << mipLevels << " levels";
    }
    EXPECT_TRUE(m_device->CopyTexture(plain, kWholeResource, greenTexture(1, 1), kWholeResource));
    EXPECT_EQ(ReadPixels(plain, 2, 2), Picture::FromRgba(green, 2, 2, 8));
}

// The size comes to 1703936 words, or 6815744 bytes, which is 6.5 MiB. It goes in along two ways,
// as initial data and through a map, and each must give back every word.
TEST_P(DeviceResources, BuffersLargerThanAnUploadPageKeepWhatTheyAreGiven) {
    // Six times the 1 MiB words of a 4 MiB page of upload memory, and a half: more than a page of their own.
    constexpr uint32_t kWords = 6 * 262144 + 131072;
    // Multiplying by an odd number modulo 2^32 gives each index a different word, so a block that
    // lands in the wrong place is noticed. With seed 1 the first words are 1, 2654435762 and
    // 1013904227, the last having wrapped. The two seeds differ at each index, so one buffer's
    // contents cannot pass for the other's.
    const auto contents = [](uint32_t seed) {
        std::vector<uint32_t> words(kWords);
        for (uint32_t index = 0; index < kWords; ++index)
            words[index] = index * 2654435761u + seed;
        return words;
    };
    // Returns an empty vector when a step fails, which equals neither set of words, so the failure
    // appears in the caller's comparison.
    const auto read = [&](BGVertexBuffer* buffer) {
        const BGVertexBufferDesc desc(
            {.byteWidth = 4 * kWords, .usage = BGUsage::Readback, .cpuAccess = BGCpuAccess::Read});
        GIAutoPtrT<BGVertexBuffer> staging;
        if (!m_device->CreateVertexBuffer(&desc, staging) ||
            !m_device->CopyResource(staging, kWholeResource, buffer, kWholeResource, 0, 0, 4 * kWords))
            return std::vector<uint32_t>{};
        m_device->Finish();
        const auto* words = reinterpret_cast<const uint32_t*>(m_device->MapResource(staging, 0, BGMapKind::Read).data);
        if (!words)
            return std::vector<uint32_t>{};
        std::vector<uint32_t> result(words, words + kWords);
        m_device->UnmapResource(staging, 0);
        return result;
    };

    const std::vector<uint32_t> given = contents(1);
    const BGVertexBufferDesc fixedDesc({.byteWidth = 4 * kWords, .stride = 16});
    GIAutoPtrT<BGVertexBuffer> fixed;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&fixedDesc, fixed, nullptr, AsBytes(given.data(), 4 * kWords)));
    // Comparing inside EXPECT_TRUE keeps the words themselves out of the message when this fails.
    EXPECT_TRUE(read(fixed) == given);

    const std::vector<uint32_t> written = contents(2);
    const BGVertexBufferDesc dynamicDesc(
        {.byteWidth = 4 * kWords, .stride = 16, .usage = BGUsage::Dynamic, .cpuAccess = BGCpuAccess::Write});
    GIAutoPtrT<BGVertexBuffer> dynamic;
    ASSERT_TRUE(m_device->CreateVertexBuffer(&dynamicDesc, dynamic));
    // Discarding leaves the earlier contents undefined, so the whole buffer is written. The
    // unmapping has to come before the read, which copies from the buffer on the device.
    const BGMappedResource mapped = m_device->MapResource(dynamic, 0, BGMapKind::WriteDiscard);
    ASSERT_TRUE(mapped);
    std::memcpy(mapped.data, written.data(), 4 * kWords);
    m_device->UnmapResource(dynamic, 0);
    EXPECT_TRUE(read(dynamic) == written);
}

// The shader compiles only when both its include and its macro are found. The steps change one
// thing at a time on a single descriptor, so their order matters.
TEST_P(DeviceResources, AShaderFileIsCompiledWithItsMacrosAndItsNeighbours) {
    // The process id keeps test runs that go on side by side out of each other's folder. Within
    // one process the tests follow one another, and each removes the folder at its end.
    const auto folder = std::filesystem::temp_directory_path() / ("shaders" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything compiles it.
    std::ofstream(folder / "level.hlsli") << "static const float kLevel = LEVEL;";
    const std::string text = "#include \"level.hlsli\"\nfloat4 Main() : SV_Target { return kLevel; }";
    std::ofstream(folder / "grey.hlsl") << text;

    BGPixelShaderDesc desc;
    desc.programName = "grey"_name;
    desc.entryPoint = "Main"_name;
    desc.macros = {{L"", L"nameless"}, {L"LEVEL", L"0.5"}};
    GIAutoPtrT<BGPixelShader> shader;
    EXPECT_FALSE(m_device->CreatePixelShaderFromSource(text, &desc, shader)) << "no file, so no includes";
    // The text is the same as before; the directory alone makes the include resolvable.
    desc.sourceDirectory = InternWString(folder.wstring());
    EXPECT_TRUE(m_device->CreatePixelShaderFromSource(text, &desc, shader));
    EXPECT_TRUE(m_device->CreatePixelShaderFromFile(&desc, shader)) << "the folder's file of the program's name";
    // No file bears this name, which shows that the success above came from the name.
    desc.programName = "missing"_name;
    EXPECT_FALSE(m_device->CreatePixelShaderFromFile(&desc, shader));
    // An explicit path is enough even though the program's name still leads nowhere.
    desc.source = InternWString((folder / "grey.hlsl").wstring());
    EXPECT_TRUE(m_device->CreatePixelShaderFromFile(&desc, shader));
    // Without the macro, LEVEL is an unknown identifier in the include. The same file compiled a
    // moment ago, so this also shows that the earlier result is not handed out again for other
    // macros.
    desc.macros.clear();
    EXPECT_FALSE(m_device->CreatePixelShaderFromFile(&desc, shader));
    std::filesystem::remove_all(folder);
}

// The expected name depends on the kind alone, so both Direct3D 12 variants answer "Dx12", with or
// without the draw thread.
TEST_P(DeviceResources, TheDeviceKnowsItsApiAdapterAndFormats) {
    EXPECT_EQ(ToUtf8(m_device->GetApiName()->Text()), GetParam().kind == DeviceApiKind::D3D12 ? "Dx12" : "Dx11");
    const BGDeviceCaps& caps = *m_device->GetDeviceCaps();
    EXPECT_NE(caps.GetAdapterIndex(), BGDeviceCaps::kNoAdapter);
    // R32Float is a colour format that can be sampled as a texture. Direct3D has D32Float for
    // depth, so the same query for a depth buffer must be denied.
    EXPECT_TRUE(caps.IsFormatSupported(BGPixelFormat::R32Float, BGFormatUsage::Texture2D, 1, 1));
    EXPECT_FALSE(caps.IsFormatSupported(BGPixelFormat::R32Float, BGFormatUsage::DepthStencil, 1, 1));
    EXPECT_FALSE(caps.IsFormatSupported(BGPixelFormat::R32Float, {}, 1, 31));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
