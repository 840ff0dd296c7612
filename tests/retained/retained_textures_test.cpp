// The lists of a frame, their size classes, and the capacity settings of the renderers.
#include <pal/settings.h>

#include "engine/fake_device.h"
#include "engine/streamed_resource.h"
#include "retained/rm_renderer.h"

namespace Brivant::Graphics::Testing {
namespace {

// Tests build their list textures here on a fake device, whose call log and creation count they
// check afterwards.
struct RetainedLists : ::testing::Test {
    GIAutoPtrT<BGTexture> ListTexture(uint32_t rows) {
        // A texel is one 4-byte entry, so a row holds 1024 entries in 4096 bytes and `rows` alone
        // sets the capacity: 16 rows hold 16384 entries.
        const BGTextureDesc desc({.format = BGPixelFormat::R32Uint,
                                  .width = 1024,
                                  .height = rows,
                                  .depth = 1,
                                  .rowPitch = 4096,
                                  .slicePitch = 4096 * rows,
                                  .usage = BGUsage::Dynamic});
        return MakeRef<BGTexture>(device, &desc);
    }

    GIAutoPtrT<FakeDevice> device = MakeRef<FakeDevice>();
};

TEST_F(RetainedLists, TakeTheSmallestSizeClassThatHoldsTheirEntries) {
    // Each class has a quarter of the rows of the one before it. With 32 rows, 100 entries get
    // class 2, which has 32 / 16 = 2 rows, since another quartering would leave less than one row.
    // Zero entries select class 0, the whole texture.
    const struct {
        uint32_t rows, entries, sizeClass, classRows;
    } cases[] = {
        {16, 3000, 1, 4},  // Three rows: a sixteenth would be one.
        {32, 100, 2, 2},  {64, 1, 3, 1}, {16, 0, 0, 16}, {2, 1500, 0, 2},
    };
    for (const auto& [rows, entries, sizeClass, classRows] : cases) {
        SCOPED_TRACE(std::format("{} rows, {} entries", rows, entries));
        BGRMTransientTexture list(ListTexture(rows));
        EXPECT_TRUE(list.SelectSizeClass(entries));
        EXPECT_EQ(list.SizeClass(), sizeClass);
        ASSERT_NE(list.Current(), nullptr);
        EXPECT_EQ(list.Current()->Desc()->height, classRows);
    }

    // The first call moves the list to class 2, one row of the 16, so the check after the failed
    // call shows that failure puts the class back to 0.
    BGRMTransientTexture list(ListTexture(16));
    EXPECT_TRUE(list.SelectSizeClass(100));
    EXPECT_FALSE(list.SelectSizeClass(16 * 1024 + 1)) << "more than the texture holds";
    EXPECT_EQ(list.SizeClass(), 0u);
}

TEST_F(RetainedLists, SendWhatWasWrittenToTheChosenClass) {
    BGRMTransientTexture list(ListTexture(16));
    // Unmap without a Map before it must report failure.
    EXPECT_FALSE(list.Unmap());
    ASSERT_TRUE(list.SelectSizeClass(3000));
    ASSERT_TRUE(list.Map());
    list.Append<uint32_t>(3000);
    // Clearing the log after the append leaves only what Unmap does, so the device's map happens
    // there. The size is 3000 entries of 4 bytes, 12000 in all.
    device->calls.clear();
    EXPECT_TRUE(list.Unmap());
    ASSERT_FALSE(device->calls.empty());
    EXPECT_EQ(device->calls.front(), "map 4 0 12000") << "the small class, discarded, with the bytes written";
}

TEST_F(RetainedLists, APersistentTextureGivesUpItsWritableCopyForGood) {
    const BGTextureDesc desc({.format = BGPixelFormat::R32Float, .width = 1024, .height = 1, .depth = 1});
    BGPersistTexture first(MakeRef<BGTexture>(device, &desc));
    GIAutoPtrT<BGTexture> copy = first.TakeWritableCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(first.Map()) << "read-only once full";

    // The count is read once the first texture has its copy, so a copy made for the second would
    // show.
    const int made = device->created;
    BGPersistTexture second(MakeRef<BGTexture>(device, &desc), copy);
    EXPECT_EQ(device->created, made) << "no copy of its own";
    EXPECT_TRUE(second.Map());
}

TEST(RetainedCapacity, IsReadAsADecimalNumberAndLimited) {
    const wchar_t* setting = L"BRIVVX_TEST_CAPACITY";
    auto& settings = Vornhelm::Brivant::PAL::Settings::envVars();
    // The absent case has to come before the loop, which sets the same name.
    EXPECT_EQ(HQ2D::ReadRMCapacity(setting, 32768), 32768u) << "absent";
    const struct {
        const wchar_t* text;
        uint32_t capacity;
    } cases[] = {
        {L"100000", 65536}, {L"-1", 65536},          {L"4096 lines", 4096},   {L"   20000", 20000},
        {L"lines", 32768},  {L"99999999999", 32768}, {L"-2147483649", 32768},
    };
    // A value of -1 ends at the upper limit, as 4294967295 would if read unsigned. Text without a
    // leading number, or a number beyond 32 signed bits, gives the default instead.
    for (const auto& [text, capacity] : cases) {
        settings.setString(setting, text);
        EXPECT_EQ(HQ2D::ReadRMCapacity(setting, 32768), capacity) << std::wstring(text).size();
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
