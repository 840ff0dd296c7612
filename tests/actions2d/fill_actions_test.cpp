#include <algorithm>
#include <cmath>
#include <format>
#include <functional>
#include <limits>
#include <numbers>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

#include "action_fixture.h"
#include "host/allocation_counter.h"
#include "support/guarded_bytes.h"
#include "support/host_polygons.h"
#include "support/image_mosaic.h"
#include "support/upward_rows.h"

namespace Brivant::Graphics::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace Record = ZT_Actions;

using FillActions = ActionTest;
INSTANTIATE_ON_EVERY_API(FillActions);

/// The edges of this strip run through pixel centres, which belong to its left and top edge only.
template <ZT_Space S>
constexpr ZT_Point_Of<S> kQuad[] = {{8, 4}, {40, 4}, {8, 20}, {40, 20}};
constexpr ZT_Int_Rectangle kQuadPixels{8, 39, 5, 20};

constexpr ZT_Parameter kQuadParameters[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

std::vector<ZT_Point> RegularPolygon(int corners) {
    std::vector<ZT_Point> points;
    for (int i = 0; i < corners; ++i) {
        const float angle = 2 * std::numbers::pi_v<float> * i / corners;
        points.push_back({30 + 20 * std::cos(angle), 24 + 20 * std::sin(angle)});
    }
    return points;
}

/// Three by two texels, all different, in rows with padding.
ZT_Shared_Image TestImage() {
    constexpr uint32_t kTexels[] = {kRed, kGreen, kBlue, 0xDEADBEEF, 0xFF804020, 0xFF0080C0, 0xFFFFFFFF};
    return ZT_Shared_Image(3, 2, ZT_Raster_Format::RGB32, 16, kTexels);
}

uint32_t TexelOf(const ZT_Shared_Image& image, int column, int row) {
    return reinterpret_cast<const uint32_t*>(image->rows()[row])[column];
}

void Paste(Picture& picture, const ZT_Shared_Image& image, int left, int top) {
    for (int row = 0; row < image->height(); ++row) {
        for (int column = std::max(0, -left); column < image->width(); ++column)
            Fill(picture, {left + column, left + column, top - row, top - row}, TexelOf(image, column, row));
    }
}

/// A view's drawing in logical coordinates, `logical` mapped onto the window's `mapped`: `draw` (view, pen) with a red
/// pen in logical integer coordinates.
template <class Draw>
std::function<void(View&)> InLogicalCoordinates(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped,
                                                Draw draw) {
    return [logical, mapped, draw](View& view) {
        view.Get(Options::Enable2DRetainMode)(true);
        view.Get(Options::SetLogicalBound)(&view.Device(), logical, mapped);
        ZT_Rendition pen = view.Pen(kRed);
        pen.set_integer_coordinates(true);
        draw(view, pen);
    };
}

TEST_P(FillActions, StripsOfEveryKind) {
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level) {
        const ZT_RGB32 colors[] = {Rgb(kGreen), Rgb(kBlue), Rgb(kGreen), Rgb(kBlue)};
        ZT_Rendition pen = Pen(kRed);
        pen.set_color(Rgb(0x20FF0000));  // Transparency is off.

        EXPECT_TRUE(SamePicture(Drawn(Record::Polytriangle<S>, pen, 4, kQuad<S>), WithRectangle(kQuadPixels, kRed)));
        EXPECT_TRUE(SamePicture(Drawn(Record::ColorizedPolytriangle<S>, pen, 4, kQuad<S>, colors, true),
                                WithRectangle(kQuadPixels, kGreen)));
        // Without a colour list, the pen's colour as the plain strip takes it.
        for (const bool single : {true, false}) {
            EXPECT_TRUE(SamePicture(Drawn(Record::ColorizedPolytriangle<S>, pen, 4, kQuad<S>, nullptr, single),
                                    WithRectangle(kQuadPixels, kRed)))
                << "no colours, single " << single;
        }

        Picture ramp = Blank();
        for (int x = 8; x < 40; ++x)
            Fill(ramp, {x, x, 5, 20}, 0xFF000000 | 255 * (40 - x) / 32 << 8 | 255 * (x - 8) / 32);
        EXPECT_TRUE(SamePicture(Drawn(Record::GouraudPolytriangle<S>, pen, 4, kQuad<S>, colors), ramp, 2));
        EXPECT_TRUE(SamePicture(Drawn(Record::ColorizedPolytriangle<S>, pen, 4, kQuad<S>, colors, false), ramp, 2));
        EXPECT_THAT(HostRoutines(), IsEmpty());

        EXPECT_TRUE(SamePicture(Drawn(Record::GouraudPolytriangle<S>, pen, 2, kQuad<S>, colors), Blank()));
    });
}

