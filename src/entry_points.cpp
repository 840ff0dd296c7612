// What the module exports. The host owns the drivers that it is given, and deletes them through their virtual
// destructor. An exception from a constructor reaches the host, and leaves nothing behind.
#include <windows.h>

#include "base/module_instance.h"
#include "device3d/driver_3d.h"
#include "device3d/light_pool.h"
#include "driver/driver_2d.h"
#include "effects/engine_work.h"
#include "engine/draw_pass.h"

using namespace Brivant::Graphics;

extern "C" {

__declspec(dllexport) ZT_Device_Data* ZD_Test_Device(bool test) {
    return new VX_Driver(test);
}

__declspec(dllexport) ZT_Device_Data* ZD_Device() {
    return new VX_Driver(true);
}

__declspec(dllexport) ZT_Device_Data* ZD_Tramel_Create_HWA_Device() {
    return new VX_Driver_2D;
}

/// For the benchmarks: the engine path's work so far, `kEngineWorkCountCount` counts in the order of
/// `EngineWorkCounts`.
__declspec(dllexport) void VX_EngineWorkCounts(uint64_t* counts) {
    const EngineWorkCounts& work = EngineWork();
    counts[0] = work.keyComputations;
    counts[1] = work.prepareWaits;
    counts[2] = work.parameterTasks;
    counts[3] = work.uploadedBytes;
    counts[4] = work.vertexUploads;
    counts[5] = work.indexUploads;
    counts[6] = work.indexBytes;
    counts[7] = work.textureUploads;
    counts[8] = work.textureBytes;
}

/// For the benchmarks: the draws that the 2D pipeline's passes have issued since the module loaded.
__declspec(dllexport) uint64_t VX_PipelineDrawsIssued() {
    return Engine::BGGraphicsDrawPass::DrawsIssued();
}

/// For the benchmarks: the light instances made since the module loaded, pooled or not.
__declspec(dllexport) uint64_t VX_LightInstancesMade() {
    return VX_Driver::LightInstancePool::Instance().MadeCount();
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH)
        SetModuleInstance(instance);
    else if (reason == DLL_PROCESS_DETACH)
        SetModuleInstance(nullptr);
    return TRUE;
}

}  // extern "C"
