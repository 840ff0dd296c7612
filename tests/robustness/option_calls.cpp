#include "option_calls.h"

#include <pal/views.h>
#include <zarvo/image.h>

#include <array>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "call_stream.h"
#include "calls_3d.h"
#include "driver/host_interface.h"
#include "retained_calls.h"

namespace Brivant::Graphics::Testing {
namespace {

using Host::View;

/// The driver that a command is given: a hostile stream now and then gives none.
ZT_Device_Data* Driver(CallContext& context) {
    return context.values.IsHostile() && context.Random().OneIn(6) ? nullptr : &context.view.Device();
}

/// A contract of an option that the driver broke: the player reports it with the seed.
void Require(bool kept, const char* what) {
    if (!kept)
        throw std::runtime_error(what);
}

/// A begin command, one other call, and the end command. A hostile stream now and then leaves one of the two out.
template <class Command>
void Bracket(CallContext& context, VX_PointerOption<Command> begin, VX_PointerOption<Command> end) {
    const bool leaveOutBegin = context.values.IsHostile() && context.Random().OneIn(8);
    const bool leaveOutEnd = context.values.IsHostile() && context.Random().OneIn(8);
    if (!leaveOutBegin)
        context.view.Get(begin)(Driver(context));
    context.stream.CallOneWithin(context);
    if (!leaveOutEnd)
        context.view.Get(end)(Driver(context));
}

/// The function that establish stores for the application through "Driver Status Callback", when it is offered one.
VX_StatusCallback* g_statusCallback = nullptr;

/// Query codes: none that the driver handles, and edge values.
int32_t StatusCode(CallValues& values) {
    return values.Integer(0, 64);
}

/// A rectangle as the host gives it, from `RMLogicalRect`'s order.
ZT_Int_Rectangle HostRectangle(const RMLogicalRect& rectangle) {
    return {rectangle.minX, rectangle.maxX, rectangle.minY, rectangle.maxY};
}

void MapLogical(View& view, const RMLogicalRect& from, const RMLogicalRect& to) {
    if (LogicalCoordinatesUpdater* updater = Options::CoordinatesUpdater.In(view.Device().offered_options()))
        updater->UpdateLogicalCoordinates(from, to);
    view.Get(Options::SetLogicalBound)(&view.Device(), HostRectangle(from), HostRectangle(to));
    TellHostWhereLogicalPointsLand(view, from, to);
}

// Between pictures

/// Device pixels for each of the host's. An ordinary stream takes whole scales: at 1.5 every third device pixel has its
/// centre on the edge of a host pixel, a tie that the two rasterisers break their own ways, where a texel or a
/// primitive's edge lies there. A hostile one also takes 1.5, and scales that the driver must take as 1 or as the one
/// that it has, so that the device size stays valid: an infinite or huge one would make targets that cannot be made.
void ChangeBackingScale(View& view, CallValues& values) {
    if (!values.Strike()) {
        view.SetBackingScale(values.Random().OneIn(2) ? 1.0f : 2.0f);
        return;
    }
    constexpr float kEdgeScales[] = {
        std::numeric_limits<float>::quiet_NaN(),  0.0f,  -0.0f, -1.0f, -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::denorm_min(), 0.75f,
    };
    if (values.Random().OneIn(3)) {
        view.SetBackingScale(1.5f);
        return;
    }
    Vornhelm::Brivant::PAL::SetBackingScaleFactor(view.NativeWindow().Handle(),
                                                  values.Random().Pick(std::span(kEdgeScales)));
    view.Establish();
}

/// A float option in [low, high], or an edge value of float.
float FloatOption(CallValues& values, double low, double high) {
    return values.Strike() ? values.Edge<float>() : static_cast<float>(values.Random().Real(low, high));
}

/// The line-fading, glow and scale options that establish reads.
void ChangeQualityOptions(View& view, CallValues& values) {
    StreamRandom& random = values.Random();
    ZT_Device_Data& device = view.Device();
    device.set_option("LineFading", values.Integer(0, 1));
    device.set_option("LineFadingLevel", values.Integer(-1, 3));
    device.set_option("FadingFunctionType", values.Integer(0, 2));
    device.set_option("FadingPower", FloatOption(values, 0.25, 2));
    device.set_option("GaussTheta", FloatOption(values, 1, 20));
    device.set_option("GaussSigma", FloatOption(values, 10, 80));
    // The first dashed line of the process fixes the dash length for good, so that an ordinary scale other than 1 would
    // make a seed's dashes depend on the seeds played before it: one played alone would not draw the same.
    device.set_option("Dpi_Scale", values.Strike() ? values.Edge<float>() : 1.0f);
    device.set_option("HQGEOM Flag", !random.OneIn(4));
    view.Establish();
}

/// Transparency, the metal mode and the retained mode: switches of the whole process.
void ChangeProcessSwitches(View& view, CallValues& values) {
    StreamRandom& random = values.Random();
    view.Get(Options::SetOITEnabled)(!random.OneIn(3));
    view.Get(Options::SetMetalMode)(static_cast<uint32_t>(values.Integer(0, 1)));
    view.Get(Options::Set2DRetainModeLevel)(values.Integer(0, 3));
    SwitchRetainMode(view, !random.OneIn(5));
    view.Establish();
}

/// The window rectangle of a view moved within its target, as a host that draws one view of several places it. An
/// ordinary one keeps its size, so that it still covers the target from its origin on: the part of the target that it
/// leaves has no defined content, and is not read back. A hostile one may be empty, negative or far larger than the
/// target, whose size is an option of its own and stays; it is kept to sizes that the host's own window rectangle can
/// hold. A larger one is 8 times the view's side: the host draws what the driver hands back to it row by row
/// over its window, and a window of 2^24 rows held one strip of hostile triangles for longer than a player waits.
void ChangeViewport(View& view, CallValues& values) {
    StreamRandom& random = values.Random();
    const auto side = [&](int length) {
        const int32_t edges[] = {0, -1, -(1 << 24), 8 * length};
        return values.Strike() ? random.Pick(std::span(edges)) : length;
    };
    const ZT_Int_XY size{side(view.Width()), side(view.Height())};
    const ZT_Int_XY origin{values.Integer(0, view.Width() / 4), values.Integer(0, view.Height() / 4)};
    view.Get(Options::SetViewport)(values.IsHostile() && random.OneIn(8) ? nullptr : &view.Device(),
                                   {.size = size, .hostOrigin = origin, .driverOrigin = origin});
}

/// Where the driver is to store its status function: an application's variable, or none.
void ChangeStatusVariable(View& view, CallValues& values) {
    g_statusCallback = nullptr;
    const bool given = !values.Random().OneIn(3);
    view.Device().set_option("Driver Status Callback", given ? &g_statusCallback : nullptr);
    view.Establish();
    if (IsDevice3D(view)) {
        // The 3D device puts its status handler in the option itself, in place of the value that the host gave.
        const ZT_Option* option = view.Device().current_options().find("Driver Status Callback");
        g_statusCallback = option ? option->value().as_pointer<VX_StatusCallback>() : nullptr;
        Require(given == (g_statusCallback != nullptr), "establish left the option without a status handler");
        return;
    }
    Require(!given || g_statusCallback, "establish stored no status function in the application's variable");
}

struct SettingsChange {
    int odds;  ///< One change of view in this many makes it.
    void (*change)(View& view, CallValues& values);
};

const SettingsChange kSettingsChanges[] = {
    {5, ChangeBackingScale}, {6, ChangeQualityOptions}, {6, ChangeProcessSwitches},
    {6, ChangeViewport},     {8, ChangeStatusVariable},
};

}  // namespace

namespace {

/// The switch that this process's streams last set; every player turns it on as it makes its first view.
bool g_retainModeOn = true;

}  // namespace

void SwitchRetainMode(View& view, bool on) {
    view.Get(Options::Enable2DRetainMode)(on);
    g_retainModeOn = on;
}

bool RetainModeSwitchedOn() {
    return g_retainModeOn;
}

RMLogicalRect WindowOf(const View& view) {
    const ZT_Int_Rectangle bounds = view.Bounds();
    return {bounds.left, bounds.right, bounds.bottom, bounds.top};
}

void TellHostWhereLogicalPointsLand(View& view, const RMLogicalRect& from, const RMLogicalRect& to) {
    view.Device().current_renderer_options().set_logical_mapping({HostRectangle(from), HostRectangle(to)});
}

// Brackets

void CallHighlighted(CallContext& context) {
    Bracket(context, Options::BeginDrawQuibHighlightData, Options::EndDrawQuibHighlightData);
}

void CallInLongTermMode(CallContext& context) {
    Bracket(context, Options::BeginQuibLongterm, Options::EndQuibLongterm);
}

void CallCopyingLongTermImage(CallContext& context) {
    context.stream.NoteTargetsCleared();
    context.stream.NoteKeptForNextSection();
    Bracket(context, Options::BeginCopyQuibLongTermImage, Options::EndCopyQuibLongTermImage);
}

// Commands and queries

void ClearLongTermTargets(CallContext& context) {
    const uint32_t color = context.Random().OneIn(2) ? context.stream.WindowColor() : context.values.Color(true).argb();
    context.stream.NoteTargetsCleared();
    context.view.Get(Options::ClearQuibTargets)(Driver(context), context.view.Pen(color));
}

void SetQuibMode(CallContext& context) {
    ZT_Device_Data* driver = Driver(context);
    const bool mode = context.Random().OneIn(2);
    context.view.Get(Options::SetQuibMode)(mode, driver);
    // Set once more, it answers the mode it has just taken.
    Require(context.view.Get(Options::SetQuibMode)(mode, driver) == (driver && mode),
            "\"SetQuibMode\" did not answer the mode that it had set before");
}

void MarkInvalidGeometry(CallContext& context) {
    ZT_Device_Data* driver = Driver(context);
    const bool invalid = context.Random().OneIn(2);
    context.view.Get(Options::SetInvalidGeometry)(driver, invalid);
    Require(context.view.Get(Options::GetInvalidGeometry)(driver) == (driver && invalid),
            "\"GetInvalidGeometry\" did not answer what \"SetInvalidGeometry\" had set");
}

void AskTheDriver(CallContext& context) {
    View& view = context.view;
    const ZT_Option* self = view.Device().offered_options().find("Driver THIS");
    Require(self && self->value().as_pointer<ZT_Device_Data>() == &view.Device(),
            "\"Driver THIS\" does not name the driver");
    view.Get(Options::LogicalTransformationMode)();
    view.Get(Options::RequireFallback)();

    // The three further arguments reach only the device's reserved query.
    int32_t arguments[3] = {};
    const bool given = context.values.IsHostile() && context.Random().OneIn(2);
    const VX_Redraw redraw =
        view.Get(Options::RequireRedrawScreen)(Driver(context), given ? &arguments[0] : nullptr,
                                               given ? &arguments[1] : nullptr, given ? &arguments[2] : nullptr);
    Require(redraw == VX_Redraw::NotNeeded || redraw == VX_Redraw::Needed,
            "\"RequireRedrawScreen\" answered neither 0 nor 2");
    if (redraw == VX_Redraw::Needed)
        context.stream.NoteRedrawNeeded();

    // The 2D device keeps no images behind handles.
    ZT_Shared_Image image;
    const ZT_Device_Handle handle{Driver(context)};
    const bool none = context.values.IsHostile() && context.Random().OneIn(4);
    Require(!view.Get(Options::GetImageFromHandle)(image, none ? nullptr : &handle, nullptr),
            "\"GetImageFromHandle\" found an image on the 2D device");
}

void QueryRetainedStatistics(CallContext& context) {
    RetainModeInterface* retained = RetainedInterface(context);
    if (!retained)
        return;
    uint64_t reserved = 1, bufferBytes = 0, handleCount = 0;
    retained->QueryStatistics(reserved, bufferBytes, handleCount);
    Require(reserved == 0, "the retained mode's first statistic is not 0");
}

void FlushThroughHandle(CallContext& context) {
    const ZT_Device_Handle handle{Driver(context)};
    context.view.Get(Options::Flush)(context.values.IsHostile() && context.Random().OneIn(6) ? nullptr : &handle);
}

void QueryStatus(CallContext& context) {
    const int32_t code = StatusCode(context.values);
    const ZT_Option* tramel = context.view.Device().offered_options().find("Driver Status Callback Tramel");
    if (auto* query = tramel ? tramel->value().as_pointer<VX_StatusCallback>() : nullptr)
        Require(query(nullptr, context.Random().OneIn(4) ? nullptr : &code) == 0, "a status query was answered");
    if (g_statusCallback)
        Require(g_statusCallback(nullptr, &code) == 0, "a status query was answered");
}

void SwitchExtraLinePatterns(CallContext& context) {
    context.view.Get(Options::PrivateInterface).EnableExtraLinePatterns(context.Random().OneIn(2));
}

void MapLogicalCoordinates(CallContext& context) {
    View& view = context.view;
    CallValues& values = context.values;
    StreamRandom& random = context.Random();
    const RMLogicalRect window = WindowOf(view);
    RMLogicalRect from = window;
    RMLogicalRect to = window;
    switch (random.Below(3)) {
        case 0: break;
        case 1: {
            // A part of the window twice as large.
            const int width = (window.maxX - window.minX) / 2;
            const int height = (window.maxY - window.minY) / 2;
            from.minX = random.Between(0, width);
            from.minY = random.Between(0, height);
            from.maxX = from.minX + width;
            from.maxY = from.minY + height;
            to = {0, 2 * width, 0, 2 * height};
            break;
        }
        default: {
            const int dx = random.Between(-view.Width() / 2, view.Width() / 2);
            const int dy = random.Between(-view.Height() / 2, view.Height() / 2);
            from = {window.minX + dx, window.maxX + dx, window.minY + dy, window.maxY + dy};
            break;
        }
    }
    if (values.IsHostile()) {
        // Edge values, an empty logical rectangle and one the wrong way round.
        for (int32_t* edge : {&from.minX, &from.maxX, &from.minY, &from.maxY, &to.minX, &to.maxX, &to.minY, &to.maxY})
            *edge = values.Strike() ? values.Edge<int32_t>() : *edge;
        if (random.OneIn(8))
            from.maxX = from.minX;
        if (random.OneIn(8))
            std::swap(from.minY, from.maxY);
    }
    MapLogical(view, from, to);
}

namespace {

const CallKind kOptionCallKinds[] = {
    // Those that bracket other content hold one call.
    {"highlight", 2, true, CallHighlighted, false, true},
    {"long-term mode", 1, true, CallInLongTermMode, false, true},
    {"long-term image copy", 1, true, CallCopyingLongTermImage, false, true},
    {"clear long-term targets", 1, true, ClearLongTermTargets},
    {"Quib mode", 1, true, SetQuibMode},
    {"invalid geometry", 1, true, MarkInvalidGeometry},
    {"driver queries", 1, true, AskTheDriver},
    {"retained statistics", 1, true, QueryRetainedStatistics},
    {"flush by handle", 1, true, FlushThroughHandle},
    {"status query", 1, true, QueryStatus},
    // These change how the lines after them are drawn.
    {"extra line patterns", 1, true, SwitchExtraLinePatterns, false, false, true},
    {"logical mapping", 2, true, MapLogicalCoordinates, false, false, true},
};

}  // namespace

std::span<const CallKind> OptionCallKinds() {
    return kOptionCallKinds;
}

// Between pictures

void ChangeSettings(View& view, CallValues& values) {
    for (const SettingsChange& change : kSettingsChanges) {
        if (values.Random().OneIn(change.odds))
            change.change(view, values);
    }
}

void RestoreSettings(View& view) {
    ZT_Device_Data& device = view.Device();
    device.set_option("LineFading", int32_t{0});
    device.set_option("LineFadingLevel", int32_t{-1});
    device.set_option("FadingFunctionType", int32_t{1});
    device.set_option("FadingPower", 0.5f);
    device.set_option("GaussTheta", 10.0f);
    device.set_option("GaussSigma", 52.5f);
    device.set_option("Dpi_Scale", 1.0f);
    device.set_option("HQGEOM Flag", true);
    device.set_option("Driver Status Callback", nullptr);
    g_statusCallback = nullptr;

    view.Get(Options::SetMetalMode)(0);
    view.Get(Options::Set2DRetainModeLevel)(0);
    SwitchRetainMode(view, true);
    view.Get(Options::PrivateInterface).EnableExtraLinePatterns(false);
    view.Get(Options::SetQuibMode)(false, &device);
    view.Get(Options::SetInvalidGeometry)(&device, false);
    view.Get(Options::EndQuibLongterm)(&device);
    view.Get(Options::EndCopyQuibLongTermImage)(&device);
    if (IsDevice3D(view))
        RestoreShadowsAndLayer(view);
    view.SetBackingScale(1);
    MapLogicalOntoWindow(view);
}

void MapLogicalOntoWindow(View& view) {
    MapLogical(view, WindowOf(view), WindowOf(view));
}

}  // namespace Brivant::Graphics::Testing