// At a hundred logical units a pixel, the strip over x 1000 to 1400 and y 1800 to 2100 has its corners on pixels'
// corners and covers the pixels whose centres lie inside it, columns 10 to 13 and rows 18 to 20, at every level. At
// Basic the points and lines in logical coordinates are moved onto pixel centres; a fill moved so took a row beside its
// own.
TEST_P(FillActions, ALogicalStripCoversThePixelsInsideItAtEveryLevel) {
    constexpr ZT_Int_Rectangle kLogical{0, 6300, 0, 4700};
    constexpr ZT_Int_Rectangle kMapped{0, 63, 0, 47};
    constexpr ZT_DCI_Point kStrip[] = {{1000, 1800, 0}, {1000, 2100, 0}, {1400, 1800, 0}, {1400, 2100, 0}};
    const ZT_RGB32 greens[] = {Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
    AtEveryLevel([&](Level) {
        const auto drawn = [&](const std::function<void(View&, const ZT_Rendition&)>& draw) {
            return Render(InLogicalCoordinates(kLogical, kMapped, draw));
        };
        EXPECT_TRUE(SamePicture(drawn([&](View& view, const ZT_Rendition& pen) {
                                    view.Draw(Record::Polytriangle<ZT_Space::kDCI>, pen, 4, kStrip);
                                }),
                                WithRectangle({10, 13, 18, 20}, kRed)));
        EXPECT_TRUE(SamePicture(drawn([&](View& view, const ZT_Rendition& pen) {
                                    view.Draw(Record::GouraudPolytriangle<ZT_Space::kDCI>, pen, 4, kStrip, greens);
                                }),
                                WithRectangle({10, 13, 18, 20}, kGreen)));
    });
}

// A strip in logical coordinates that the view maps 2^30 pixels out each way covers the whole window at every level,
// plain and textured with an image of one colour: handed to the rasteriser whole, it was drawn cut at the window's
// middle. At one unit a pixel a near logical quad over x -100 to 20 and y 10 to 30 lands on pixels' edges, as the
// mapping of the logical rectangle onto the mapped one places it, and covers columns 0 to 19 of rows 10 to 29: the
// pixels of the quad given in pixels half a pixel lower and to the left, since the pipeline draws a coordinate in
// pixels at the middle of the pixel it names.
TEST_P(FillActions, ALogicalStripMappedBillionsOfPixelsOutCoversTheWholeWindowAtEveryLevel) {
    constexpr ZT_Int_Rectangle kUnitAPixel{0, 63, 0, 47};
    constexpr int32_t kReach = 1 << 30;
    constexpr ZT_DCI_Point kWholeQuad[] = {
        {-kReach, -kReach, 0}, {-kReach, kReach, 0}, {kReach, -kReach, 0}, {kReach, kReach, 0}};
    const std::vector<uint32_t> greenTexels(4, kGreen);
    const ZT_Shared_Image green(2, 2, ZT_Raster_Format::RGB32, 0, greenTexels.data());
    AtEveryLevel([&](Level) {
        const auto drawn = [&](const std::function<void(View&, const ZT_Rendition&)>& draw) {
            return Render(InLogicalCoordinates(kUnitAPixel, kUnitAPixel, draw));
        };
        EXPECT_TRUE(SamePicture(drawn([&](View& view, const ZT_Rendition& pen) {
                                    view.Draw(Record::Polytriangle<ZT_Space::kDCI>, pen, 4, kWholeQuad);
                                }),
                                WithRectangle(kUnitAPixel, kRed)))
            << "plain";
        EXPECT_TRUE(SamePicture(drawn([&](View& view, const ZT_Rendition& pen) {
                                    ZT_Rendition textured = pen;
                                    textured.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(green)));
                                    view.Draw(Record::TexturedPolytriangle<ZT_Space::kDCI>, textured, 4, kWholeQuad,
                                              nullptr, kQuadParameters, 2, nullptr, nullptr);
                                }),
                                WithRectangle(kUnitAPixel, kGreen)))
            << "textured";
        const ZT_DCI_Point nearQuad[] = {{-100, 10, 0}, {-100, 30, 0}, {20, 10, 0}, {20, 30, 0}};
        const ZT_Point inPixels[] = {{-100.5f, 9.5f}, {-100.5f, 29.5f}, {19.5f, 9.5f}, {19.5f, 29.5f}};
        const Picture logical = drawn([&](View& view, const ZT_Rendition& pen) {
            view.Draw(Record::Polytriangle<ZT_Space::kDCI>, pen, 4, nearQuad);
        });
        EXPECT_TRUE(SamePicture(logical, WithRectangle({0, 19, 10, 29}, kRed))) << "near";
        EXPECT_TRUE(SamePicture(logical, Drawn(Record::Polytriangle<ZT_Space::kDC>, Pen(kRed), 4, inPixels)))
            << "near, in pixels";
    });
}

TEST_P(FillActions, TexturedStripsAreDrawnFlattenedDroppedOrDeclined) {
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level) {
        ZT_Rendition pen = Pen(kBlue);
        const auto draw = [&](const ZT_RGB32* tint, const ZT_Vector* normals = nullptr) {
            return Drawn(Record::TexturedPolytriangle<S>, pen, 4, kQuad<S>, tint, kQuadParameters, 2, nullptr, normals);
        };
        EXPECT_TRUE(SamePicture(draw(nullptr), WithRectangle(kQuadPixels, kBlue))) << "no texture";

        const ZT_Shared_Image image = TestImage();
        const ZT_Simple_Image_Texture texture(image);
        pen.set_material(ZT_Basic_Textured_Material(texture));
        const Picture textured = draw(nullptr);
        EXPECT_THAT(HostRoutines(), IsEmpty());
        for (int i = 0; i < 6; ++i) {
            const uint32_t middle = textured.AtDevice(13 + 11 * (i % 3), 16 - 8 * (i / 3));
            EXPECT_LE(Host::ColorDistance(middle, TexelOf(image, i % 3, i / 3)), 16) << "texel " << i;
        }
        const ZT_RGB32 tint = Rgb(0xFF4080C0);
        EXPECT_LE(Host::ColorDistance(draw(&tint).AtDevice(35, 8), 0xFF4080C0), 16);

        const ZT_Vector normals[4];
        EXPECT_TRUE(SamePicture(draw(nullptr, normals), textured));
        EXPECT_THAT(HostRoutines(), ElementsAre(Standard("Textured_Polytriangle")));
        // Without texture coordinates there is nothing to sample the image by: the host draws the strip plain.
        EXPECT_TRUE(
            SamePicture(Drawn(Record::TexturedPolytriangle<S>, pen, 4, kQuad<S>, nullptr, nullptr, 0, nullptr, nullptr),
                        WithRectangle(kQuadPixels, kBlue)))
            << "no coordinates";
        EXPECT_THAT(HostRoutines(), ElementsAre(Standard("Textured_Polytriangle")));
        pen.set_face_mode(ZT_Face_Mode::Stipple);
        EXPECT_TRUE(SamePicture(draw(nullptr), textured));
        EXPECT_THAT(HostRoutines(), ElementsAre(Standard("Textured_Polytriangle")));

        texture->offset = {1, 0};
        EXPECT_TRUE(SamePicture(draw(nullptr), Blank()));
        EXPECT_THAT(HostRoutines(), IsEmpty());
    });
}

