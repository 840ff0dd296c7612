// Everything that an application has to know of the module besides the host library's own headers: the exported
// functions, and the commands and interfaces that a driver offers as options. Header only; links against nothing.
#pragma once

#include <zarvo/device.h>
#include <zarvo/matrix.h>
#include <zarvo/shadow_map.h>

#include <cstdint>
#include <cstdio>

#include "base/configuration_level.h"
#include "retained/logical_coordinates_updater.h"
#include "retained/retain_mode_interface.h"

namespace Brivant::Graphics {

/// "ZD_Device" (a 3D device) and "ZD_Tramel_Create_HWA_Device" (a 2D device, which needs a live 3D one). The caller
/// deletes what they return.
using VX_CreateDevice = ZT_Device_Data*();
/// "ZD_Test_Device": a 3D device that holds a reference on the engine's globals only when `test` is set.
using VX_CreateTestDevice = ZT_Device_Data*(bool test);

/// What `establish` answers.
inline constexpr int32_t kEstablished = 0;
inline constexpr int32_t kEstablishFailed = -1;

class VX_PrivateInterface {
public:
    /// Has the driver draw the two dotted line patterns itself, as it does the selection pattern.
    virtual void EnableExtraLinePatterns(bool on) = 0;
    virtual ~VX_PrivateInterface() = default;
};

/// The shadow maps of a scene: what the option "Shadow Map Set" points to.
using VX_ShadowMapSet = ZT_Shadow_Map_Set;

/// Places the window rectangle of a device within its target.
struct VX_Viewport {
    ZT_Int_XY size;
    ZT_Int_XY hostOrigin;    ///< Goes into the host's renderer options.
    ZT_Int_XY driverOrigin;  ///< From the target's top left corner.

    // Only a 3D device reads these.
    const VX_ShadowMapSet* shadowMapSet = nullptr;
    /// Takes the world that the driver draws into the world of the shadow maps' lights; null for the same world.
    const ZT_Matrix* handednessMatrix = nullptr;
};

/// What "RequireRedrawScreen" answers.
enum class VX_Redraw : uint8_t { NotNeeded = 0, Needed = 2 };

/// A status query of the application's; answers 0 for one that it does not handle.
using VX_StatusCallback = int64_t(void* request, const int32_t* command);

/// The name of an option whose value points to a `T`: a function or an interface. Null after a reset.
template <class T>
struct VX_PointerOption {
    const char* name;

    T* In(const ZT_Option_Table& table) const {
        const ZT_Option* option = table.find(name);
        return option ? option->value().template as_pointer<T>() : nullptr;
    }
};

/// A command given a null driver does nothing.
namespace Options {

using DriverCommand = VX_PointerOption<void(ZT_Device_Data*)>;
using ViewCommand = VX_PointerOption<void(ZT_Device_Data*, const ZT_Rendition& view)>;

// Process-wide. A new level takes effect at the next establish.

/// `level` is a `ConfigurationLevel`, as a number.
inline constexpr VX_PointerOption<void(int32_t level)> SetConfigLevel{"SetConfigLevel"};
inline constexpr VX_PointerOption<void(bool on)> SetOITEnabled{"SetOITEnabled"};
inline constexpr VX_PointerOption<void(uint32_t mode)> SetMetalMode{"SetMetalMode"};
/// Whether per-pixel transparency has failed, so that the host should draw without it.
inline constexpr VX_PointerOption<bool()> RequireFallback{"RequireFallback"};

// Retained mode.

/// Answers the retained-mode level to use.
inline constexpr VX_PointerOption<int32_t(bool on)> Enable2DRetainMode{"Enable2DRetainMode"};
inline constexpr VX_PointerOption<void(int32_t level)> Set2DRetainModeLevel{"Set2DRetainModeLevel"};
inline constexpr VX_PointerOption<bool()> LogicalTransformationMode{"Logical Transformation Mode"};
inline constexpr VX_PointerOption<LogicalCoordinatesUpdater> CoordinatesUpdater{"LogicalCoordinatesUpdater"};
/// The same object as the updater.
inline constexpr VX_PointerOption<RetainModeInterface> RetainMode{"RetainModeInterface"};
/// Writes the retained-mode report of a driver, 2D or 3D, to a C stream. Offered by the 3D device.
inline constexpr VX_PointerOption<void(ZT_Device_Data* driver, FILE* stream)> Dump2DRetainMode{"Dump2DRetainMode"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, const ZT_Int_Rectangle& logical,
                                       const ZT_Int_Rectangle& mapped)>
    SetLogicalBound{"Set Logical Bound"};

// The host's long-term data: the content that it caches between pictures. Drawn between the first two commands, it
// gets per-pixel transparency where that is available.

inline constexpr VX_PointerOption<void(ZT_Device_Data*, const ZT_Int_Rectangle& changing)> BeginDrawQuibLongTermData{
    "BeginDrawQuibLongTermData"};
inline constexpr DriverCommand EndDrawQuibLongTermData{"EndDrawQuibLongTermData"};
inline constexpr DriverCommand BeginQuibLongterm{"BeginQuibLongterm"};
inline constexpr DriverCommand EndQuibLongterm{"EndQuibLongterm"};
inline constexpr DriverCommand BeginCopyQuibLongTermImage{"BeginCopyQuibLongTermImage"};
inline constexpr DriverCommand EndCopyQuibLongTermImage{"EndCopyQuibLongTermImage"};
inline constexpr DriverCommand BeginDrawQuibHighlightData{"BeginDrawQuibHighlightData"};
inline constexpr DriverCommand EndDrawQuibHighlightData{"EndDrawQuibHighlightData"};
/// Keeps a region of the picture so far behind the next long-term data.
inline constexpr VX_PointerOption<void(ZT_Device_Data*, const ZT_Int_XY& lower, const ZT_Int_XY& upper)>
    CopyQuibBackBufferImage{"CopyQuibBackBufferImage"};
/// The window colour of `view` becomes the background of the long-term data; the second command also clears to it.
inline constexpr ViewCommand SetQuibBackground{"SetQuibBackground"};
inline constexpr ViewCommand ClearQuibTargets{"ClearQuibTargets"};
/// Asked after a picture: whether its fragments overflowed, so that it has to be drawn again without the lists.
inline constexpr VX_PointerOption<VX_Redraw(ZT_Device_Data*, void*, void*, void*)> RequireRedrawScreen{
    "RequireRedrawScreen"};
/// Answers the previous mode.
inline constexpr VX_PointerOption<bool(bool mode, ZT_Device_Data*)> SetQuibMode{"SetQuibMode"};

// One driver.

inline constexpr VX_PointerOption<VX_PrivateInterface> PrivateInterface{"VX_PRIVATE_INTERFACE"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, bool invalid)> SetInvalidGeometry{"SetInvalidGeometry"};
inline constexpr VX_PointerOption<bool(ZT_Device_Data*)> GetInvalidGeometry{"GetInvalidGeometry"};
inline constexpr VX_PointerOption<bool(ZT_Shared_Image&, const ZT_Device_Handle*, void* argument)> GetImageFromHandle{
    "GetImageFromHandle"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, const VX_Viewport&)> SetViewport{"Set Viewport"};
inline constexpr VX_PointerOption<void(const ZT_Device_Handle*)> Flush{"VX Flush"};
inline constexpr VX_PointerOption<ZT_Blit_Glyph> BlitGlyph{"FreeType Blit Glyph Func"};

}  // namespace Options
}  // namespace Brivant::Graphics
