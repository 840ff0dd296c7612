// The demo's pictures. Each is the same on every run.
#pragma once

#include <zarvo/shadow_map.h>

#include <functional>
#include <span>
#include <string_view>

#include "host/view.h"

namespace Brivant::Demo {

inline constexpr int kSceneWidth = 1000;
inline constexpr int kSceneHeight = 700;

struct Scene {
    std::string_view name;
    /// Draws into a picture that has been begun, and leaves it open.
    void (*draw)(Host::View& view);
    /// The levels that can draw it; empty for all.
    std::span<const Host::Level> levels;
    /// Distance-field text: Direct3D 12 only, and only with the font engine chosen before the device is established.
    bool needsFontEngine = false;
    /// Called once, after the device has been established and before the first picture; may be null.
    void (*prepare)(Host::View& view) = nullptr;
    /// Drawn through the 3D device only.
    bool needs3DDevice = false;
};

std::span<const Scene> Scenes();

/// Null for an unknown name.
const Scene* FindScene(std::string_view name);

/// Begins a picture on blank paper and draws the scene. The caller may read the picture, and ends it.
void BeginAndDraw(const Scene& scene, Host::View& view);

void DrawFlange(Host::View& view);
void DrawLines(Host::View& view);
void DrawArcs(Host::View& view);
void DrawFills(Host::View& view);
void DrawTransparency(Host::View& view);
void DrawLettering(Host::View& view);
void EnableRetainedMode(Host::View& view);
void DrawRetained(Host::View& view);
/// Sets how far surfaces are pushed towards each light, in world units, before their depths meet its shadow map's.
void SetShadowBias(Host::View& view, float bias);
/// Draws one light's view into its shadow map, a square of `side` pixels: white where `drawCasters`, given the light's
/// rendition, draws nothing.
void DrawIntoShadowMap(Host::View& view, const ZT_Shadow_Map& map, int side,
                       const std::function<void(const ZT_Rendition& light)>& drawCasters);
void PrepareModel(Host::View& view);
void DrawModel(Host::View& view);

}  // namespace Brivant::Demo