/// This device samples a textured strip's image at its nearest texel and reads nothing past it: the texture's address
/// mode and filter change neither, and the strip stays on the GPU. The strip's u runs to 2, so its image takes the
/// left half (texels 16/3 pixels wide, where a filter between texels would blend every column) and the right half
/// shows the window.
TEST_P(FillActions, ATexturedStripShowsItsImageOnceAtTheNearestTexelWhateverTheAddressModeAndFilter) {
    constexpr ZT_Parameter kTwice[] = {{0, 0}, {2, 0}, {0, 1}, {2, 1}};
    const ZT_Shared_Image image = TestImage();
    std::vector<uint32_t> texels;
    for (int i = 0; i < 6; ++i)
        texels.push_back(TexelOf(image, i % 3, i / 3));
    const auto isTexel = [&](uint32_t pixel) {
        return std::ranges::any_of(texels, [pixel](uint32_t texel) { return Host::ColorDistance(pixel, texel) <= 2; });
    };
    struct Sampling {
        const char* name;
        ZT_Address_Mode mode;
        ZT_Mipmap_Mode filter;
    };
    constexpr Sampling kSamplings[] = {
        {"wrap", ZT_Address_Mode::Wrap, ZT_Mipmap_Mode::None},
        {"wrap, linear", ZT_Address_Mode::Wrap, ZT_Mipmap_Mode::Linear},
        {"mirror, linear between levels", ZT_Address_Mode::Mirror, ZT_Mipmap_Mode::LinearBetweenLevels},
        {"clamp, linear", ZT_Address_Mode::Clamp, ZT_Mipmap_Mode::Linear},
        {"border", ZT_Address_Mode::Border, ZT_Mipmap_Mode::None},
    };
    AtEveryLevelAndSpace([&]<ZT_Space S>(Level) {
        for (const Sampling& sampling : kSamplings) {
            SCOPED_TRACE(sampling.name);
            const ZT_Simple_Image_Texture texture(image);
            texture->u_mode = texture->v_mode = sampling.mode;
            if (sampling.filter != ZT_Mipmap_Mode::None) {
                texture->filter.kind = ZT_Filter_Kind::Mipmapped;
                texture->filter.mipmap_mode = sampling.filter;
            }
            ZT_Rendition pen = Pen(kBlue);
            pen.set_material(ZT_Basic_Textured_Material(texture));
            const Picture picture =
                Drawn(Record::TexturedPolytriangle<S>, pen, 4, kQuad<S>, nullptr, kTwice, 2, nullptr, nullptr);
            EXPECT_THAT(HostRoutines(), IsEmpty());
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(picture.AtDevice(10 + 5 * (i % 3) + (i % 3) / 2, 16 - 8 * (i / 3)), texels[i])
                    << "texel " << i;
            int blended = 0;
            int beyond = 0;
            for (int y = kQuadPixels.bottom + 1; y < kQuadPixels.top; ++y) {
                for (int x = kQuadPixels.left + 1; x <= 22; ++x)
                    blended += !isTexel(picture.AtDevice(x, y));
                for (int x = 25; x <= kQuadPixels.right; ++x)
                    beyond += picture.AtDevice(x, y) != kWindowColor;
            }
            EXPECT_EQ(blended, 0) << "pixels of the image that are no texel of it";
            EXPECT_EQ(beyond, 0) << "pixels past the image's right edge that are not the window's";
        }
    });
}

/// A textured strip's pixel is its texel times its tint, channel by channel with alpha, blended over the window by
/// that alpha, and left out where the alpha falls below a hundredth: at every level, whatever the pen's transparency
/// switch. Four texels of a 2 x 2 image fill the quarters of a 32 x 32 quad.
TEST_P(FillActions, ATexturedStripIsItsTexelsTimesItsTintBlendedByTheirAlpha) {
    constexpr uint32_t kTexels[] = {0x80FF0000, 0x00FF0000, 0xFF00FF00, 0x400000FF};
    // Opaque white, half alpha, a grey, and an alpha that leaves every product below a hundredth.
    constexpr uint32_t kTints[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF808080, 0x02FFFFFF};
    const auto product = [](uint32_t texel, uint32_t tint) {
        uint32_t color = 0;
        for (const int shift : {0, 8, 16, 24})
            color |= uint32_t(std::lround((texel >> shift & 0xFF) * (tint >> shift & 0xFF) / 255.0)) << shift;
        return color;
    };
    constexpr ZT_Point kSquare[] = {{8, 4}, {40, 4}, {8, 36}, {40, 36}};
    const ZT_Shared_Image image(2, 2, ZT_Raster_Format::RGB32, 0, kTexels);
    AtEveryLevel([&](Level) {
        ZT_Rendition pen = Pen(kBlue);
        pen.set_material(ZT_Basic_Textured_Material(ZT_Simple_Image_Texture(image)));
        for (const bool transparency : {false, true}) {
            pen.set_transparency(transparency);
            for (const uint32_t tint : kTints) {
                SCOPED_TRACE(std::format("tint {:08X}, transparency {}", tint, transparency));
                const ZT_RGB32 tintColor = Rgb(tint);
                const Picture picture = Drawn(Record::TexturedPolytriangle<ZT_Space::kDC>, pen, 4, kSquare, &tintColor,
                                              kQuadParameters, 2, nullptr, nullptr);
                for (int i = 0; i < 4; ++i) {
                    const uint32_t color = product(kTexels[i], tint);
                    const uint32_t expected = Host::Alpha(color) < 0.01 * 255 ? kWindowColor : OverWindow(color);
                    EXPECT_LE(Host::ColorDistance(picture.AtDevice(16 + 16 * (i % 2), 28 - 16 * (i / 2)), expected), 2)
                        << "texel " << i;
                }
            }
        }
    });
}

