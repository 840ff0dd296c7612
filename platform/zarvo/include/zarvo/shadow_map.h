/// Shadow maps: the depths of a scene seen from a light, which the host has a driver render and then shade with.
#pragma once

#include <zarvo/camera.h>
#include <zarvo/counted.h>
#include <zarvo/image.h>
#include <zarvo/lighting.h>

#include <array>
#include <vector>

/// One light's map. The option "Render Shadow Map Target" points to the ZT_Shadow_Map being rendered.
struct ZT_Shadow_Map_Data final : ZT_Copyable<ZT_Shadow_Map_Data> {
    /// Where the depths go: a driver keeps its targets on the image as cached data.
    ZT_Shared_Image image;
    ZT_Light light;
    /// Seen from the light: at a distant light, an orthographic camera along its direction.
    ZT_Camera camera;
    /// Of a spot light's cone on the map: its centre in map coordinates (0 to 1) and its squared radius.
    std::array<float, 3> circle{0.5f, 0.5f, 0.25f};
};

class ZT_Shadow_Map : public ZT_SharedAttribute<ZT_Shadow_Map_Data> {
public:
    ZT_Shadow_Map() = default;
    ZT_Shadow_Map(ZT_Shared_Image image, ZT_Light light, ZT_Camera camera)
        : ZT_SharedAttribute(new ZT_Shadow_Map_Data) {
        ZT_Shadow_Map_Data& data = Detach();
        data.image = std::move(image);
        data.light = std::move(light);
        data.camera = std::move(camera);
    }
};

/// What the option "Shadow Map Set" points to: the finished maps that shade the scene.
struct ZT_Shadow_Map_Set {
    static constexpr uint32_t kIdle = 0xFFFFFFFF;

    uint32_t index = kIdle;  ///< The map being applied; kIdle while none is.
    std::vector<ZT_Shadow_Map> maps;
};
