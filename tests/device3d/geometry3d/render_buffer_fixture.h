// Render buffers drawn by the test program's own copy of the driver, through the option that a host calls.
#pragma once

#include <qrn/diagnostics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/draw_thread_queue.h"
#include "device3d/cached_geometry.h"
#include "device3d/driver_3d.h"
#include "device3d/host_interface_3d.h"
#include "own_driver_fixture.h"

namespace Brivant::Graphics::Testing {

class RenderBufferTest : public OwnDriverTest {
protected:
    static constexpr uint32_t kBlue = 0xFF0000FF;

    RenderBufferTest() { Open(); }

    /// The pixel view, whose colour a buffer without colours of its own takes.
    ZT_Rendition BlueView() const {
        ZT_Rendition view = PixelView();
        view.set_color(ZT_RGB32::from_argb(kBlue));
        return view;
    }

    /// Draws one picture of the buffer; `maps` receives how often the draw mapped an engine buffer.
    bool Draw(const ZT_Rendition& view, const ZT_RenderBuffer& buffer, int* maps = nullptr) {
        namespace Diagnostics = QRN::Diagnostics;
        BeginPicture(view);
        driver->flush(true);
        GetDrawThreadQueue().FlushDrawThread();
        Diagnostics::LogDraws(true);
        const bool drawn = (*Options::DrawRenderBuffer.In(driver->current_options()))(driver.get(), view, buffer);
        driver->flush(true);
        GetDrawThreadQueue().FlushDrawThread();
        const std::vector<Diagnostics::LogRecord> log = Diagnostics::DrawLog();
        Diagnostics::LogDraws(false);
        if (maps)
            *maps = static_cast<int>(std::ranges::count(log, Diagnostics::LogKind::Map, &Diagnostics::LogRecord::kind));
        EndPicture();
        return drawn;
    }

    /// The copy that the driver keeps of the buffer, if it made one.
    static const VX_CachedData* CopyOf(const ZT_RenderBuffer& buffer) {
        return dynamic_cast<const VX_CachedData*>(buffer->cached_data());
    }
};

}  // namespace Brivant::Graphics::Testing
