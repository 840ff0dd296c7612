// The options that every driver registers, the commands behind them, and the readers that take their values.
#include <pal/views.h>

#include <algorithm>
#include <utility>

#include "driver/driver_core.h"
#include "driver/option_table.h"
#include "hq2d/oit_manager.h"

namespace Brivant::Graphics {
namespace {

/// The driver, when there is one and drawing has not been disabled.
VX_Driver_Core* Enabled(ZT_Device_Data* device) {
    // A null result turns the callbacks that ask here into no-ops while drawing is disabled.
    return VX_Global_Core::IsEnabled() ? VX_Driver_Core::From(device) : nullptr;
}

/// The same, when its long-term data goes through the per-pixel lists.
VX_Driver_Core* WithTransparency(ZT_Device_Data* device) {
    // Stricter than `Enabled`: a driver whose configuration does not use the lists also comes back
    // as null, so callers need only the one test.
    VX_Driver_Core* driver = Enabled(device);
    return driver && driver->Configuration().UsesLinkedListTransparency() ? driver : nullptr;
}

void BeginDrawQuibLongTermDataCallback(ZT_Device_Data* device, const ZT_Int_Rectangle& changing) {
    if (VX_Driver_Core* driver = Enabled(device))
        driver->BeginLongTermData(changing);
}

void EndDrawQuibLongTermDataCallback(ZT_Device_Data* device) {
    if (VX_Driver_Core* driver = Enabled(device))
        driver->EndLongTermTransparency();
}

// Only the flag changes here; nothing is flushed, unlike in the highlight callbacks.
void BeginQuibLongtermCallback(ZT_Device_Data* device) {
    if (VX_Driver_Core* driver = Enabled(device))
        driver->hostState.longTermMode = true;
}

void EndQuibLongtermCallback(ZT_Device_Data* device) {
    if (VX_Driver_Core* driver = Enabled(device))
        driver->hostState.longTermMode = false;
}

// The flag is set for every enabled driver, but the flush and the clear are only for one that uses
// the per-pixel lists. The flag stays set until the matching end callback.
void BeginCopyQuibLongTermImageCallback(ZT_Device_Data* device) {
    if (VX_Driver_Core* driver = Enabled(device))
        driver->hostState.copyingLongTermImage = true;
    if (VX_Driver_Core* driver = WithTransparency(device)) {
        // What is still batched belongs to the picture before the clear, as for the other commands that clear.
        driver->flush(true);
        driver->ClearScreenTargets();
        driver->SkipNextSectionClear();
    }
}

void EndCopyQuibLongTermImageCallback(ZT_Device_Data* device) {
    if (VX_Driver_Core* driver = Enabled(device))
        driver->hostState.copyingLongTermImage = false;
}

// The flag goes up before the flush here and comes down after the flush in the end callback, so
// both flushes run with it set.
void BeginDrawQuibHighlightDataCallback(ZT_Device_Data* device) {
    if (VX_Driver_Core* driver = Enabled(device); driver && driver->IsHQ2DAvailable()) {
        driver->hostState.drawingHighlight = true;
        driver->flush(true);
    }
}

void EndDrawQuibHighlightDataCallback(ZT_Device_Data* device) {
    if (VX_Driver_Core* driver = Enabled(device); driver && driver->IsHQ2DAvailable()) {
        // Flushing first matters: primitives batched during the highlight would otherwise be
        // flushed with the flag already down.
        driver->flush(true);
        driver->hostState.drawingHighlight = false;
    }
}

// Goes straight to the device without asking for the driver, so the copy is made even while
// drawing is disabled.
void CopyQuibBackBufferImageCallback(ZT_Device_Data* device, const ZT_Int_XY& lower, const ZT_Int_XY& upper) {
    if (device)
        device->copy_region(lower, upper);
}

void SetQuibBackgroundCallback(ZT_Device_Data* device, const ZT_Rendition& view) {
    if (VX_Driver_Core* driver = WithTransparency(device)) {
        driver->SetScreenClearColor(ToColor(view.window_color()));
        driver->flush(true);
    }
}

// Setting the background first stores the clear colour and flushes the batch, so the clear that
// follows uses this view's colour and no earlier primitives are left to land on the cleared
// targets.
void ClearQuibTargetsCallback(ZT_Device_Data* device, const ZT_Rendition& view) {
    SetQuibBackgroundCallback(device, view);
    if (VX_Driver_Core* driver = WithTransparency(device))
        driver->ClearScreenTargets();
}

// Without the per-pixel lists there is no such memory to check, so the answer is that no redraw is
// needed. The untyped arguments are ignored.
VX_Redraw RequireRedrawScreenCallback(ZT_Device_Data* device, void*, void*, void*) {
    VX_Driver_Core* driver = WithTransparency(device);
    return driver ? driver->CheckOITMemory() : VX_Redraw::NotNeeded;
}

// Returns the mode that was in force before, not whether the call succeeded, so a caller can put
// it back later. A null device gives false and stores nothing. `Enabled` is not consulted, so the
// mode is recorded even while drawing is disabled.
bool SetQuibModeCallback(bool mode, ZT_Device_Data* device) {
    return device && std::exchange(VX_Driver_Core::From(device)->hostState.quibMode, mode);
}

// This and the other commands that take no device act on the global core, so their effect is not
// tied to one driver. Without a global core the setters do nothing.
void SetConfigLevelCallback(int32_t level) {
    if (VX_Global_Core* global = VX_Global_Core::Current())
        global->SetConfigurationLevel(level);
}

void SetOITEnabledCallback(bool on) {
    if (VX_Global_Core* global = VX_Global_Core::Current())
        global->SetTransparencyEnabled(on);
}

void SetMetalModeCallback(uint32_t mode) {
    if (VX_Global_Core* global = VX_Global_Core::Current())
        global->metalMode = mode;
}

// False while drawing is disabled, whatever the configuration holds.
bool LogicalTransformationModeCallback() {
    return VX_Global_Core::IsEnabled() && VX_Global_Core::Current()->configuration.retainedModeOn;
}

// Passes on the result of `EnableRetainMode`; 0 also stands for there being no global core.
int32_t Enable2DRetainModeCallback(bool on) {
    VX_Global_Core* global = VX_Global_Core::Current();
    return global ? global->EnableRetainMode(on) : 0;
}

void Set2DRetainModeLevelCallback(int32_t level) {
    if (VX_Global_Core* global = VX_Global_Core::Current())
        global->SetRetainModeLevel(level);
}

bool RequireFallbackCallback() {
    const VX_Global_Core* global = VX_Global_Core::Current();
    return global && global->configuration.RequiresFallback();
}

// Like the quib mode, this is stored without asking whether drawing is enabled; the getter below
// reads the same field and gives false for a null device.
void SetInvalidGeometryCallback(ZT_Device_Data* device, bool invalid) {
    if (device)
        VX_Driver_Core::From(device)->hostState.invalidGeometry = invalid;
}

bool GetInvalidGeometryCallback(ZT_Device_Data* device) {
    return device && VX_Driver_Core::From(device)->hostState.invalidGeometry;
}

// A null handle, or one without a device, gives false and leaves the image untouched.
bool GetImageFromHandleCallback(ZT_Shared_Image& image, const ZT_Device_Handle* handle, void* argument) {
    return handle && handle->device && handle->device->attach_image_handle(image, argument);
}

/// How many fragments in a pixel it takes to fade the rest by one power, for each level of the option.
int32_t FadingFragmentCount(int32_t level) {
    // A higher level fades sooner: 25 fragments per power at level 1, but 5 at level 3. Any other
    // level means no fading, and that includes -1, the registered default of "LineFadingLevel".
    // Turning "LineFading" on is therefore not enough; a level from 1 to 3 must be chosen too.
    switch (level) {
        case 1: return 25;
        case 2: return 12;
        case 3: return 5;
        default: return HQ2D::HQLineFading::kOff;
    }
}

}  // namespace

// Stands outside the unnamed namespace, so other source files can refer to it; it is not among the
// options registered below.
void SetLogicalBoundCallback(ZT_Device_Data* driver, const ZT_Int_Rectangle& logical, const ZT_Int_Rectangle& mapped) {
    if (driver)
        driver->get_device_viewport(logical, mapped);
}

// Plain settings get their default here, written in the type that the readers below ask for, such
// as an integer for "LineFading" and a float for "FadingPower". The other entries offer callbacks
// or addresses of this driver's own members, so those addresses are valid only as long as the
// driver lives. The two casts of `m_retainMode` matter: each offers the address of the interface
// that its option names, and the two may differ within one object.
void VX_Driver_Core::RegisterDriverOptions(ZT_Option_Table& table) {
    const ZT_Option vocabulary[] = {
        {"Driver Supports 2D Accel", true},
        {"Device Size", ZT_Int_XY{1280, 720}},
        {"Virtual Device", ZT_String()},
        {"LineFading", 0},
        {"LineFadingLevel", -1},
        {"FadingFunctionType", 1},
        {"FadingPower", 0.5f},
        {"GaussTheta", 10.0f},
        {"GaussSigma", 52.5f},
        Offer(Options::BeginDrawQuibLongTermData, BeginDrawQuibLongTermDataCallback),
        Offer(Options::EndDrawQuibLongTermData, EndDrawQuibLongTermDataCallback),
        Offer(Options::BeginQuibLongterm, BeginQuibLongtermCallback),
        Offer(Options::EndQuibLongterm, EndQuibLongtermCallback),
        Offer(Options::BeginCopyQuibLongTermImage, BeginCopyQuibLongTermImageCallback),
        Offer(Options::EndCopyQuibLongTermImage, EndCopyQuibLongTermImageCallback),
        Offer(Options::BeginDrawQuibHighlightData, BeginDrawQuibHighlightDataCallback),
        Offer(Options::EndDrawQuibHighlightData, EndDrawQuibHighlightDataCallback),
        Offer(Options::CopyQuibBackBufferImage, CopyQuibBackBufferImageCallback),
        Offer(Options::SetQuibBackground, SetQuibBackgroundCallback),
        Offer(Options::ClearQuibTargets, ClearQuibTargetsCallback),
        Offer(Options::RequireRedrawScreen, RequireRedrawScreenCallback),
        Offer(Options::SetQuibMode, SetQuibModeCallback),
        Offer(Options::SetConfigLevel, SetConfigLevelCallback),
        Offer(Options::SetOITEnabled, SetOITEnabledCallback),
        Offer(Options::SetMetalMode, SetMetalModeCallback),
        Offer(Options::LogicalTransformationMode, LogicalTransformationModeCallback),
        Offer(Options::Enable2DRetainMode, Enable2DRetainModeCallback),
        Offer(Options::Set2DRetainModeLevel, Set2DRetainModeLevelCallback),
        Offer(Options::CoordinatesUpdater, static_cast<LogicalCoordinatesUpdater*>(&m_retainMode)),
        Offer(Options::RetainMode, static_cast<RetainModeInterface*>(&m_retainMode)),
        Offer(Options::RequireFallback, RequireFallbackCallback),
        Offer(Options::PrivateInterface, &m_privateInterface),
        {"HQGEOM Flag", true},
        Offer(Options::SetInvalidGeometry, SetInvalidGeometryCallback),
        Offer(Options::GetInvalidGeometry, GetInvalidGeometryCallback),
        Offer(Options::GetImageFromHandle, GetImageFromHandleCallback),
    };
    for (const ZT_Option& option : vocabulary)
        table.add(option);
}

// Adds names with null values and touches no driver state. Each option that
// `RegisterDriverOptions` offers through `Offer` is listed here too, so a new one belongs in both
// places. Plain settings such as "LineFading" are left out, while three font and text names appear
// only here.
void VX_Driver_Core::DeclareOptionNames(ZT_Option_Table& table) {
    constexpr const char* kNames[] = {
        Options::BeginDrawQuibLongTermData.name,
        Options::EndDrawQuibLongTermData.name,
        Options::BeginQuibLongterm.name,
        Options::EndQuibLongterm.name,
        Options::BeginCopyQuibLongTermImage.name,
        Options::EndCopyQuibLongTermImage.name,
        Options::BeginDrawQuibHighlightData.name,
        Options::EndDrawQuibHighlightData.name,
        Options::CopyQuibBackBufferImage.name,
        Options::SetQuibBackground.name,
        Options::ClearQuibTargets.name,
        Options::RequireRedrawScreen.name,
        Options::SetQuibMode.name,
        Options::SetConfigLevel.name,
        Options::SetOITEnabled.name,
        Options::SetMetalMode.name,
        Options::LogicalTransformationMode.name,
        Options::Enable2DRetainMode.name,
        Options::Set2DRetainModeLevel.name,
        Options::CoordinatesUpdater.name,
        Options::RetainMode.name,
        Options::RequireFallback.name,
        Options::PrivateInterface.name,
        Options::SetInvalidGeometry.name,
        Options::GetInvalidGeometry.name,
        "LoadFont",
        "SetText",
        "InitializeFontEngine",
        Options::GetImageFromHandle.name,
    };
    for (const char* name : kNames)
        table.add({name, nullptr});
}

// Returns true only when the scale was read again and the targets resized. A moved or resized
// window is reported separately through `changes`, which can gain its bit even when the result is
// false. Bits are added with OR, so those already set by the caller survive.
bool VX_Driver_Core::ReadWindowAndScale(uint8_t& changes) {
    const ZT_Renderer_Options& requested = current_renderer_options();
    const IntSize size{requested.window_size().x, requested.window_size().y};
    const IntPoint origin{requested.window_origin().x, requested.window_origin().y};
    if (size != m_window.size || origin != m_window.origin) {
        m_window.size = size;
        m_window.origin = origin;
        changes |= OptionChange::kWindow;
    }

    // With the same window and no windowless target, the scale, the resize and the geometry option
    // below are all skipped. The new size and origin are already stored by then, so the next call
    // compares against them.
    if (!window_id_changed() && !HasWindowlessTarget())
        return false;

    const float windowScale = Vornhelm::Brivant::PAL::GetBackingScaleFactor(static_cast<HWND>(m_windowId));
    // A reported scale of 0 keeps the previous one, and nothing below 1 is accepted: 0 after 2
    // stays 2, 0.75 becomes 1 and 1.5 is taken as it is. The lower bound also keeps the inverse
    // from dividing by zero.
    m_window.scale = std::max(1.0f, windowScale == 0 ? m_window.scale : windowScale);
    m_window.inverseScale = 1 / m_window.scale;
    current_options().set("BackingScaleFactor", m_window.scale);

    // Comes after the size, origin and scale are stored, so that the resize finds the new values
    // in `m_window`.
    resize(changes);
    // Off, the option holds the geometry features at their least whatever the device; on again, the level's come
    // back. Both take effect here, not only at the next change of the device's API.
    const bool geometryOption = OptionValue(current_options(), "HQGEOM Flag").as_bool();
    // The exchange stores the new value and compares the old one in a single step, so the features
    // are read again only on a real change. The last value is kept in the global core, so a second
    // driver that reads the same value does not repeat the work.
    if (std::exchange(Global().hqGeomOption, geometryOption) != geometryOption)
        Global().ReadGpuAdoption();
    return true;
}

void VX_Driver_Core::ReadDpiScale() {
    m_dpiScale = OptionValue(current_options(), "Dpi_Scale").as_float();
}

void VX_Driver_Core::ReadGaussOptions() {
    const float theta = OptionValue(current_options(), "GaussTheta").as_float();
    const float sigma = OptionValue(current_options(), "GaussSigma").as_float();
    // The exact comparison is enough, since it only asks whether the options still hold the values
    // read last time. Returning here avoids marking the Gauss state dirty for nothing.
    if (theta == m_gaussTheta && sigma == m_gaussSigma)
        return;
    m_gaussTheta = theta;
    m_gaussSigma = sigma;
    m_dirty.Set(Dirty::Gauss);
}

void VX_Driver_Core::ReadLineFadingOptions() {
    const ZT_Option_Table& options = current_options();
    // Only the value 1 turns fading on, and only when the configuration has the feature; 2 counts
    // as off. The level is kept as requested even when fading is off.
    m_lineFading = {
        .on = Configuration().geometry.Has(HQGeom::LineFading) && OptionValue(options, "LineFading").as_int() == 1,
        .level = OptionValue(options, "LineFadingLevel").as_int(),
        .functionType = OptionValue(options, "FadingFunctionType").as_int(),
        .power = OptionValue(options, "FadingPower").as_float(),
    };
    // The manager gets its own copy, and only when the configuration has transparency buffers. Its
    // level is a fragment count, not the option's level: with fading on, level 2 becomes 12; with
    // fading off, it becomes `kOff` while `m_lineFading.level` stays 2. Function type and power
    // are passed on either way.
    if (Configuration().HasTransparencyBuffers()) {
        Global().TransparencyManager()->LineFading() = {
            .level = m_lineFading.on ? FadingFragmentCount(m_lineFading.level) : HQ2D::HQLineFading::kOff,
            .functionType = m_lineFading.functionType,
            .power = m_lineFading.power,
        };
    }
}

}  // namespace Brivant::Graphics
