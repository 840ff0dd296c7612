// A floor plan kept on the GPU by the retained mode and drawn again by handle. What the driver refuses to keep, here
// the planned extension with its line pattern in pixels, the host draws through the action table as usual.
#include <format>
#include <functional>
#include <vector>

#include "scenes/scenes.h"
#include "scenes/sheet.h"

namespace Brivant::Demo {
namespace {

using Graphics::RetainModeInterface;
using Graphics::RMHandle;
using Graphics::RMPoint;

/// Ten logical units to a pixel.
constexpr int32_t kUnitsPerPixel = 10;
constexpr Graphics::RMLogicalRect kPlan{0, (kSceneWidth * kUnitsPerPixel) - 1, 0, (kSceneHeight * kUnitsPerPixel) - 1};
constexpr Graphics::RMLogicalRect kWindow{0, kSceneWidth - 1, 0, kSceneHeight - 1};

/// One primitive of the plan, in logical coordinates: how to keep it, and how to draw it when it is not kept.
struct Item {
    ZT_Rendition pen;
    std::function<RMHandle(RetainModeInterface&)> add;
    std::function<void(Host::View&)> draw;
};

std::vector<ZT_DCI_Point> HostPoints(const std::vector<RMPoint>& points) {
    std::vector<ZT_DCI_Point> host;
    for (const RMPoint& point : points)
        host.push_back({point.x, point.y, 0});
    return host;
}

Item Polyline(const ZT_Rendition& pen, std::vector<RMPoint> points) {
    return {pen, [=](RetainModeInterface& retained) { return retained.AddPolyline(pen, points.size(), points.data()); },
            [=](Host::View& view) {
                const std::vector<ZT_DCI_Point> host = HostPoints(points);
                view.Draw(ZT_Actions::Polyline<ZT_Space::kDCI>, pen, std::ssize(host), host.data());
            }};
}

Item Circle(const ZT_Rendition& pen, RMPoint center, int32_t radius) {
    const RMPoint radii{radius, radius};
    return {
        pen,
        [=](RetainModeInterface& retained) { return retained.AddEllipticalArc(pen, &center, &radii, 0, 2 * kPi, 0); },
        [=](Host::View& view) {
            view.Draw(ZT_Actions::EllipticalArcDCI, pen, {center.x, center.y, 0}, {radius, radius, 0}, 0, 2 * kPi, 0,
                      nullptr);
        }};
}

Item Box(const ZT_Rendition& pen, RMPoint low, RMPoint high) {
    const std::vector<RMPoint> strip = {low, {high.x, low.y}, {low.x, high.y}, high};
    return {pen,
            [=](RetainModeInterface& retained) {
                return retained.AddTriangleStrip(pen, std::ssize(strip), strip.data(), nullptr);
            },
            [=](Host::View& view) {
                const std::vector<ZT_DCI_Point> host = HostPoints(strip);
                view.Draw(ZT_Actions::Polytriangle<ZT_Space::kDCI>, pen, std::ssize(host), host.data());
            }};
}

std::vector<Item> Plan(Sheet& sheet) {
    const auto pen = [&](const Stroke& stroke) {
        ZT_Rendition rendition = sheet.Pen(stroke);
        rendition.set_integer_coordinates(true);
        return rendition;
    };
    // A line type is measured in logical units, so this one has its dashes as long as on the other sheets.
    ZT_Rendition centre = pen({.color = kFaintInk});
    centre.set_line_type_set(ZT_Line_Type_Set({ZT_Line_Type(ZT_Line_Type_Pattern({24, -5, 4, -5}), kUnitsPerPixel)}));
    // A line pattern is measured in pixels, which retained geometry cannot follow through a change of view.
    ZT_Rendition planned = pen({.color = kGreen, .weight = 3});
    planned.set_line_pattern(ZT_Line_Pattern::Dashed);

    std::vector<Item> items;
    for (int32_t column = 0; column < 7; ++column) {
        const int32_t x = 1000 + column * 1300;
        items.push_back(Polyline(centre, {{x, 400}, {x, 6000}}));
        for (int32_t row = 0; row < 4; ++row) {
            const int32_t y = 1000 + row * 1500;
            if (column == 0)
                items.push_back(Polyline(centre, {{400, y}, {9400, y}}));
            items.push_back(Box(pen({.color = kInk}), {x - 60, y - 60}, {x + 60, y + 60}));
            items.push_back(Circle(pen({.color = kFaintInk}), {x, y}, 200));
        }
    }
    items.push_back(
        Polyline(pen({.weight = 5, .join = ZT_Line_Join::Miter}),
                 {{700, 700}, {9100, 700}, {9100, 5800}, {5200, 5800}, {5200, 4900}, {700, 4900}, {700, 700}}));
    items.push_back(Polyline(planned, {{700, 4900}, {700, 6400}, {5200, 6400}, {5200, 5800}}));
    items.push_back(Box(pen({.color = WithAlpha(kBlue, 90)}), {3600, 1000}, {6200, 2500}));
    for (int32_t i = 0; i < 5; ++i)
        items.push_back(Circle(pen({.color = kRed, .weight = 3}), {3900 + i * 500, 3300}, 180));
    return items;
}

/// Handles live as long as the driver, which is as long as the demo; a later frame draws by handle.
std::vector<RMHandle>& Handles() {
    static std::vector<RMHandle> handles;
    return handles;
}

}  // namespace

void EnableRetainedMode(Host::View& view) {
    view.Get(Graphics::Options::Enable2DRetainMode)(true);
}

void DrawRetained(Host::View& view) {
    Sheet sheet(view);
    // Without the interface, as after a reset, the host draws everything itself.
    RetainModeInterface* retained = Graphics::Options::RetainMode.In(view.Device().offered_options());
    const bool logical = retained && retained->UpdateLogicalCoordinates(kPlan, kWindow);
    view.Device().get_device_viewport({kPlan.minX, kPlan.maxX, kPlan.minY, kPlan.maxY},
                                      {kWindow.minX, kWindow.maxX, kWindow.minY, kWindow.maxY});

    const std::vector<Item> items = Plan(sheet);
    std::vector<RMHandle>& handles = Handles();
    handles.resize(items.size());
    size_t kept = 0;
    view.BeginLongTermData();
    for (size_t i = 0; i < items.size(); ++i) {
        RMHandle& handle = handles[i];
        if (logical && !retained->DrawHandle(handle, items[i].pen))
            handle = items[i].add(*retained);
        if (logical && handle)
            ++kept;
        else
            items[i].draw(view);
    }
    view.EndLongTermData();
    sheet.Label(
        {40, 670},
        std::format(L"Retained: {} of {} primitives kept on the GPU; the rest drawn immediately", kept, items.size()),
        16);
}

}  // namespace Brivant::Demo
