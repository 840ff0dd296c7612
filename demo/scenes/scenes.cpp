#include "scenes/scenes.h"

#include <algorithm>

#include "scenes/sheet.h"

namespace Brivant::Demo {
namespace {

using Host::Level;

constexpr Level kListLevels[] = {Level::Advanced};
constexpr Level kTextLevels[] = {Level::Fallback, Level::Advanced};
constexpr Level kRetainedLevels[] = {Level::Medium, Level::Advanced};

constexpr Scene kScenes[] = {
    {"drawing", DrawFlange},
    {"lines", DrawLines},
    {"arcs", DrawArcs},
    {"fills", DrawFills},
    {"transparency", DrawTransparency, kListLevels},
    {"retained", DrawRetained, kRetainedLevels, false, EnableRetainedMode},
    {"text", DrawLettering, kTextLevels, true},
};

}  // namespace

std::span<const Scene> Scenes() {
    return kScenes;
}

const Scene* FindScene(std::string_view name) {
    const Scene* scene = std::ranges::find(kScenes, name, &Scene::name);
    return scene == std::end(kScenes) ? nullptr : scene;
}

void BeginAndDraw(const Scene& scene, Host::View& view) {
    view.BeginPicture(kPaper);
    scene.draw(view);
}

}  // namespace Brivant::Demo