TEST_P(FillActions, OnlyConvexSolidPolygonsStayOnTheGpu) {
    AtEveryLevel([&](Level) {
        // Translucent, so that a triangle drawn twice shows.
        ZT_Rendition pen = Pen(0x80FF0000);
        for (const int corners : {3, 6, 64, 65}) {
            SCOPED_TRACE(corners);
            const std::vector<ZT_Point> outline = RegularPolygon(corners);
            pen.set_face_mode(corners == 6 ? ZT_Face_Mode::Stipple : ZT_Face_Mode::Solid);
            const Picture strip = Drawn(Record::Polygon2D, pen, corners, outline.data(), nullptr);
            EXPECT_THAT(HostRoutines(), IsEmpty());
            EXPECT_LE(Host::ColorDistance(strip.AtDevice(30, 24), OverWindow(0x80FF0000)), 1);

            pen.set_face_mode(ZT_Face_Mode{3});
            const Picture trapezoids = Drawn(Record::Polygon2D, pen, corners, outline.data(), nullptr);
            EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Standard_Draw_2D_Polygon"));
            EXPECT_LE(Host::CountDifferences(strip, trapezoids, 1), 4) << "but for centres on the outline";
        }

        const ZT_Point box[] = {{7.5, 4.5}, {39.5, 4.5}, {39.5, 20.5}, {7.5, 20.5}};
        const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kGreen), Rgb(kRed)};
        const Picture ramp = Drawn(Record::Polygon2D, Pen(kBlue), 4, box, colors);
        for (const int y : {5, 20})
            EXPECT_TRUE(RowIs(ramp, y, "........rrr                          ggg."));

        const ZT_Point ell[] = {{7.5, 4.5}, {39.5, 4.5}, {39.5, 9.5}, {19.5, 9.5}, {19.5, 20.5}, {7.5, 20.5}};
        Picture expected = WithRectangle(kQuadPixels, kRed);
        Fill(expected, {20, 39, 10, 20}, kWindowColor);
        EXPECT_TRUE(SamePicture(Drawn(Record::Polygon2D, Pen(kRed), 6, ell, nullptr), expected));
        EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Standard_Draw_2D_Polygon"));
        EXPECT_TRUE(SamePicture(Drawn(Record::Polygon2D, Pen(kRed), 0, nullptr, nullptr), Blank()));
    });
}

// A polygon that the host draws is handed to it with the colours that the host gave, one for each point of the
// outline: it is drawn as the host draws it in a pen of those colours.
TEST_P(FillActions, HandsTheHostItsPolygonWithAColourForEachPoint) {
    const ZT_RGB32 greens[] = {Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen), Rgb(kGreen)};
    const auto pen = [&](uint32_t color, ZT_Face_Mode face) {
        ZT_Rendition pen = Pen(color);
        pen.set_face_mode(face);
        return pen;
    };
    const std::vector<HostPolygonCase> cases = PolygonsForTheHost();
    AtEveryLevel([&](Level) {
        for (const auto& [name, face, outline, inside] : cases) {
            SCOPED_TRACE(name);
            const int count = int(outline.size());
            const Picture listed = Drawn(Record::Polygon2D, pen(kRed, face), count, outline.data(), greens);
            ASSERT_FALSE(HostRoutines().empty());
            EXPECT_EQ(HostRoutines().front(), "ZD_Standard_Draw_2D_Polygon");
            EXPECT_TRUE(
                SamePicture(listed, Drawn(Record::Polygon2D, pen(kGreen, face), count, outline.data(), nullptr)));
            for (const auto& [x, y] : inside)
                EXPECT_EQ(listed.AtDevice(x, y), kGreen) << x << ", " << y;
            EXPECT_EQ(listed.AtDevice(30, 35), face == ZT_Face_Mode::Solid ? kWindowColor : kGreen)
                << "the notch of the arrow";
        }
    });
}

TEST_P(FillActions, APolygonOfFewerThanThreePointsIsNotLookedAt) {
    AtEveryLevel([&](Level) {
        const ZT_Point points[] = {{10, 10}, {30, 10}};
        for (const int count : {std::numeric_limits<int>::min(), -1, 0, 1, 2}) {
            SCOPED_TRACE(count);
            EXPECT_TRUE(SamePicture(Drawn(Record::Polygon2D, Pen(kRed), count, points, nullptr), Blank()));
            EXPECT_THAT(HostRoutines(), IsEmpty());
        }
    });
}

TEST_P(FillActions, ImagesArePixelExactAndTheRightWayUp) {
    AtEveryLevel([&](Level) {
        const ZT_Shared_Image image = TestImage();
        Picture expected = Blank();
        Paste(expected, image, 10, 20);
        const auto raw = [&](ZT_DCI_Point end) {
            return Drawn(Record::Image, Pen(kRed), {10, 20}, end, image->row_bytes(), image->pixels(), &image);
        };
        EXPECT_TRUE(SamePicture(raw({12, 19}), expected));
        EXPECT_TRUE(SamePicture(raw({9, 19}), Blank()));
        EXPECT_TRUE(SamePicture(raw({12, 25}), Blank()));

        EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, Pen(kRed), {10, 20}, image), expected));
        EXPECT_THAT(HostRoutines(), ElementsAre("ZD_Standard_Draw_DCI_Image"));

        // Two images that share an upload texture, in one picture; the second sticks out of the window.
        const ZT_Shared_Image other(3, 2, ZT_Raster_Format::RGB32, 0,
                                    std::array{kBlue, kBlue, kRed, kGreen, kRed, kBlue}.data());
        Paste(expected, other, -1, 5);
        EXPECT_TRUE(SamePicture(Render([&](View& view) {
                                    view.Draw(Record::Image2DI, Pen(kRed), {10, 20}, image);
                                    view.Draw(Record::Image2DI, Pen(kRed), {-1, 5}, other);
                                }),
                                expected));
    });
}

