/*
 * Sets up a 3D device on a window of the test's own, frames pictures on it and reads them back as
 * pixels to compare with expected ones. Construction makes and establishes the driver; after that
 * each picture runs from a begin to an end that reads it, and options that need another establish
 * are switched between pictures. Program misses gather in one list for the whole life of the
 * fixture.
 */
#include "batches/engine_path_fixture.h"

#include <gmock/gmock.h>
#include <qrn/diagnostics.h>
#include <qrn/draw_context.h>

#include <stdexcept>
#include <string>

#include "base/draw_thread_queue.h"
#include "base/module_instance.h"
#include "device3d/host_interface_3d.h"
#include "driver/host_interface.h"
#include "support/driver_fixture.h"

namespace Brivant::Graphics::Testing {

// The far edges are exclusive: columns 10..49 of rows 10..29 give left 10, right 50, bottom 9, top
// 29.
std::vector<ZT_Point> Rectangle(int x0, int x1, int y0, int y1) {
    const auto left = static_cast<float>(x0);
    const auto right = static_cast<float>(x1 + 1);
    const auto bottom = static_cast<float>(y0 - 1);
    const auto top = static_cast<float>(y1);
    return {{left, bottom, 0}, {left, top, 0}, {right, bottom, 0}, {right, top, 0}};
}

// Host rows count upwards and picture rows downwards, so host row 0 is picture row 99. A range
// that ends before it starts, such as 0..-1, leaves the picture white.
Picture Filled(int x0, int x1, int y0, int y1, uint32_t color) {
    Picture picture(EnginePathTest::kWidth, EnginePathTest::kHeight, kWhite);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            picture.At(x, EnginePathTest::kHeight - 1 - y) = color;
    return picture;
}

// The listener goes in before the driver is made, so misses during its establish are recorded too.
EnginePathTest::EnginePathTest() {
    QRN::Diagnostics::SetListener([this](const QRN::Diagnostics::Event& event) {
        if (event.kind == QRN::Diagnostics::EventKind::ProgramMiss)
            m_misses.push_back(event.detail);
    });
    MakeDriver();
}

EnginePathTest::~EnginePathTest() {
    // The driver goes first, while the listener and the module's resources are still in place.
    m_driver.reset();
    QRN::Diagnostics::SetListener({});
    SetModuleInstance(nullptr);
}

void EnginePathTest::ReplaceDriver() {
    // Without this reset the next driver would be constructed while the old one still lived, since
    // assignment frees the old one last.
    m_driver.reset();
    MakeDriver();
}

void EnginePathTest::MakeDriver() {
    m_driver = std::make_unique<VX_Driver>(false);
    // The process-wide state took the test program's own image, which has no resources.
    SetModuleInstance(m_module.Handle());

    ZT_Device_Data& device = *m_driver;
    AimAtWindow(device, m_window.Handle(), GetParam().api.name, GetParam().drawThread, kWidth, kHeight);
    if (device.establish_all() != kEstablished)
        throw std::runtime_error("The 3D device could not be established");
}

void EnginePathTest::TurnSmoothingOn() {
    m_driver->set_option("AAType", 1);
    if (m_driver->establish_all() != kEstablished)
        throw std::runtime_error("The 3D device could not be established again");
}

void EnginePathTest::Begin() {
    ZT_Device_Data& device = *m_driver;
    device.begin_picture_all();
    ZT_Rendition view(device);
    view.set_window_rectangle({0, kWidth - 1, 0, kHeight - 1});
    view.set_window_color(ZT_RGB32::from_argb(kWhite));
    device.draw(ZT_Actions::Window, view);
    device.draw(ZT_Actions::Background, view);

    m_driver->UpdateViewMatrices(view);
}

ZT_Rendition EnginePathTest::TranslucentSmoothPen() {
    ZT_Rendition pen(Driver());
    // Over white, one blend leaves 127 and a second about 63.
    pen.set_color(Rgb(kBlack).with_alpha(128));
    pen.set_transparency(true);
    pen.set_anti_aliasing(true);
    return pen;
}

Picture EnginePathTest::EndAndRead() {
    ZT_Device_Data& device = *m_driver;
    device.end_picture_all();
    device.update_all({0, kWidth - 1, 0, kHeight - 1});
    const auto read = Options::GetCurrentFrameData.In(device.current_options());
    return ToPicture((*read)(&device));
}

Picture EnginePathTest::EndReadAndKeep(const std::string& label, int enlarge) {
    Picture picture = EndAndRead();
    KeepPicture(picture.Enlarged(enlarge), label);
    // Counts misses since construction, not just this picture's; a failure still returns the
    // picture, unenlarged.
    EXPECT_THAT(ProgramMisses(), testing::IsEmpty());
    return picture;
}

void EnginePathTest::BeginLongTermDataWithLists(std::optional<int32_t> previewEffect) {
    (*Options::SetQuibMode.In(Driver().current_options()))(true, &Driver());
    (*Options::SetOITEnabled.In(Driver().current_options()))(true);
    // On failure this returns to the caller with no picture begun.
    ASSERT_EQ(Driver().establish_all(), kEstablished);
    if (previewEffect) {
        ASSERT_TRUE((*Options::PreviewEffect.In(Driver().current_options()))(&Driver(), *previewEffect));
    }
    Begin();
    (*Options::BeginDrawQuibLongTermData.In(Driver().current_options()))(&Driver(), {0, kWidth - 1, 0, kHeight - 1});
}

Picture EnginePathTest::EndLongTermDataAndRead() {
    (*Options::EndDrawQuibLongTermData.In(Driver().current_options()))(&Driver());
    return EndAndRead();
}

}  // namespace Brivant::Graphics::Testing
