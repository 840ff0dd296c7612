#pragma once

#include "driver/driver_core.h"

namespace Brivant::Graphics {

/// The 3D device. It makes and deletes the process-wide state; it cannot be established yet, and draws nothing.
class VX_Driver final : public VX_Driver_Core {
public:
    /// With `test`, the driver that makes the process-wide state also takes a reference on the engine's globals.
    explicit VX_Driver(bool test);
    ~VX_Driver() override;

    int32_t establish() override { return kEstablishFailed; }
    void begin_picture() override {}
    void end_picture() override {}
    void update(const ZT_Int_Rectangle&) override {}
    void after_update() override {}
    void recreate_swap_chain(int32_t) override {}
    bool setup_device(bool) override { return false; }
    bool create_screen_targets() override { return false; }
    void apply_dirty_state(uint32_t) override {}
    void get_device_viewport(const ZT_Int_Rectangle&, const ZT_Int_Rectangle&) override {}
    void sync_rendition(const ZT_Rendition&) override {}
    bool sync_clip_planes(const ZT_Rendition&, ZT_RGB32*, uint32_t*, bool) override { return false; }
    void call_stored_function(const ZT_Rendition&, const void*, uint32_t) override {}
    bool create_offscreen_target(int32_t, int32_t) override { return false; }
    void release_offscreen_target() override {}
    Engine::BGTexture* offscreen_depth() override { return nullptr; }
    Engine::BGTarget* offscreen_target() override { return nullptr; }
    void flush(bool) override {}
    void finish() override {}
    void write_benchmark_log() override {}
    void save_context_state() override {}
    void restore_context_state() override {}
    void draw_depth_pass() override {}
    void dispatch_draw(const ZT_Rendition&, int, const ZT_DCI_Point*, const StandardDrawTable<ZT_DCI_Point>&) override {
    }

private:
    const bool m_test;
};

}  // namespace Brivant::Graphics
