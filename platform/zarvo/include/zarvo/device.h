/// The base classes of a driver.
#pragma once

#include <zarvo/actions.h>
#include <zarvo/counted.h>
#include <zarvo/options.h>
#include <zarvo/values.h>

// The driver's own types. They pass through its virtual operations, and the host never looks inside.
namespace Brivant::Graphics {
template <class Point>
struct StandardDrawTable;
namespace Engine {
class BGTarget;
class BGTexture;
}  // namespace Engine
}  // namespace Brivant::Graphics

/// What a printing device is told about the page that a picture begins.
struct ZT_Document_Info;

/// Something that primitives can be drawn on.
class ZARVO_API ZT_Renderer_Data : public ZT_Counted {
public:
    ZT_Renderer_Data(const ZT_Renderer_Data&) = delete;

    /// The renderer options that the driver offers.
    virtual ZT_Renderer_Options& options_block() = 0;
    virtual const ZT_Renderer_Options& options_block() const = 0;

    /// Gives the second option table the options that only the first has.
    virtual void optimize_current_options();

    /// Brings the requested renderer options in line with what the driver offers; the window stays as requested.
    virtual void optimize_current_renderer_options();

    /// A new table holds the standard routines, and does nothing for the primitives that have none.
    ZT_Action_Table& actions() { return m_actions; }
    const ZT_Action_Table& actions() const { return m_actions; }

    /// Calls one record of the action table.
    template <class... Arguments>
    void draw(ZT_Action<void(ZT_Renderer_Data&, Arguments...)> action,
              std::type_identity_t<Arguments>... arguments) const {
        m_actions.call(action, arguments...);
    }

    /// The first option table: what the driver and the application hand each other (window, commands, interfaces).
    ZT_Option_Table& offered_options() { return m_offered_options; }
    const ZT_Option_Table& offered_options() const { return m_offered_options; }

    /// The second option table: the settings in force. Both tables start with "BackingScaleFactor" and "Dpi_Scale".
    ZT_Option_Table& current_options() { return m_current_options; }
    const ZT_Option_Table& current_options() const { return m_current_options; }

    /// Sets an option in both tables, as an application does; false when neither has it.
    bool set_option(std::string_view name, const ZT_Option_Value& value);

    ZT_Renderer_Options& offered_renderer_options() { return m_offered_renderer_options; }
    const ZT_Renderer_Options& offered_renderer_options() const { return m_offered_renderer_options; }

    /// What the host requests: the window's size and origin, and the line thickness.
    ZT_Renderer_Options& current_renderer_options() { return m_current_renderer_options; }
    const ZT_Renderer_Options& current_renderer_options() const { return m_current_renderer_options; }

protected:
    ZT_Renderer_Data();

private:
    ZT_Action_Table m_actions;
    ZT_Option_Table m_offered_options;
    ZT_Option_Table m_current_options;
    ZT_Renderer_Options m_offered_renderer_options;
    ZT_Renderer_Options m_current_renderer_options;
};

/// A renderer with a window. The host calls the `_all` operations, which call the driver's; it deletes the driver
/// through the virtual destructor. With the six inherited ones there are 44 operations, declared in slot order.
class ZARVO_API ZT_Device_Data : public ZT_Renderer_Data {
public:
    /// Options that belong to the device alone.
    virtual ZT_Option_Table& data_block() = 0;

    /// Makes the options take effect; 0 on success, -1 on failure.
    virtual int32_t establish() = 0;
    virtual int32_t establish_all();

    virtual void begin_picture() = 0;
    virtual void begin_picture_all(const ZT_Document_Info* document = nullptr);

    virtual void end_picture() = 0;
    virtual void end_picture_all();

    /// Shows `area` of the finished picture.
    virtual void update(const ZT_Int_Rectangle& area) = 0;
    virtual void update_all(const ZT_Int_Rectangle& area);
    virtual void after_update() = 0;

    // Device and targets.
    virtual void recreate_swap_chain(int32_t mode) = 0;
    virtual bool setup_device(bool create_device) = 0;
    virtual bool create_screen_targets() = 0;

    // Drawing state.
    virtual void apply_dirty_state(uint32_t groups) = 0;
    /// Says which rectangle of the window the logical integer coordinates map to.
    virtual void get_device_viewport(const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped) = 0;
    virtual void sync_rendition(const ZT_Rendition& rendition) = 0;
    virtual bool sync_clip_planes(const ZT_Rendition& rendition, ZT_RGB32* color, uint32_t* flags, bool has_colors) = 0;
    virtual void call_stored_function(const ZT_Rendition& rendition, const void* context, uint32_t groups) = 0;

    // Offscreen drawing.
    virtual bool create_offscreen_target(int32_t width, int32_t height) = 0;
    virtual void release_offscreen_target() = 0;
    virtual Brivant::Graphics::Engine::BGTexture* offscreen_depth() = 0;
    virtual Brivant::Graphics::Engine::BGTarget* offscreen_target() = 0;
    virtual void copy_region(const ZT_Int_XY& lower, const ZT_Int_XY& upper) = 0;

    virtual void flush(bool submit) = 0;
    virtual void finish() = 0;
    virtual bool attach_image_handle(ZT_Shared_Image& image, void* argument) = 0;

    // Reading the options; `changes` holds the driver's notes of what differs from last time.
    virtual bool window_id_changed() = 0;
    virtual void resize(uint8_t& changes) = 0;
    virtual bool options_changed(uint8_t& changes) = 0;
    virtual void* create_dummy_view() = 0;
    virtual bool create_virtual_device(void* window) = 0;
    virtual bool select_device_api(const wchar_t* api_name) = 0;

    virtual void write_benchmark_log() = 0;
    virtual void save_context_state() = 0;
    virtual void restore_context_state() = 0;
    virtual void draw_depth_pass() = 0;
    virtual void reset() = 0;

    /// Draws a polyline as the driver's DCI polyline action does.
    virtual void dispatch_draw(const ZT_Rendition& rendition, int count, const ZT_DCI_Point* points,
                               const Brivant::Graphics::StandardDrawTable<ZT_DCI_Point>& table) = 0;

    ZT_Device_Options& device_options() { return m_device_options; }
    const ZT_Device_Options& device_options() const { return m_device_options; }

protected:
    ZT_Device_Data();

    /// For data_block() to return.
    ZT_Option_Table& device_option_table() { return m_device_option_table; }

private:
    ZT_Device_Options m_device_options;
    ZT_Option_Table m_device_option_table;
};

/// How an application names a device to the commands that take a handle. It does not own the device.
struct ZT_Device_Handle {
    ZT_Device_Data* device = nullptr;
};