/// Four images that meet along their edges, from their pixels and from host images: each device pixel shows the
/// window pixel that holds it by the rasteriser's rule, at 1.5 too, where a device pixel centre lies on the mosaic's
/// left, bottom and top edges and on the edges between its images. None of those pixels is left between two images.
TEST_P(FillActions, ImagesThatMeetCoverEachDevicePixelOnceAtEveryBackingScale) {
    const std::vector<MosaicImage> images = MosaicImages();
    for (const double scale : {1.0, 1.5, 2.0}) {
        Open({.backingScale = float(scale)});
        AtEveryLevel([&](Level) {
            for (const bool hostImage : {false, true}) {
                SCOPED_TRACE("scale " + std::to_string(scale) + (hostImage ? ", host images" : ", pixels"));
                const Picture picture = Render([&](View& view) {
                    for (const MosaicImage& image : images) {
                        const ZT_DCI_Point start{image.left, image.top, 0};
                        const ZT_Shared_Image host(image.right - image.left + 1, image.top - image.bottom + 1,
                                                   ZT_Raster_Format::RGB32, int32_t(image.Stride()),
                                                   image.pixels.data());
                        if (hostImage)
                            view.Draw(Record::ImageDCI, Pen(kRed), start, host);
                        else
                            view.Draw(Record::Image, Pen(kRed), start, {image.right, image.bottom, 0}, image.Stride(),
                                      image.pixels.data(), nullptr);
                    }
                });
                EXPECT_EQ(MisplacedMosaicPixels(picture, scale), 0);
            }
        });
    }
}

/// An image in the host's logical units: each texel is the cell of its unit, whose top left corner is the texel's own
/// logical point, the image's start being its top left texel's. With four window pixels a unit and the logical origin
/// on window pixel (32, 24), the image lies on the same window pixels as a strip over its cells, wherever it lies
/// about the origin, and each pixel shows the texel whose cell holds its centre: texel (c, r) of an image at logical
/// (x, y) on window columns 4 (x + c) + 32 to 4 (x + c) + 35 and rows 4 (y - r) + 20 to 4 (y - r) + 23. The places put
/// the image right of and above the origin, left of and below it, and across it.
TEST_P(FillActions, ALogicalImageCoversTheCellsOfItsUnitsOnEitherSideOfTheOrigin) {
    constexpr ZT_Int_Rectangle kLogical{-8, 8, -6, 6};
    constexpr ZT_Int_Rectangle kMapped{0, 64, 0, 48};
    const auto texel = [](int column, int row) {
        return 0xFF000000 | uint32_t(60 + 60 * column) << 16 | uint32_t(80 + 80 * row) << 8 | 30;
    };
    constexpr int kWidth = 3;
    constexpr int kHeight = 2;
    std::vector<uint32_t> texels;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column)
            texels.push_back(texel(column, row));
    AtEveryLevel([&](Level level) {
        for (const ZT_DCI_Point start : {ZT_DCI_Point{2, 5, 0}, ZT_DCI_Point{-6, -2, 0}, ZT_DCI_Point{-1, 1, 0}}) {
            SCOPED_TRACE(::testing::Message() << "at " << start.x << ", " << start.y);
            const ZT_DCI_Point end{start.x + kWidth - 1, start.y - kHeight + 1, 0};
            const auto drawn = [&](const auto& draw) { return Render(InLogicalCoordinates(kLogical, kMapped, draw)); };
            const Picture picture = drawn([&](View& view, const ZT_Rendition& pen) {
                view.Draw(Record::Image, pen, start, end, uint32_t(4 * kWidth), texels.data(), nullptr);
            });
            const ZT_DCI_Point cells[] = {
                {start.x, end.y - 1}, {start.x, start.y}, {end.x + 1, end.y - 1}, {end.x + 1, start.y}};
            const Picture strip = drawn([&](View& view, const ZT_Rendition& pen) {
                view.Draw(Record::Polytriangle<ZT_Space::kDCI>, pen, 4, cells);
            });
            Picture expected = Blank();
            for (int row = 0; row < kHeight; ++row)
                for (int column = 0; column < kWidth; ++column) {
                    const int left = 4 * (start.x + column) + 32;
                    const int bottom = 4 * (start.y - row) + 20;
                    Fill(expected, {left, left + 3, bottom, bottom + 3}, texel(column, row));
                }
            int inked = 0;
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width(); ++x) {
                    const bool imageInked = picture.AtDevice(x, y) != kWindowColor;
                    inked += imageInked;
                    EXPECT_EQ(imageInked, strip.AtDevice(x, y) != kWindowColor) << "(" << x << ", " << y << ")";
                }
            EXPECT_EQ(inked, 16 * kWidth * kHeight);
            EXPECT_TRUE(SamePicture(picture, expected));
            // Above Fallback the host's image that says it is of one colour, through the DCI image record, is a strip
            // of its first pixel's colour on the same pixels.
            if (level == Level::Fallback)
                continue;
            const ZT_Shared_Image oneColor(kWidth, kHeight, ZT_Raster_Format::RGB32, 4 * kWidth, texels.data());
            oneColor->set_flag(ZT_Image_Flag::Cacheable);
            oneColor->set_flag(ZT_Image_Flag::OneColor);
            const Picture flat =
                drawn([&](View& view, const ZT_Rendition& pen) { view.Draw(Record::ImageDCI, pen, start, oneColor); });
            int misplaced = 0;
            for (int y = 0; y < flat.Height(); ++y)
                for (int x = 0; x < flat.Width(); ++x)
                    misplaced += (flat.AtDevice(x, y) == texel(0, 0)) != (strip.AtDevice(x, y) != kWindowColor);
            EXPECT_EQ(misplaced, 0);
        }
    });
}

