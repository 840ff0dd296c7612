/*
 * Holds the fixed table of scenes, hands it out whole or by name, and starts a picture for one.
 * The levels, prepare hook and device needs are only recorded here; BeginAndDraw checks none of
 * them, so the caller must do so first.
 */
#include "scenes/scenes.h"

#include <algorithm>

#include "scenes/sheet.h"

namespace Brivant::Demo {
namespace {

using Host::Level;

// A span does not own its elements, so these lists need static storage to outlast the table.
constexpr Level kListLevels[] = {Level::Advanced};
constexpr Level kTextLevels[] = {Level::Fallback, Level::Advanced};
constexpr Level kRetainedLevels[] = {Level::Medium, Level::Advanced};

constexpr Scene kScenes[] = {
    {.name = "drawing", .draw = DrawFlange},
    {.name = "lines", .draw = DrawLines},
    {.name = "arcs", .draw = DrawArcs},
    {.name = "fills", .draw = DrawFills},
    {.name = "transparency", .draw = DrawTransparency, .levels = kListLevels},
    {.name = "retained", .draw = DrawRetained, .levels = kRetainedLevels, .prepare = EnableRetainedMode},
    {.name = "text", .draw = DrawLettering, .levels = kTextLevels, .needsFontEngine = true},
    {.name = "model", .draw = DrawModel, .prepare = PrepareModel, .needs3DDevice = true},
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
