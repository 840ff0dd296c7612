// The named options of the 2D device in a call stream: the commands and queries that a host calls during a picture,
// and the settings that it changes between pictures and that take effect at the next establish.
//
// The compared stream gives them values whose effect both APIs draw alike; the hostile one now and then an edge value,
// or null where the option takes a pointer that may be null. What a setting changes is put back as each seed starts,
// and before the ordinary frame that a hostile seed must leave drawable.
//
// Left out of both streams, since the stream must keep its device: "Window ID As Device" false and "Context ID", which
// take the window from the device, and "Virtual Device", which chooses the API of a device that exists already.
#pragma once

#include <span>

#include "driver/host_interface.h"

namespace Brivant::Host {
class View;
}

namespace Brivant::Graphics::Testing {

struct CallContext;
struct CallKind;
class CallValues;

/// The view's window as a logical rectangle: what a logical mapping of the window onto itself maps from and to.
RMLogicalRect WindowOf(const Host::View& view);
/// Tells the host library where the view's driver has been told that logical rectangle `from` lands: on `to`, as the
/// host that maps them knows, so that its own routines lay only what can show of a logical line.
void TellHostWhereLogicalPointsLand(Host::View& view, const RMLogicalRect& from, const RMLogicalRect& to);

/// The calls during a picture, as entries of the stream's table of kinds.
std::span<const CallKind> OptionCallKinds();

// Brackets around one other call.

/// "BeginDrawQuibHighlightData" and "EndDrawQuibHighlightData".
void CallHighlighted(CallContext& context);
/// "BeginQuibLongterm" and "EndQuibLongterm".
void CallInLongTermMode(CallContext& context);
/// "BeginCopyQuibLongTermImage" and "EndCopyQuibLongTermImage".
void CallCopyingLongTermImage(CallContext& context);

// Commands and queries.

/// "ClearQuibTargets", with the picture's window colour or another.
void ClearLongTermTargets(CallContext& context);
/// "SetQuibMode".
void SetQuibMode(CallContext& context);
/// "SetInvalidGeometry", and "GetInvalidGeometry", which must answer what was set.
void MarkInvalidGeometry(CallContext& context);
/// "Driver THIS", "Logical Transformation Mode", "RequireFallback", "RequireRedrawScreen" and "GetImageFromHandle".
void AskTheDriver(CallContext& context);
/// The retained mode's statistics, whose first figure is always 0.
void QueryRetainedStatistics(CallContext& context);
/// "VX Flush", through a host handle.
void FlushThroughHandle(CallContext& context);
/// The status queries of "Driver Status Callback Tramel" and of the function that establish stores for the
/// application; they handle no query, and answer 0.
void QueryStatus(CallContext& context);
/// The private interface's "EnableExtraLinePatterns".
void SwitchExtraLinePatterns(CallContext& context);
/// A logical mapping through "Set Logical Bound" and "LogicalCoordinatesUpdater": the window onto itself, a part of
/// it magnified, or the view panned.
void MapLogicalCoordinates(CallContext& context);

// Between pictures.

/// Switches the retained mode of the whole process on or off through `view` ("Enable2DRetainMode"), as every stream
/// and player does, so that `RetainModeSwitchedOn` knows.
void SwitchRetainMode(Host::View& view, bool on);
/// Whether the last switch of the retained mode that this process made turned it on: a view among several draws under
/// what the others last set. While it is off the driver takes no logical rectangles, and a view keeps mapping logical
/// points by those that it took last, of whatever size its window then had.
bool RetainModeSwitchedOn();

/// Now and then a backing scale, quality options, process-wide switches, a viewport or a status variable, each
/// followed by an establish.
void ChangeSettings(Host::View& view, CallValues& values);
/// What every seed starts from: the defaults of all that `ChangeSettings` and the calls above change. The stream's
/// own size and level, set after it, put back the window, the viewport and the transparency switch.
void RestoreSettings(Host::View& view);
/// Maps the host's logical coordinates onto the view's window as it is now, as the retained mode, which
/// `RestoreSettings` switches on, lets a host do.
void MapLogicalOntoWindow(Host::View& view);

}  // namespace Brivant::Graphics::Testing
