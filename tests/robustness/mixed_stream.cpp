#include "mixed_stream.h"

#include <qrn/diagnostics.h>
#include <zarvo/actions.h>

#include <algorithm>
#include <cstdio>
#include <format>
#include <span>
#include <utility>

#include "device3d/host_interface_3d.h"
#include "driver/host_interface.h"
#include "option_calls.h"
#include "retained_calls.h"

namespace Brivant::Graphics::Testing {
namespace {

namespace Record = ZT_Actions;

/// Views alive at once: enough for a picture nested in another beside a third view.
constexpr size_t kMostViews = 3;
/// Read-backs kept for other views: the oldest goes first.
constexpr size_t kMostImages = 8;
/// Stale handles kept.
constexpr size_t kMostStaleHandles = 64;
/// Of the hostile turns, one in this many loses the device, at one of the first calls of its pictures: about one seed
/// in ten, since a lost device ends its seed.
constexpr int kTurnsPerDeviceLoss = 64;
constexpr int kLossPoints = 24;
/// Mixed into a turn's seed for the numbers of its device loss, which the turn's own numbers do not see.
constexpr uint64_t kLossNumbers = 0x4C4F5354;

std::string NameOf(const MixedView& view) {
    return std::format("{} view {}", view.device3D ? "3D" : "2D", view.number);
}

RetainModeInterface* RetainedOf(Host::View& view) {
    return Options::RetainMode.In(view.Device().offered_options());
}

}  // namespace

uint64_t MixedViewSeed(uint64_t seed, uint64_t view) {
    return seed * 0x100000001B3 ^ view * 0x9E3779B97F4A7C15;
}

MixedStream::MixedStream(uint64_t seed, Hostility hostility, const PatternPool& patterns,
                         const Host::DriverModule& module, std::wstring virtualDevice, bool nullHandles,
                         bool staleHandles, bool records3D, bool shadowsAndLayer)
    : m_seed(seed),
      m_hostility(hostility),
      m_turnSeeds(seed ^ 0x4D49584544),
      m_random(0),
      m_patterns(patterns),
      m_module(module),
      m_virtualDevice(std::move(virtualDevice)),
      m_nullHandles(nullHandles),
      m_keepsHostObjects(staleHandles),
      m_records3D(records3D),
      m_shadowsAndLayer(shadowsAndLayer) {}

MixedStream::~MixedStream() {
    // The images that a 3D device read back let go of their targets as it goes; those of a 2D one are its own.
    m_images.clear();
    m_views.clear();
}

int64_t MixedStream::Pictures() const {
    int64_t pictures = m_deletedPictures;
    for (const MixedView& view : m_views)
        pictures += view.pictures;
    return pictures;
}

int64_t MixedStream::Calls() const {
    int64_t calls = m_deletedCalls;
    for (const MixedView& view : m_views)
        calls += view.stream->Calls();
    return calls;
}

int64_t MixedStream::DrawsByHandle() const {
    int64_t draws = m_deletedDrawsByHandle;
    for (const MixedView& view : m_views)
        draws += view.stream->DrawsByHandle();
    return draws;
}

bool MixedStream::RedrawNeeded() const {
    return m_deletedRedrawNeeded ||
           std::ranges::any_of(m_views, [](const MixedView& view) { return view.stream->RedrawNeeded(); });
}

std::string MixedStream::LastCall() const {
    std::string call = m_lastTurn;
    for (const MixedView& view : m_views) {
        if (*view.stream->LastCall()) {
            call += " (last call of a view: ";
            call += view.stream->LastCall();
            call += ")";
        }
    }
    return call;
}

void MixedStream::Note(std::string turn) {
    m_lastTurn = std::move(turn);
    if (m_trace) {
        std::printf("turn: %s\n", m_lastTurn.c_str());
        std::fflush(stdout);
    }
}

void MixedStream::PlayTurn(bool made) {
    const uint64_t turnSeed = m_turnSeeds.Next();
    m_random = StreamRandom(turnSeed);
    StreamRandom loss(turnSeed ^ kLossNumbers);
    m_lossAt = IsHostile() && loss.OneIn(kTurnsPerDeviceLoss) ? loss.Below(kLossPoints) : -1;
    m_turnCalls = 0;
    m_lostInTurn = false;
    try {
        PlayTurnOf(made);
    } catch (const std::exception&) {
        QRN::Diagnostics::SetFaults({});
        // Once the device is lost, a host's call may fail; what matters is that the driver comes through.
        if (!m_lostInTurn)
            throw;
    }
    if (m_lostInTurn)
        QRN::Diagnostics::SetFaults({});
}

void MixedStream::LoseDevice() {
    if (m_trace) {
        std::printf("the device lost\n");
        std::fflush(stdout);
    }
    m_lostInTurn = true;
    QRN::Diagnostics::SetFaults({.deviceLost = true});
}

void MixedStream::DrawPictureCalls(MixedView& view, int count) {
    count = std::min(count, view.stream->PictureCallsLeft());
    const int before = m_lossAt - m_turnCalls;
    if (before >= 0 && before < count) {
        view.stream->DrawPictureCalls(*view.view, before);
        LoseDevice();
        view.stream->DrawPictureCalls(*view.view, count - before);
    } else {
        view.stream->DrawPictureCalls(*view.view, count);
    }
    m_turnCalls += count;
}

void MixedStream::EndPicture(MixedView& view) {
    DrawPictureCalls(view, view.stream->PictureCallsLeft());
    ++view.pictures;
    if (!m_lostInTurn) {
        const Host::Picture picture = view.stream->EndPicture(*view.view);
        if (m_onPicture)
            m_onPicture(view, picture);
        return;
    }
    // A lost device may give no picture to read back, and the turn goes on.
    try {
        view.stream->EndPicture(*view.view);
    } catch (const std::exception&) {
    }
}

void MixedStream::PlayTurnOf(bool made) {
    if (!made)
        return;
    if (m_made == 0) {
        // Which kind comes first changes which device makes the process's shared renderers.
        const bool first3D = m_random.OneIn(2);
        MakeView(first3D);
        MakeView(!first3D);
        return;
    }
    const int roll = m_random.Below(IsHostile() ? 12 : 10);
    if (m_views.empty() || (roll == 0 && m_views.size() < kMostViews)) {
        MakeView(m_random.OneIn(2));
        return;
    }
    const auto pick = [&] { return static_cast<size_t>(m_random.Below(static_cast<int>(m_views.size()))); };
    if (roll == 1) {
        DeleteView(pick());
        return;
    }
    if (roll <= 3 && m_views.size() >= 2) {
        const size_t outer = pick();
        size_t inner = pick();
        if (inner == outer)
            inner = (inner + 1) % m_views.size();
        Nest(outer, inner);
        return;
    }
    if (roll >= 10) {
        DrawForeign(pick());
        return;
    }
    DrawOn(pick());
}

void MixedStream::MakeView(bool device3D) {
    Note(std::format("make {} view {}", device3D ? "3D" : "2D", m_made + 1));
    // Now and then the device of another view by "Window ID", as a host that hands every view the same device.
    void* native = nullptr;
    if (!m_views.empty() && m_random.OneIn(3)) {
        MixedView& other = m_views[static_cast<size_t>(m_random.Below(static_cast<int>(m_views.size())))];
        if (void* (*const device)() = other.view->Find(Options::GetGPUDevice))
            native = device();
        if (m_trace && native) {
            std::printf("on the device of %s\n", NameOf(other).c_str());
            std::fflush(stdout);
        }
    }
    MixedView made;
    made.number = ++m_made;
    made.device3D = device3D;
    made.view = std::make_unique<Host::View>(m_module, Host::ViewSettings{.width = kOrdinaryWidth,
                                                                          .height = kOrdinaryHeight,
                                                                          .virtualDevice = m_virtualDevice,
                                                                          .nativeDevice = native,
                                                                          .device3D = device3D});
    SwitchRetainMode(*made.view, true);
    // A 3D view plays its 3D records too, as the 3D device's own stream does.
    made.stream =
        std::make_unique<CallStream>(MixedViewSeed(m_seed, made.number), m_hostility, m_patterns, !IsHostile(), true,
                                     device3D && (IsHostile() || m_records3D), device3D && m_shadowsAndLayer,
                                     device3D && m_nullHandles, device3D && m_keepsHostObjects);
    made.stream->Trace(m_trace, std::format("view {}: ", made.number));
    made.stream->SetLevelAfterEachChange();
    if (const auto keep = m_keepCalls.find(made.number); keep != m_keepCalls.end())
        made.stream->KeepOnly(keep->second);
    made.stream->Start(*made.view);
    m_views.push_back(std::move(made));
}

void MixedStream::DeleteView(size_t index) {
    Note(std::format("delete {}", NameOf(m_views[index])));
    MixedView& view = m_views[index];
    m_deletedPictures += view.pictures;
    m_deletedCalls += view.stream->Calls();
    m_deletedDrawsByHandle += view.stream->DrawsByHandle();
    m_deletedRedrawNeeded = m_deletedRedrawNeeded || view.stream->RedrawNeeded();
    for (const RetainedEntry& entry : view.stream->RetainedEntries()) {
        if (m_staleHandles.size() < kMostStaleHandles)
            m_staleHandles.push_back(entry.handle);
    }
    // The stream goes before its view, whose device its shadow maps give their null values as they go: moving the
    // later views down would let go of the view first.
    view.stream.reset();
    m_views.erase(m_views.begin() + static_cast<std::ptrdiff_t>(index));
}

void MixedStream::PrepareView(MixedView& view) {
    if (view.pictures > 0)
        view.stream->ChangeView(*view.view);
    else
        view.view->SetLevel(view.stream->CurrentLevel());
    if (m_trace) {
        std::printf("%s: level %d, %d x %d\n", NameOf(view).c_str(), static_cast<int>(view.stream->CurrentLevel()),
                    view.view->Width(), view.view->Height());
        std::fflush(stdout);
    }
}

void MixedStream::BeginPicture(MixedView& view) {
    view.retainedContentLost = false;
    view.retainModeOff = !RetainModeSwitchedOn();
    if (RetainModeInterface* retained = RetainedOf(*view.view); retained && !view.stream->RetainedEntries().empty()) {
        uint64_t reserved = 0;
        uint64_t bufferBytes = 0;
        uint64_t handles = 0;
        retained->QueryStatistics(reserved, bufferBytes, handles);
        view.retainedContentLost = handles == 0;
    }
    view.stream->BeginPicture(*view.view);
}

void MixedStream::KeepReadBack(MixedView& view) {
    if (!IsHostile() || !m_random.OneIn(3))
        return;
    Host::View& host = *view.view;
    ZT_Shared_Image image;
    if (m_random.OneIn(3)) {
        host.Draw(Record::CreateImageTarget, image);
    } else {
        const ZT_Raster_Format format = m_random.OneIn(2) ? ZT_Raster_Format::Any : ZT_Raster_Format::RGB32;
        host.Draw(Record::ReadColorImageDCI, host.Pen(0xFF000000), {0, host.Height() - 1}, {host.Width() - 1, 0},
                  format, image);
    }
    if (!image)
        return;
    if (m_images.size() == kMostImages)
        m_images.erase(m_images.begin());
    m_images.push_back(std::move(image));
}

void MixedStream::DrawOn(size_t index) {
    Note(std::format("a picture on {}", NameOf(m_views[index])));
    MixedView& view = m_views[index];
    PrepareView(view);
    BeginPicture(view);
    DrawPictureCalls(view, view.stream->PictureCallsLeft());
    KeepReadBack(view);
    EndPicture(view);
}

void MixedStream::Nest(size_t outer, size_t inner) {
    Note(std::format("a picture on {} within one on {}", NameOf(m_views[inner]), NameOf(m_views[outer])));
    MixedView& around = m_views[outer];
    MixedView& within = m_views[inner];
    m_drawnUnder.reset();
    PrepareView(around);
    PrepareView(within);
    BeginPicture(around);
    DrawPictureCalls(around, m_random.Between(0, around.stream->PictureCallsLeft()));
    BeginPicture(within);
    EndPicture(within);
    if (within.stream->CurrentLevel() != around.stream->CurrentLevel())
        m_drawnUnder = NestedLevel{.device3D = within.device3D, .level = within.stream->CurrentLevel()};
    EndPicture(around);
    m_drawnUnder.reset();
}

void MixedStream::DrawForeign(size_t index) {
    Note(std::format("what others gave, on {}", NameOf(m_views[index])));
    MixedView& view = m_views[index];
    Host::View& host = *view.view;
    PrepareView(view);
    BeginPicture(view);
    DrawPictureCalls(view, m_random.Between(0, view.stream->PictureCallsLeft()));

    // Handles of the other views, live ones first, then stale ones, and a null one.
    std::vector<RMHandle> handles;
    for (const MixedView& other : m_views) {
        if (&other == &view)
            continue;
        for (const RetainedEntry& entry : other.stream->RetainedEntries())
            handles.push_back(entry.handle);
    }
    handles.insert(handles.end(), m_staleHandles.begin(), m_staleHandles.end());
    handles.push_back({});
    // Mixed with the view's own, as a host that keeps one list for all its views.
    std::vector<RMHandle> own;
    for (const RetainedEntry& entry : view.stream->RetainedEntries())
        own.push_back(entry.handle);

    const ZT_Rendition pen = host.Pen(static_cast<uint32_t>(m_random.Next()) | 0xFF000000);
    if (RetainModeInterface* retained = RetainedOf(host)) {
        view.stream->SetInLongTermData(true);
        view.stream->NoteSectionBegun();
        host.BeginLongTermData();
        const int draws = m_random.Between(1, 4);
        for (int i = 0; i < draws; ++i) {
            const RMHandle handle = m_random.Pick(handles);
            switch (m_random.Below(4)) {
                case 0:
                case 1: retained->DrawHandle(handle, pen); break;
                case 2: {
                    std::vector<RMHandle> several = {handle};
                    for (int more = m_random.Between(0, 3); more > 0; --more)
                        several.push_back(!own.empty() && m_random.OneIn(2) ? m_random.Pick(own)
                                                                            : m_random.Pick(handles));
                    retained->DrawHandles(static_cast<int32_t>(several.size()), several.data(), pen);
                    break;
                }
                // A release of another view's handle, which the view must not take for one of its own.
                default: retained->ReleaseHandle(handle); break;
            }
        }
        host.EndLongTermData();
        view.stream->SetInLongTermData(false);
    }

    // Read-backs of other views, and of this one, and a null image.
    const int images = m_random.Between(1, 3);
    for (int i = 0; i < images; ++i) {
        ZT_Shared_Image image;
        if (!m_images.empty() && !m_random.OneIn(4))
            image = m_random.Pick(m_images);
        const ZT_DCI_Point position{m_random.Between(-4, host.Width()), m_random.Between(0, host.Height() + 4)};
        host.Draw(m_random.OneIn(2) ? Record::Image2DI : Record::ImageDCI, pen, position, image);
    }
    KeepReadBack(view);
    EndPicture(view);
}

}  // namespace Brivant::Graphics::Testing
