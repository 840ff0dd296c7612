/*
 * Checks the shared objects that renditions are built from, and the tables, matrices and palettes
 * beside them. Handles share their contents until one of them is changed, so the tests copy a
 * handle, change one side and look at the other, using reference counts, addresses and serials to
 * tell sharing from cloning. Others check that constructors refuse arguments that do not fit and
 * that cached data is deleted on time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zarvo/matrix.h>
#include <zarvo/options.h>
#include <zarvo/rendition.h>
#include <zarvo/shading.h>

#include <array>

namespace Brivant::Graphics::Testing {
namespace {

constexpr ZT_RGB32 kRed = ZT_RGB32::from_argb(0xFFFF0000);
constexpr ZT_RGB32 kGreen = ZT_RGB32::from_argb(0xFF00FF00);

TEST(HostRendition, ChangingACopyLeavesTheOriginalAlone) {
    ZT_Rendition original;
    original.set_color(kRed);
    original.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({6, -2}))}));
    {
        // The block ends the copy's life before the reference counts are read below; with the copy
        // still alive they could not all be 1.
        ZT_Rendition copy = original;
        copy.set_color(kGreen);
        copy.set_line_weight(5);
        copy.use_plain_form();
        EXPECT_EQ(copy.color(), kGreen);
        EXPECT_EQ(copy.line_type_set(), ZT_Line_Type_Set::None);
        EXPECT_EQ(copy->clip, original->clip) << "an untouched part stays shared";
    }
    EXPECT_EQ(original.color(), kRed);
    EXPECT_EQ(original.line_weight(), 1);
    // The pattern's length adds dash and gap by size: 6 + 2 = 8.
    EXPECT_EQ(original.line_type_set().pattern()->length, 8);
    EXPECT_EQ(original->reference_count(), 1);
    EXPECT_EQ(original->clip->reference_count(), 1);
}

TEST(HostRendition, ClipSerialChangesWithTheClipAndNothingElse) {
    ZT_Rendition rendition;
    const uint32_t first = rendition.clip_serial();
    EXPECT_NE(first, 0u);
    rendition.set_color(kRed);
    // Storing the rectangle already held must leave the serial alone, or anything keyed on the
    // serial would be redone for nothing.
    rendition.set_clip_rectangle(rendition.clip_rectangle());
    EXPECT_EQ(rendition.clip_serial(), first);

    const ZT_Clip_Part* part = rendition->clip.get();
    rendition.set_clip_rectangle({1, 2, 3, 4});
    const uint32_t second = rendition.clip_serial();
    EXPECT_GT(second, first);
    EXPECT_EQ(rendition->clip.get(), part) << "an unshared part is stamped, not cloned";

    // The copy now shares the clip part, so this time the change has to clone it, and only the
    // copy gets a new serial.
    ZT_Rendition copy = rendition;
    copy.set_complex_clip(ZT_Contour_Set({{{0, 0}, {9, 0}, {0, 9}}}));
    EXPECT_GT(copy.clip_serial(), second);
    EXPECT_EQ(rendition.clip_serial(), second);
}

TEST(HostRendition, OnlyNegativeOffsetsShiftTheClip) {
    ZT_Rendition rendition;
    rendition.set_complex_clip(ZT_Contour_Set({{{10, 10}, {20, 10}, {10, 20}}}));
    // No component is negative, so the stored region does not count as a complex clip.
    rendition.set_clip_offset({4, 0});
    EXPECT_FALSE(rendition.HasComplexClip());

    rendition.set_clip_offset({4, -3});
    EXPECT_TRUE(rendition.HasComplexClip());
    // Only y moves, 10 - 3 = 7; the positive 4 is ignored. The stored region itself stays as it
    // was set.
    EXPECT_EQ(rendition.shifted_complex_clip()->contours[0][0], (ZT_Point{10, 7}));
    EXPECT_EQ(rendition.complex_clip()->contours[0][0], (ZT_Point{10, 10}));
}

TEST(HostRendition, KnowsAPlainImageTexture) {
    ZT_Rendition rendition;
    EXPECT_FALSE(rendition.HasImageTexture());
    const ZT_Simple_Image_Texture texture(ZT_Shared_Image(2, 2, ZT_Raster_Format::RGB32));
    rendition.set_material(ZT_Basic_Textured_Material(texture));
    EXPECT_TRUE(rendition.HasImageTexture());
    // The material refers to this same texture object, so a change made through the handle shows
    // in the rendition without setting the material again.
    texture->offset = {1, 0};
    EXPECT_FALSE(rendition.HasImageTexture());
}

TEST(HostLineTypes, ASetCannotPointOutsideItsList) {
    const std::vector<ZT_Line_Type> three(3);
    EXPECT_NO_THROW(ZT_Line_Type_Set(three, 1, 1, 2, {1}));
    EXPECT_THROW(ZT_Line_Type_Set(three, 1, 2, 2), std::out_of_range);
    EXPECT_THROW(ZT_Line_Type_Set(three, 1, 0, 3, {1, 1}), std::out_of_range);
    EXPECT_THROW(ZT_Line_Type_Set(three, 1, 0, 3, {3}), std::out_of_range);
}

TEST(HostImage, CopiesOrBorrowsPaddedRows) {
    // Rows start 4 bytes apart and hold 2 pixels each. The last row needs no padding, so 4 + 2 = 6
    // bytes are enough.
    const std::array<uint8_t, 6> bytes{1, 2, 0, 0, 3, 4};
    const ZT_Shared_Image copied(2, 2, ZT_Raster_Format::Gray8, 4, bytes.data());
    const ZT_Shared_Image borrowed(2, 2, ZT_Raster_Format::Gray8, 4, bytes.data(), false);
    EXPECT_NE(copied->pixels(), bytes.data());
    EXPECT_EQ(copied->rows()[1][1], 4);
    EXPECT_EQ(borrowed->rows()[1], &bytes[4]);
    // A borrowed image points into the caller's bytes, here a const array, so it refuses to hand
    // out a writable row.
    EXPECT_THROW(borrowed->writable_row(0), std::out_of_range);
    // Two RGB32 pixels take 8 bytes, so a row of 7 cannot hold them.
    EXPECT_THROW(ZT_Shared_Image(2, 2, ZT_Raster_Format::RGB32, 7), std::invalid_argument);
}

TEST(HostImage, DeletesCachedDataWhenReplacedInvalidatedOrReleased) {
    // Counts its deletions through a reference, so the counter has to be declared before the image
    // and outlive it.
    struct Probe : ZT_Cached_Data {
        explicit Probe(int& counter) : deletions(counter) {}
        ~Probe() override { ++deletions; }
        int& deletions;
    };
    int deletions = 0;
    ZT_Shared_Image image(1, 1, ZT_Raster_Format::RGB32);

    image->set_cached_data(std::make_unique<Probe>(deletions));
    image->set_cached_data(std::make_unique<Probe>(deletions));
    EXPECT_EQ(deletions, 1);
    image->invalidate_cached_data();
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(image->cached_data(), nullptr);
    image->set_cached_data(std::make_unique<Probe>(deletions));
    image.ReleaseAndClear();
    EXPECT_EQ(deletions, 3);
}

int Twice(int value) {
    return 2 * value;
}

TEST(HostOptions, AddReplacesAnExistingName) {
    ZT_Option_Table table;
    const ZT_Option* command = table.add({"Command", &Twice});
    EXPECT_EQ(command->value().as_pointer<int(int)>()(21), 42);
    for (int i = 0; i < 100; ++i)
        table.add({std::to_string(i), i});

    // The entry keeps its address while 100 others are added and when its own value is replaced,
    // so callers may hold on to the pointer.
    EXPECT_EQ(table.add({"Command", nullptr}), command);
    EXPECT_EQ(command->value().as_pointer(), nullptr);
    EXPECT_EQ(table.size(), 101u);
    // Names are matched with regard to case.
    EXPECT_FALSE(table.set("command", true));

    ZT_Option_Table changes;
    changes.add({"7", 2.5f});
    changes.add({"Unknown", L"text"});
    // Setting from another table changes only the names already present: "7" takes the new value,
    // read as an int as 2, and "Unknown" is not added.
    table.set(changes);
    EXPECT_EQ(table.find("7")->value().as_int(), 2);
    EXPECT_EQ(table.find("Unknown"), nullptr);
}

TEST(HostMatrix, TransformsAndKeepsItsAdjointCurrent) {
    ZT_Matrix_Double matrix({{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    const ZT_Matrix_Double scale = matrix;
    // Points are row vectors, with the translation in the fourth row, and the new matrix applies
    // after the old one: (1, 1, 1) scales to (2, 3, 1), then moves to (7, 10, 1).
    matrix.multiply(ZT_Matrix_Double({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 7, 0, 1}}}));
    EXPECT_EQ(matrix.transform({1, 1, 1}), (ZT_Point_D{7, 10, 1}));
    EXPECT_EQ(scale.transform({1, 1, 1}), (ZT_Point_D{2, 3, 1}));

    // The determinant that scales the adjoint is divided out with w.
    EXPECT_EQ(ZT_Matrix_Double(matrix->validate_adjoint()).transform({7, 10, 1}), (ZT_Point_D{1, 1, 1}));
    matrix.set(scale->elements);
    // An adjoint left over from the earlier matrix would hold -5 x 3 = -15 here.
    EXPECT_EQ(matrix->validate_adjoint()[3][0], 0);
}

TEST(HostShading, PalettesAndFog) {
    // Each channel has six levels 51 apart: red 255 is level 5, green 0x33 = 51 is level 1 and
    // blue is 0, giving 186.
    EXPECT_EQ(ZT_Color_Cube(6).index_of(ZT_RGB32::from_argb(0xFFFF3300)), 5 * 36 + 1 * 6);
    // Green is weighted by brightness, about 0.59 of 255; a plain average of the channels would
    // give 85.
    EXPECT_EQ(ZT_Gray_Ramp(256).index_of(kGreen), 150);
    // A quarter of the way through the fog: (20 - 10) / (50 - 10).
    EXPECT_EQ(ZT_Fog(kRed, 10, 50).density_at(20), 0.25f);
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
