// The commands and records that only the 3D device offers to an application. Header only; links against nothing.
#pragma once

#include <qrn/resources.h>

#include <cstdint>

#include "device3d/font_engine.h"
#include "driver/host_interface.h"

class ZT_Image_Data;
class ZT_Point_Cloud;
class ZT_RenderBuffer;

namespace Brivant::Graphics {

/// What the option "Palette" points to. Its first colour is the background.
struct VX_Palette {
    int32_t count = 0;
    const ZT_RGB32* colors = nullptr;
};

/// The commands of the function that the 3D device puts in the place of a non-null "Driver Status Callback".
enum class VX_Status : int32_t {
    QueryMemory = 0,
    QueryMemoryAlias = 1,
    SetDebugView = 2,
    SetOverlayLevel = 4,
    ToggleWindowColorOverride = 5,  ///< 0 and all ones replace the mask; any other value flips its bits.
    SetShaderFolder = 6,            ///< `pointer`: wide text; "." stands for the folder beside the sources.
    IsEnabled = 7,
    HasCachedData = 8,  ///< `pointer`: a ZT_Shared_Image.
    Lock = 9,           ///< Keeps other threads from beginning a picture, until `Unlock` on the same thread.
    Unlock = 10,
    SetMaterialFloat = 11,  ///< `value`: the bits of a float.
    SetSampleCount = 12,
    Ping = 13,
    ExchangeDrawOrderFlag = 14,  ///< `pointer`: the address of a bool, in and out.
    SetNotes = 15,               ///< `pointer` and `secondPointer`: narrow texts for the statistics overlay.
};

struct VX_StatusRequest {
    // Video memory in bytes. On Direct3D 12 only the last two are filled in, from the engine's accounts.
    uint64_t localUsed = 0;
    uint64_t localTotal = 0;
    uint64_t nonLocalUsed = 0;
    uint64_t nonLocalTotal = 0;
    uint64_t used = 0;
    uint64_t total = 0;

