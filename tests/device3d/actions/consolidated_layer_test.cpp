// Strips gathered by an open consolidation while the host switches between the picture and the incremental layer:
// each is drawn into the target it was given for.
#include <zarvo/geometry3d.h>

#include <string>
#include <vector>

#include "actions_3d_fixture.h"

namespace Brivant::Graphics::Testing {
namespace {

using ConsolidatedLayer = Actions3DTest;
INSTANTIATE_ON_EVERY_SETUP(ConsolidatedLayer);

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kRgb = 0x00FFFFFF;

/// A 10 x 10 square of two triangles from (x, y), with a list, so that an open consolidation gathers it.
ZT_Tristrip Square(float x, float y) {
    ZT_Tristrip strip(std::vector<ZT_Point>{{x, y, 0}, {x + 10, y, 0}, {x, y + 10, 0}, {x + 10, y + 10, 0}});
    strip.Detach().set_connectivity(std::vector<int32_t>{0, 1, 2, 0, ~3, ~1});
    return strip;
}

/// The colour of the pixel at the centre of the square drawn from host (x + 0.5, y + 0.5).
uint32_t SquareAt(const Picture& picture, int x, int y = 5) {
    return picture.At(x + 5, picture.Height() - 1 - (y + 5)) & kRgb;
}

TEST_P(ConsolidatedLayer, DrawsEachStripIntoThePictureOrTheLayerItWasGivenFor) {
    // One square drawn into the picture, one into the layer, one into the layer merged while drawing incrementally
    // goes on and one into the layer cleared after it, all of one rendition, so that a single batch would gather them.
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const bool consolidated : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(level)) + (consolidated ? ", consolidated" : ", one by one"));
            View3D& view = OpenAt(level, /*quibMode=*/false);
            ZT_Device_Data* device = &view.Device();
            const auto incrementally = [&](bool on) { view.Get(Options::SetDrawingIncrementally)(device, on); };
            const ZT_Rendition camera = view.FrontCamera(kBlack, 0xFF00FF00);

            view.Begin(kBlack);
            if (consolidated)
                view.Get(Options::BeginConsolidation)(device);
            view->draw(ZT_Actions::Tristrip3D, camera, Square(5.5f, 5.5f));
            incrementally(true);
            view->draw(ZT_Actions::Tristrip3D, camera, Square(25.5f, 5.5f));
            incrementally(false);
            view.EndAndShow();
            const Picture first = view.Read();

            view.Begin(kBlack);
            incrementally(true);
            view->draw(ZT_Actions::Tristrip3D, camera, Square(45.5f, 5.5f));
            view.MergeIncrementalData(kBlack);
            incrementally(false);
            view.EndAndShow();
            const Picture second = view.Read();

            // A square gathered for the layer before a clear of the layer is cleared with it.
            view.Begin(kBlack);
            incrementally(true);
            view->draw(ZT_Actions::Tristrip3D, camera, Square(5.5f, 25.5f));
            view.Get(Options::ClearIncrementalRendering)(device, view.FrontCamera(kBlack, kBlack),
                                                         ZT_Int_Rectangle{0, 20, 20, 40});
            incrementally(false);
            view.MergeIncrementalData(kBlack);
            view.EndAndShow();
            const Picture third = view.Read();
            if (consolidated)
                view.Get(Options::EndConsolidation)(device);
            KeepPicture(first, std::string(NameOf(level)) + (consolidated ? "_consolidated" : "") + "_first");
            KeepPicture(second, std::string(NameOf(level)) + (consolidated ? "_consolidated" : "") + "_second");
            KeepPicture(third, std::string(NameOf(level)) + (consolidated ? "_consolidated" : "") + "_third");

            EXPECT_EQ(SquareAt(first, 5), kGreen);
            EXPECT_EQ(SquareAt(first, 25), 0u) << "the layer's square in the picture";
            EXPECT_EQ(SquareAt(second, 5), 0u) << "the picture's square in the layer";
            EXPECT_EQ(SquareAt(second, 25), kGreen) << "the layer's square lost";
            EXPECT_EQ(SquareAt(second, 45), kGreen) << "the square gathered for the layer left out of its merge";
            EXPECT_EQ(SquareAt(third, 25), kGreen);
            EXPECT_EQ(SquareAt(third, 5, 25), 0u) << "the square drawn over the clear that followed it";
            Close(view);
        }
    }
}

TEST_P(ConsolidatedLayer, DrawsWhatIsGatheredBeforeAScreenCopyIsTakenAndBeforeItComesBack) {
    // A square before the copy is in it; one drawn after it, until the copy comes back, is covered by it. The copy is
    // the whole picture kept by an image target, or a region read back and drawn back.
    for (const Level level : {Level::Fallback, Level::Advanced}) {
        for (const bool wholePicture : {true, false}) {
            for (const bool consolidated : {false, true}) {
                SCOPED_TRACE(std::string(NameOf(level)) + (wholePicture ? ", image target" : ", region") +
                             (consolidated ? ", consolidated" : ", one by one"));
                View3D& view = OpenAt(level, /*quibMode=*/false);
                ZT_Device_Data* device = &view.Device();
                const ZT_Rendition camera = view.FrontCamera(kBlack, 0xFF00FF00);
                ZT_Rendition pen(view.Device());
                pen.set_color(ZT_RGB32::from_argb(kBlack));
                ZT_Shared_Image saved;
                view.Begin(kBlack);
                if (consolidated)
                    view.Get(Options::BeginConsolidation)(device);
                view->draw(ZT_Actions::Tristrip3D, camera, Square(5.5f, 5.5f));
                if (wholePicture)
                    view->draw(ZT_Actions::CreateImageTarget, saved);
                else
                    view->draw(ZT_Actions::ReadColorImageDCI, pen, ZT_DCI_Point{0, 30, 0}, ZT_DCI_Point{40, 0, 0},
                               ZT_Raster_Format::DynamicColor, saved);
                ASSERT_TRUE(saved);
                view->draw(ZT_Actions::Tristrip3D, camera, Square(25.5f, 5.5f));
                view->draw(ZT_Actions::ImageDCI, pen, wholePicture ? ZT_DCI_Point{0, 0, 0} : ZT_DCI_Point{0, 30, 0},
                           saved);
                view.EndAndShow();
                const Picture picture = view.Read();
                if (consolidated)
                    view.Get(Options::EndConsolidation)(device);
                KeepPicture(picture, std::string(NameOf(level)) + (wholePicture ? "_image_target" : "_region") +
                                         (consolidated ? "_consolidated" : ""));
                EXPECT_EQ(SquareAt(picture, 5), kGreen);
                EXPECT_EQ(SquareAt(picture, 25), 0u) << "drawn over the copy that came back after it";
                Close(view);
            }
        }
    }
}

}  // namespace
}  // namespace Brivant::Graphics::Testing
