// A 3D device made in the test's own process, so that a test can hand geometry to its batch writers and look at its
// batches and materials, on the test's API. The resources come from the loaded module.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device3d/device_3d_fixture.h"
#include "device3d/driver_3d.h"
#include "host/loaded_module.h"
#include "host/picture.h"
#include "host/window.h"

namespace Brivant::Graphics::Testing {

/// Host point (x + 0.5, y - 0.5) lies on the centre of pixel (x, y).
inline ZT_Point Centre(int x, int y) {
    return {x + 0.5f, y - 0.5f, 0};
}

/// The driver's batch of a material kind (one of `MaterialKind`), as its own buffer type, or null while it has none.
template <class Set>
Set* BatchOfKind(VX_Driver& driver, uint32_t kind) {
    for (const auto& [key, set] : driver.BufferSets().Batches()) {
        if (set->MaterialKind() == kind)
            return static_cast<Set*>(set);
    }
    return nullptr;
}

/// Pixels x0..x1 of host rows y0..y1 as a 4-point strip. Pixel (x, y) has its centre at (x + 0.5, y - 0.5), so the
/// strip's corners lie on pixel corners.
std::vector<ZT_Point> Rectangle(int x0, int x1, int y0, int y1);
/// White, with pixels x0..x1 of host rows y0..y1 in `color`, in a picture of the fixture's size.
Picture Filled(int x0, int x1, int y0, int y1, uint32_t color);

/// The red, green and blue bytes of a pixel.
using Host::Blue;
using Host::Green;
using Host::Red;

/// The render state that every driver of the process shares.
inline RenderStateBlock& SharedState() {
    return VX_Driver::Global().device.renderState;
}

class EnginePathTest : public ::testing::TestWithParam<ApiSetup> {
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 100;

protected:
    /// Established at the Advanced level, with draw order off.
    EnginePathTest();
    ~EnginePathTest() override;

    VX_Driver& Driver() { return *m_driver; }
    /// Before the end of the test, as the host does when it closes the view.
    void DestroyDriver() { m_driver.reset(); }
    /// Destroys the driver, and with it the process-wide state and the engine's device, then makes and establishes
    /// the next one, as a host does when it closes its last view and opens another.
    void ReplaceDriver();
    /// Turns the driver's smoothing on, as the host asks for it, and establishes the driver again.
    void TurnSmoothingOn();
    /// Begins a picture, cleared white, in the pixel projection of the whole window.
    void Begin();
    /// A smoothed pen of black at half opacity, with transparency on: what a pixel blended twice shows darker.
    ZT_Rendition TranslucentSmoothPen();
    /// Ends the picture and reads it back.
    Picture EndAndRead();
    /// Ends the picture, reads it back, keeps it enlarged `enlarge` times under `label`, and expects that the engine
    /// had to compile no program for it.
    Picture EndReadAndKeep(const std::string& label, int enlarge);
    /// Switches Quib mode and the per-pixel lists on, establishes the driver again, chooses the preview line effect
    /// `previewEffect` (if one is given) after that establish, and begins a picture with the whole window as the
    /// host's long-term data.
    void BeginLongTermDataWithLists(std::optional<int32_t> previewEffect = std::nullopt);
    /// Ends the long-term data and the picture, and reads the picture back.
    Picture EndLongTermDataAndRead();
    /// The programs that the engine had to compile at run time, or could not compile.
    const std::vector<std::string>& ProgramMisses() const { return m_misses; }

private:
    void MakeDriver();

    Host::LoadedModule m_module;
    Host::Window m_window{kWidth, kHeight};
    std::unique_ptr<VX_Driver> m_driver;
    std::vector<std::string> m_misses;
};

/// The host's draw order on, under which the engine path takes wide lines; smoothing on or off, switched first since
/// setting the device up again forgets the host's draw-order flag.
class OrderedLines : public EnginePathTest {
protected:
    explicit OrderedLines(bool smooth = false) {
        if (smooth)
            TurnSmoothingOn();
        Driver().ExchangeDrawOrderFlag(&m_ordered);
    }
    ~OrderedLines() override { Driver().ExchangeDrawOrderFlag(nullptr); }

private:
    bool m_ordered = true;
};

}  // namespace Brivant::Graphics::Testing