/// A logical image that the view shrinks, two units to a pixel: pixel (x, y) has its centre on logical (2x + 1, 2y +
/// 1), an edge between two units' cells, and shows the texel of the cell that starts there, right of or below it, as
/// the rasteriser gives a pixel centred on an edge shared by two quads to the one right of or below it. A 4 x 4 image
/// at logical (2, 10) has such edges 1 and 3 units inside its left and top edges: columns 1 and 2 show texel columns 1
/// and 3, rows 4 and 3 texel rows 1 and 3. At (3, 9) the centres lie on its left and top edges, which are its own, and
/// 2 units inside them: texel columns and rows 0 and 2; the centres on its right and bottom edges are not its own.
TEST_P(FillActions, ALogicalImageShrunkOntoPixelCentresOnItsCellsEdgesShowsTheCellsThatStartThere) {
    const auto texel = [](int column, int row) {
        return 0xFF000000 | uint32_t(40 + 60 * column) << 16 | uint32_t(50 + 60 * row) << 8 | 30;
    };
    constexpr int kSide = 4;
    std::vector<uint32_t> texels;
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column)
            texels.push_back(texel(column, row));
    AtEveryLevel([&](Level) {
        for (const auto& [start, first] : {std::pair{ZT_DCI_Point{2, 10, 0}, 1}, std::pair{ZT_DCI_Point{3, 9, 0}, 0}}) {
            SCOPED_TRACE(::testing::Message() << "at " << start.x << ", " << start.y);
            const ZT_DCI_Point end{start.x + kSide - 1, start.y - kSide + 1, 0};
            const Picture picture =
                Render(InLogicalCoordinates({0, 128, 0, 96}, {0, 64, 0, 48}, [&](View& view, const ZT_Rendition& pen) {
                    view.Draw(Record::Image, pen, start, end, uint32_t(4 * kSide), texels.data(), nullptr);
                }));
            Picture expected = Blank();
            for (int y = 3; y <= 4; ++y)
                for (int x = 1; x <= 2; ++x)
                    Fill(expected, {x, x, y, y}, texel(first + 2 * (x - 1), first + 2 * (4 - y)));
            EXPECT_TRUE(SamePicture(picture, expected));
        }
    });
}

/// The image record, and the GPU copy of a host image, read the host's rows where the stride puts them, and no further:
/// each image's bytes end where readable memory ends. Rows shorter than the image's width, and no pixels, are refused
/// at every level.
TEST_P(FillActions, AnImageRecordReadsNoFurtherThanTheHostsLastRow) {
    constexpr int kWidth = 3, kHeight = 2;
    constexpr uint32_t kPadded = 4 * kWidth + 8;
    const GuardedBytes padded(kPadded * (kHeight - 1) + 4 * kWidth);
    const GuardedBytes shortRows(kHeight * 4 * (kWidth - 1));
    ASSERT_TRUE(padded.Guarded() && shortRows.Guarded());
    constexpr uint32_t kTexels[kHeight][kWidth] = {{kRed, kGreen, kBlue}, {0xFF804020, 0xFF0080C0, 0xFFFFFFFF}};
    Picture expected = Blank();
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            padded.Put(row * kPadded + 4 * column, kTexels[row][column]);
            Fill(expected, {10 + column, 10 + column, 20 - row, 20 - row}, kTexels[row][column]);
        }
    }
    for (size_t i = 0; i < shortRows.size(); i += 4)
        shortRows.Put(i, kRed);

    AtEveryLevel([&](Level) {
        const auto image = [&](uint32_t stride, const void* pixels) {
            return Drawn(Record::Image, Pen(kRed), {10, 20}, {10 + kWidth - 1, 20 - kHeight + 1}, stride, pixels,
                         nullptr);
        };
        EXPECT_TRUE(SamePicture(image(kPadded, padded.data()), expected));
        // The same rows borrowed by a host image that the driver keeps on the GPU: its texture takes the rows with
        // their stride and reads no further than the last row's pixels.
        const ZT_Shared_Image kept(kWidth, kHeight, ZT_Raster_Format::RGB32, kPadded, padded.data(), false);
        kept->set_flag(ZT_Image_Flag::Cacheable);
        for (int draw = 0; draw < 2; ++draw)
            EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, Pen(kRed), {10, 20}, kept), expected)) << draw;
        EXPECT_TRUE(SamePicture(image(4 * (kWidth - 1), shortRows.data()), Blank()));
        EXPECT_TRUE(SamePicture(image(4 * kWidth, nullptr), Blank()));
        EXPECT_THAT(HostRoutines(), IsEmpty());
    });
}