    uint32_t value = 0;  ///< In or out.
    const void* pointer = nullptr;
    const void* secondPointer = nullptr;
};

namespace Options {

inline constexpr VX_PointerOption<VX_StatusCallback> Status{"Driver Status Callback"};

// The picture.

/// The screen colour target, valid until the next call or until the targets change; null when it cannot be read.
inline constexpr VX_PointerOption<const QRN::Devices::FrameData*(ZT_Device_Data*)> GetCurrentFrameData{
    "GetCurrentFrameData"};
/// The engine target that holds the pixels of a placeholder that a read-back of format "DynamicColor" or "Any" handed
/// out; null for any other image. It lives as long as the placeholder's cached data.
inline constexpr VX_PointerOption<QRN::Devices::ATarget*(const ZT_Image_Data*)> GetTargetFromImage{
    "Get Target from Image"};
/// With `wait`, returns when the GPU has drawn everything.
inline constexpr VX_PointerOption<void(const ZT_Device_Handle*, bool wait)> FlushAndWait{"VX Flush"};
/// Whether the last picture is still in the screen target, so that the host need only draw what has changed.
inline constexpr VX_PointerOption<bool(ZT_Device_Data*)> ValidBackingStore{"Valid Backing Store"};

// Render state. Comparisons: 0 never, 1 less, 2 less or equal, 3 equal, 4 greater or equal, 5 greater, 6 not equal,
// 7 always.

inline constexpr VX_PointerOption<void(ZT_Device_Data*, bool on)> ZBufferWrite{"ZBuffer Write"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, int32_t comparison)> ZBufferTest{"ZBuffer Test"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, bool on, int32_t comparison, float reference)> AlphaTest{
    "Alpha Test"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, int32_t offset)> LineOffset{"Line Offset"};
/// 0 none, 1 textured edges, 2 wiggles. Answers whether the device has preview effects. The textured edges' stroke
/// images are decoded through COM when their first line is drawn: the host's thread must have initialised it by then,
/// or those lines are left out.
inline constexpr VX_PointerOption<bool(ZT_Device_Data*, int32_t effect)> PreviewEffect{"Preview Effect"};
/// While on, the engine path draws into a layer that keeps its contents from picture to picture; what the 2D pipeline
/// draws goes to the picture as ever.
inline constexpr VX_PointerOption<void(ZT_Device_Data*, bool on)> SetDrawingIncrementally{"Set Drawing Incrementally"};
/// Clears the window rectangle of the layer to the rendition's colour, and to the far depth.
inline constexpr VX_PointerOption<void(ZT_Device_Data*, const ZT_Rendition&, const ZT_Int_Rectangle&)>
    ClearIncrementalRendering{"Clear Incremental Rendering"};
/// Merges the layer into the picture inside the view's window rectangle, with its depths, where the picture holds
/// nothing nearer; what was drawn into the layer after a clear of the layer's depth comes in front of the picture, as
/// a plain draw after the clear would.
inline constexpr VX_PointerOption<void(ZT_Device_Data*, const ZT_Rendition& view)> DrawIncrementalData{
    "Draw Incremental Data"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, float opacity)> SetIncrementalOpacity{
    "Set Incremental Opacity"};
inline constexpr VX_PointerOption<void(ZT_Device_Data*, const float (&color)[4])> SetIncrementalBlendColor{
    "Set Incremental Blend Color"};

// Text.

/// One glyph of distance-field text, which the host's text drawing hands over as the distance transform of its bitmap:
/// 0 far outside, 255 far inside, and half way on its outline. The device keeps each bitmap the first time it is given,
/// and draws later glyphs of the same code, size and texels from what it kept; a code's bitmap in another typeface,
/// size or style is kept beside it. The glyph is drawn when the host's shader folder holds the text effect,
/// "TextDT.fx".
inline constexpr VX_PointerOption<ZT_Distance_Transform_Glyph> DistanceTransformGlyph{
    "FreeType Distance Transform Func"};

// 3D geometry that the host hands over whole.

/// Draws a render buffer from the GPU copy kept on it; false when the host is to draw it itself.
inline constexpr VX_PointerOption<bool(ZT_Device_Data*, const ZT_Rendition&, const ZT_RenderBuffer&)> DrawRenderBuffer{
    "Draw Render Buffer"};
/// Draws a point cloud through the engine's point-cloud module; answers 0 when the host is to draw it itself. The
/// flags' low four bits are the mode, bit 4 a flag of the module's and the bits from 8 a value passed on to it.
inline constexpr VX_PointerOption<uint32_t(ZT_Device_Data*, const ZT_Rendition&, const ZT_Point_Cloud&, uint32_t)>
    DrawPointCloud{"Draw Point Cloud"};

// Consolidation of small 3D primitives. Suspensions nest.

inline constexpr VX_PointerOption<int32_t(ZT_Device_Data*)> BeginConsolidation{"Begin Consolidation"};
inline constexpr VX_PointerOption<int32_t(ZT_Device_Data*)> EndConsolidation{"End Consolidation"};
inline constexpr DriverCommand SuspendConsolidation{"Suspend Consolidation"};
inline constexpr DriverCommand ResumeConsolidation{"Resume Consolidation"};
/// Draws what is batched so far.
inline constexpr DriverCommand FlushConsolidation{"Flush Consolidation"};

// The process's device.

/// The `ID3D11Device` or `ID3D12Device`, not referenced for the caller; null before the first establish.
inline constexpr VX_PointerOption<void*()> GetGPUDevice{"Get GPU Device"};
inline constexpr VX_PointerOption<void(bool flush)> GPUFlush{"GPU Flush"};
inline constexpr VX_PointerOption<void(bool on)> ErrorDialogEnabled{"Error Dialog Enabled"};
/// Sets the module's own options from the table. There is one: "HQGEOM".
inline constexpr VX_PointerOption<void(const ZT_Option_Table&)> DebuggingParameters{"Debugging Parameters"};
inline constexpr VX_PointerOption<bool()> DebuggerAttached{"Debugger Attached"};
inline constexpr VX_PointerOption<void(const wchar_t*)> DebuggerBeginEvent{"Debugger Begin Event"};
inline constexpr VX_PointerOption<void()> DebuggerEndEvent{"Debugger End Event"};
inline constexpr VX_PointerOption<void(const wchar_t*)> DebuggerSetMarker{"Debugger Set Marker"};

}  // namespace Options
}  // namespace Brivant::Graphics
