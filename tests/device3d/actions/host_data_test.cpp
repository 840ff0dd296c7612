// The 3D device's services on host data, without a device.
#include <gtest/gtest.h>
#include <zarvo/geometry3d.h>
#include <zarvo/image.h>
#include <zarvo/material.h>
#include <zarvo/texture.h>

#include "device3d/actions/host_data.h"
#include "device3d/global.h"

namespace Brivant::Graphics::Testing {
namespace {

// Colour validation fills in missing 32-bit colours from floating-point ones, leaving alone sets
// that need no conversion and data that another holder shares. The tests judge this through the
// handle's data pointer and serial. Separate checks cover the predicates for textured materials
// and cached data. Three points mean a complete vertex colour list has three entries.
constexpr ZT_Point kPoints[] = {{0, 0}, {1, 0}, {0, 1}};

TEST(HostData, ValidatesColoursGivenOnlyInTheOtherFormOnAPrivateCopy) {
    const ZT_RGBA given[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    ZT_Segment_Set set(kPoints);
    set.Detach().set_vertex_colors(given);
    set.Detach().set_segment_colors(std::span(given).first(1));
    // This second handle makes the data shared, so validation has to give `set` a copy before
    // writing.
    const ZT_Segment_Set other = set;

    ValidateVertexColors(set);
    ValidateSegmentColors(set);
    ASSERT_EQ(set->vertex_colors().size(), 3u);
    // Green {0, 1, 0, 1} becomes 0xFF00FF00, alpha in the top byte.
    EXPECT_EQ(set->vertex_colors()[1], ZT_RGB32::from_argb(0xFF00FF00));
    EXPECT_EQ(set->segment_colors().size(), 1u);
    // The other holder keeps the set as it was.
    EXPECT_NE(set.get(), other.get());
    EXPECT_TRUE(other->vertex_colors().empty());
}

TEST(HostData, LeavesSetsWithTheirColoursOrWithoutAnyAlone) {
    ZT_Segment_Set colored(kPoints);
    const ZT_RGB32 colors[] = {ZT_RGB32::from_argb(0xFFFF0000), ZT_RGB32::from_argb(0xFFFF0000),
                               ZT_RGB32::from_argb(0xFFFF0000)};
    colored.Detach().set_vertex_colors(colors);
    ZT_Segment_Set plain(kPoints);
    for (ZT_Segment_Set* set : {&colored, &plain}) {
        // An unchanged serial shows that validation did not modify the set, which equal colours
        // alone would not prove.
        const uint32_t serial = set->Serial();
        ValidateVertexColors(*set);
        ValidateSegmentColors(*set);
        EXPECT_EQ(set->Serial(), serial);
    }
    // A null handle must stay null: validation may neither dereference it nor create a set.
    ZT_Segment_Set none;
    ValidateVertexColors(none);
    EXPECT_FALSE(none);
}

TEST(HostData, KnowsATexturedMaterialAndItsOwnCachedData) {
    ZT_Rendition rendition;
    EXPECT_FALSE(HasTexturedMaterial(rendition));
    // The Textured kind alone is not enough, since this material's texture is empty.
    rendition.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, ZT_Extended_Material(ZT_Texture())));
    EXPECT_FALSE(HasTexturedMaterial(rendition));
    const ZT_Shared_Image image(1, 1, ZT_Raster_Format::RGB32);
    rendition.set_shader(ZT_Shader(ZT_Shader_Kind::Textured, ZT_Extended_Material(ZT_Simple_Image_Texture(image))));
    EXPECT_TRUE(HasTexturedMaterial(rendition));

    // Static storage gives this tag an address distinct from the device's own.
    static constexpr char kOtherTag = 0;
    const ZT_Cached_Data own(&VX_Global::kCachedDataTag);
    const ZT_Cached_Data other(&kOtherTag);
    EXPECT_TRUE(IsVXCachedTexture(&own));
    EXPECT_FALSE(IsVXCachedTexture(&other));
    EXPECT_FALSE(IsVXCachedTexture(nullptr));
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