/// Rows that run upward in memory, as a bottom-up image's do, come with a negative stride: the image still shows its
/// top row at the top, at every level, read from the host's rows alone.
TEST_P(FillActions, AnImageRecordWithRowsRunningUpwardShowsItsTopRowAtTheTop) {
    constexpr int kWidth = 3, kHeight = 3;
    constexpr uint32_t kTexels[kHeight][kWidth] = {
        {kRed, kGreen, kBlue}, {0xFF804020, 0xFF0080C0, 0xFFFFFFFF}, {0xFF102030, 0xFFC0C000, 0xFF00FFFF}};
    const UpwardRows rows(kHeight, 4 * kWidth);
    ASSERT_TRUE(rows.Ready());
    Picture expected = Blank();
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            std::memcpy(rows.Pixels() + rows.Stride() * row + 4 * column, &kTexels[row][column], 4);
            Fill(expected, {10 + column, 10 + column, 20 - row, 20 - row}, kTexels[row][column]);
        }
    }
    AtEveryLevel([&](Level) {
        EXPECT_TRUE(SamePicture(Drawn(Record::Image, Pen(kRed), {10, 20}, {10 + kWidth - 1, 20 - kHeight + 1},
                                      rows.Stride(), rows.Pixels(), nullptr),
                                expected));
        EXPECT_EQ(rows.StrayReads(), 0);
    });
}

TEST_P(FillActions, ACacheableImageIsCopiedOnce) {
    AtEveryLevel([&](Level level) {
        const ZT_Shared_Image image = TestImage();
        image->set_flag(ZT_Image_Flag::Cacheable);
        Picture original = Blank();
        Paste(original, image, 10, 20);
        EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, Pen(kRed), {10, 20}, image), original));

        // A change that the host does not announce shows only if the pixels are read again.
        std::ranges::fill(image->writable_row(0), 0xFF);
        Picture changed = Blank();
        Paste(changed, image, 10, 20);
        EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, Pen(kRed), {10, 20}, image),
                                level == Level::Fallback ? changed : original));
        EXPECT_TRUE(
            SamePicture(Drawn(Record::Image, Pen(kRed), {10, 20}, {12, 19}, 16, image->pixels(), &image), changed));

        image->invalidate_cached_data();
        EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, Pen(kRed), {10, 20}, image), changed));
    });
}

TEST_P(FillActions, AOneColourImageIsAFlatQuadOfItsFirstPixel) {
    AtEveryLevel([&](Level level) {
        for (const uint32_t color : {kGreen, 0x8000FF00}) {
            const ZT_Shared_Image image(2, 1, ZT_Raster_Format::RGB32, 0, std::array{color, kRed}.data());
            image->set_flag(ZT_Image_Flag::Cacheable);
            image->set_flag(ZT_Image_Flag::OneColor);
            Picture expected = WithRectangle({10, 11, 20, 20}, OverWindow(color));
            if (level == Level::Fallback)
                Fill(expected, {11, 11, 20, 20}, kRed);
            EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, Pen(kRed), {10, 20}, image), expected, 1));
            EXPECT_EQ(image->cached_data(), nullptr);
        }
    });
}

/// Each pixel of an image blends by its own alpha, whatever the pen's transparency switch, and one whose alpha is below
/// a hundredth of full (2 of 255) is left out, while 3 is drawn: from the host's pixels and from an image's GPU copy.
TEST_P(FillActions, AnImageBlendsEachPixelByItsAlphaAndLeavesOutThoseBelowAHundredth) {
    constexpr uint32_t kTexels[] = {0x02FF0000, 0x03FF0000, 0x80FF0000, kGreen};
    const ZT_Shared_Image kept(4, 1, ZT_Raster_Format::RGB32, 0, kTexels);
    kept->set_flag(ZT_Image_Flag::Cacheable);
    Picture expected = Blank();
    for (int i = 1; i < 4; ++i)
        Fill(expected, {10 + i, 10 + i, 20, 20}, OverWindow(kTexels[i]));
    AtEveryLevel([&](Level) {
        for (const bool translucentPen : {false, true}) {
            SCOPED_TRACE(translucentPen ? "translucent pen" : "opaque pen");
            const ZT_Rendition pen = Pen(translucentPen ? 0x80FF0000 : kRed);
            EXPECT_TRUE(SamePicture(Drawn(Record::Image, pen, {10, 20}, {13, 20}, 16u, kTexels, nullptr), expected, 1));
            // At Fallback the host draws the host image, and gives its pixels back through the image record.
            EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, pen, {10, 20}, kept), expected, 1));
        }
    });
}

/// A glowing pen draws an image's rectangle flat in its highlight colour, textured or of one colour.
TEST_P(FillActions, AGlowingPenDrawsAnImageFlatInItsHighlightColour) {
    constexpr uint32_t kTexels[] = {kRed, 0x80FF0000, kBlue, 0x02FFFFFF};
    const ZT_Shared_Image oneColor(2, 2, ZT_Raster_Format::RGB32, 0, kTexels);
    oneColor->set_flag(ZT_Image_Flag::Cacheable);
    oneColor->set_flag(ZT_Image_Flag::OneColor);
    const Picture expected = WithRectangle({10, 11, 19, 20}, kGreen);
    AtEveryLevel([&](Level) {
        ZT_Rendition pen = Pen(kRed);
        pen.set_material(ZT_Glow_Material({Rgb(kBlue), Rgb(kGreen), 2}));
        EXPECT_TRUE(SamePicture(Drawn(Record::Image, pen, {10, 20}, {11, 19}, 8u, kTexels, nullptr), expected));
        EXPECT_TRUE(SamePicture(Drawn(Record::ImageDCI, pen, {10, 20}, oneColor), expected));
    });
}

