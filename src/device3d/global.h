#pragma once

#include <qrn/strings.h>
#include <zarvo/lighting.h>
#include <zarvo/options.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device3d/device_record.h"
#include "device3d/host_textures.h"
#include "driver/global_core.h"

namespace Brivant::Graphics {

class VX_MaterialCache;
class VX_CachedData;

/// The targets of the shadow maps that the drivers have drawn, listed process-wide.
struct DepthMapLists {
    /// One a map: its float target and the host's "Render Shadow Map Target" object that made it, for as long as its
    /// image keeps the targets.
    struct Map {
        const Devices::ATarget* target = nullptr;
        const void* producer = nullptr;
        /// Of the map's light, which the overlay names.
        ZT_Light_Class lightClass = ZT_Light_Class::Distant;
        /// The overlay's picture of a distant light's map, in the map's size, rows from the top: each depth d as
        /// blue (1 - d). Made by the overlay, and let go of each time the map is drawn again.
        std::vector<uint32_t> display;
    };
    /// One depth buffer serves every map of its size on its device. Kept until the device goes: a map of that size is
    /// likely to come again.
    struct DepthBuffer {
        Ref<Devices::ATarget> target;
        const Devices::AVirtualDevice* device = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    std::vector<Map> maps;
    std::vector<DepthBuffer> depthBuffers;
    /// Every map's lookups: the nearest texel, and outside the map the farthest depth, which shadows nothing.
    Ref<Devices::ASamplerState> sampler;
};

/// What the drivers keep on host objects, listed so that it can be let go of together.
struct VX_GlobalCaches {
    /// Each invalidation takes the image off the list.
    void InvalidateImageData();
    /// Takes every GPU copy of host geometry back, as the device goes.
    void ReleaseCachedGeometry();
    /// Frees the GPU memory of the copies of host geometry when memory is short: without `keeper` every copy, else
    /// only the copies that another driver owns (those of `keeper` and those without an owner stay). A released copy
    /// is packed anew at its next draw.
    void ReleaseGpuCopies(const VX_Driver* keeper);
    /// Takes every host texture's engine texture back, and empties the list: as the device goes, when the cache
    /// refuses a texture, or when the compression switch changes. The drivers' render textures stay with them.
    void ReleaseCachedTextures();
    bool Holds(const ZT_Shared_Image& image);

    /// Guards the lists.
    std::recursive_mutex mutex;
    ImageRegistry images;
    /// The GPU copies of host geometry; their tag is this object's address.
    std::set<VX_CachedData*> cachedGeometry;
    /// The engine textures kept on host textures, and the drivers' render textures.
    std::set<VX_CachedTexture*> cachedTextures;
    /// The material caches on host materials whose flag says they are listed.
    std::set<VX_MaterialCache*> materialCaches;
};

/// Switches that the status commands set for as long as the module is loaded.
struct DebugSwitches {
    uint32_t debugView = 0;
    uint32_t windowColorOverride = 0;
};

extern DebugSwitches g_debugSwitches;

/// The process-wide state: to its base it adds the engine's device, and the frame that all 3D drivers share on it.
class VX_Global final : public VX_Global_Core {
public:
    static constexpr size_t kEffectCount = 21;
    /// Its address is the type tag of the cached data that the 3D device attaches to host objects.
    static constexpr char kCachedDataTag = 0;

    /// Null while there is none.
    static VX_Global* Current() { return static_cast<VX_Global*>(VX_Global_Core::Current()); }
    /// The instance, made if need be; that may throw as the base's constructor does. If `shareEngineGlobals` makes it,
    /// it holds a reference on the engine's globals until it is deleted.
    static VX_Global& Ensure(bool shareEngineGlobals);
    /// Deletes the instance and shuts the engine's device down.
    static void Destroy();
    void EndAfterLastDriver() override { Destroy(); }

    DeviceKind GetDeviceKind() const override { return device.Kind(); }
    bool IsSoftwareDevice() const override { return device.IsSoftware(); }
    bool IsDeviceUsable() override;
    GuardedImageRegistry SharedBlock() override { return {caches.images, caches.mutex}; }
    Engine::BGDeviceInterface* EngineDeviceLayer() const override { return device.DeviceLayer(); }

    /// Gives a device that is not usable some three seconds to come back, and then answers true all the same. A removed
    /// Direct3D 12 device never comes back: false at once.
    bool AwaitDevice();
    /// Makes a new engine device, and sets every driver up on it. False at the first that fails.
    bool RecreateDevices();

    // The engine's frame. Each does nothing, and answers false, when the frame is in that state already.

    bool OpenDeviceFrame();
    bool CloseDeviceFrame();
    bool IsDeviceFrameOpen() const { return m_deviceFrameOpen; }

    /// The application's way to query and steer the module; see `VX_Status`. `request` is a `VX_StatusRequest`.
    static int64_t HandleStatusCommand(void* request, const int32_t* command);

    /// Held from begin picture to end picture. The thread that holds it may begin pictures of other drivers.
    std::recursive_mutex frameMutex;
    /// How often the application has taken it through a status command.
    uint32_t externalLocks = 0;
    /// Begun and not ended, over all 3D drivers.
    uint32_t openPictures = 0;
    /// The 3D drivers, by their last begin picture, the least recent first.
    std::list<VX_Driver*> recentDrivers;

    uint32_t sampleCount = 1;  ///< Of the screen targets.
    float materialFloat = 0.2f;
    /// The card has so little memory that offscreen pictures are kept small.
    bool limitOffscreenSize = false;
    bool compressTextures = false;
    /// Host textures whose coordinates read the border outside [0, 1] may be drawn by the GPU path.
    bool borderAddressing = false;
    /// Glow points are instances of the point-glow batch; without it, face-overlay squares.
    bool instancedGlowPoints = true;
    /// The sampling that the draws of every 3D driver were last given.
    TextureSampling currentSampling;
    std::wstring executableDirectory;

    /// Rises with every change of lights that a driver applies; the light instances carry it as their change stamp.
    uint32_t lightGeneration = 0;

    VX_GlobalCaches caches;
    /// The shadow maps' depth targets, and the depth buffers that the maps of one size share.
    DepthMapLists depthMaps;
    /// The names under which the engine knows the 3D device's effects.
    const std::array<QRN::Objects::UString, kEffectCount> effectNames;
    /// The module's own options, which "Debugging Parameters" sets.
    ZT_Option_Table options;
    VX_DeviceRecord device{*this, sampleCount};

private:
    VX_Global();
    ~VX_Global() override;

    bool m_sharesEngineGlobals = false;
    std::atomic<bool> m_deviceFrameOpen = false;
};

}  // namespace Brivant::Graphics