// A quad whose every edge has its ends 2^29 to 2^31 pixels beyond opposite sides of a 64 x 48 window covers all of
// it, in one colour and shaded between the colours of its corners: near the window the corners (-R, -R) and (R, R)
// weigh nothing, so a quad in red and blue at the other two is purple there.
TEST_P(FillActions, AQuadReachingBillionsOfPixelsBeyondEverySideCoversTheWholeWindow) {
    const ZT_RGB32 colors[] = {Rgb(kBlack), Rgb(kRed), Rgb(kBlue), Rgb(0xFFFFFFFF)};
    for (const Level level : kLevels) {
        Open({.width = 64, .height = 48, .level = level});
        for (const double reach : {0x1p29, 0x1p30, 0x1p31}) {
            SCOPED_TRACE(std::format("{}, corners 2^{} out", NameOf(level), std::ilogb(reach)));
            const ZT_Point_D quad[] = {{-reach, -reach}, {-reach, reach}, {reach, -reach}, {reach, reach}};
            const std::pair<Picture, uint32_t> drawn[] = {
                {Drawn(Record::Polytriangle<ZT_Space::k2DD>, Pen(kRed), 4, quad), kRed},
                {Drawn(Record::GouraudPolytriangle<ZT_Space::k2DD>, Pen(kRed), 4, quad, colors), 0xFF800080}};
            for (const auto& [picture, expected] : drawn) {
                int wrong = 0;
                for (int row = 0; row < picture.Height(); ++row)
                    for (int x = 0; x < picture.Width(); ++x)
                        wrong += Host::ColorDistance(picture.At(x, row), expected) > 3;
                EXPECT_EQ(wrong, 0) << std::format("{:08X} of {}", expected, picture.Width() * picture.Height());
            }
        }
    }
}

// A Gouraud triangle clipped at the edges of a short window, one vertex about nine window heights above it: every pixel
// has the colours of the plane through its vertices. Each vertex has one channel to itself, so a channel is the weight
// of its vertex at the pixel's centre.
TEST_P(FillActions, AGouraudTriangleReachingFarOutsideTheWindowKeepsItsColourPlane) {
    constexpr int kHeight = 9;
    // Pixels from the lower left corner, y upward; a pixel's centre is half a pixel in. The triangle is the one of a
    // random stream that showed the fault: nearby values of its coordinates happened to be drawn right.
    constexpr ZT_Point_D kCorners[] = {{-16.655033537557919, 81.006454389953717},
                                       {217.1560733784703, -4.0703756884303459},
                                       {45.218443035958998, -1.1738585008132816}};
    const ZT_RGB32 colors[] = {Rgb(kRed), Rgb(kGreen), Rgb(kBlue)};
    const auto weight = [&](int vertex, double x, double y) {
        const ZT_Point_D& a = kCorners[(vertex + 1) % 3];
        const ZT_Point_D& b = kCorners[(vertex + 2) % 3];
        const ZT_Point_D& c = kCorners[vertex];
        const auto side = [&](double px, double py) { return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x); };
        return side(x, y) / side(c.x, c.y);
    };
    for (const Level level : kLevels) {
        SCOPED_TRACE(NameOf(level));
        Open({.width = 152, .height = kHeight, .level = level});
        const Picture picture = Drawn(Record::GouraudPolytriangle<ZT_Space::k2DD>, Pen(kRed), 3, kCorners, colors);
        int inside = 0;
        int wrong = 0;
        std::string first;
        for (int row = 0; row < kHeight; ++row) {
            for (int x = 0; x < picture.Width(); ++x) {
                const double centerX = x + 0.5;
                const double centerY = kHeight - row - 0.5;
                if (std::ranges::any_of(std::views::iota(0, 3),
                                        [&](int v) { return weight(v, centerX, centerY) < 0.02; }))
                    continue;  // Outside, or too near an edge to tell.
                ++inside;
                uint32_t expected = 0xFF000000;
                for (int v = 0; v < 3; ++v)
                    expected |= uint32_t(std::lround(255 * weight(v, centerX, centerY))) << (16 - 8 * v);
                const uint32_t drawn = picture.At(x, row);
                if (Host::ColorDistance(drawn, expected) <= 3)
                    continue;
                if (wrong++ == 0)
                    first = std::format("column {} of row {} is {:08X}, not {:08X}", x, row, drawn, expected);
            }
        }
        EXPECT_GT(inside, 400);
        EXPECT_EQ(wrong, 0) << first;
    }
}

TEST_P(FillActions, PlainPrimitivesDoNotAllocate) {
    AtEveryLevel([&](Level) {
        const ZT_Rendition pen = Pen(kRed);
        ZT_Rendition dashed = pen;
        dashed.set_line_pattern(ZT_Line_Pattern::Selection);
        const std::vector<ZT_Point> points = RegularPolygon(64);
        const std::vector<ZT_Point> tooMany = RegularPolygon(65);
        const std::vector colors(64, Rgb(kGreen));
        constexpr ZT_Space kDC = ZT_Space::kDC;

        Render([&](View& view) {
            const auto drawAll = [&] {
                view.Draw(Record::Polyline<kDC>, pen, 2, points.data());
                view.Draw(Record::Polyline<kDC>, pen, 64, points.data());
                view.Draw(Record::Polyline<kDC>, dashed, 64, points.data());
                view.Draw(Record::GouraudPolyline<kDC>, pen, 64, points.data(), colors.data());
                view.Draw(Record::Polytriangle<kDC>, pen, 64, points.data());
                view.Draw(Record::Dot<kDC>, pen, points[0], nullptr);
                view.Draw(Record::Polygon2D, pen, 64, points.data(), nullptr);
                view.Draw(Record::Polygon2D, pen, 64, points.data(), colors.data());
            };
            // Whatever is made on first use, in the flushes between kinds too, is made here.
            drawAll();
            drawAll();
            // A read-back waits for the GPU. Without it, a software GPU that has fallen further behind than in the
            // warm-up makes the pools of command lists grow once inside the counted window.
            view.ReadPicture();

            const Host::AllocationCounter allocations(Module().Library().Handle());
            drawAll();
            EXPECT_EQ(allocations.Count(), 0u);
            view.Draw(Record::Polygon2D, pen, 65, tooMany.data(), nullptr);
            EXPECT_EQ(allocations.Count(), 1u);
        });
    });
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
