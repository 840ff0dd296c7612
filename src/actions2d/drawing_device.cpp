/*
 * Keeps the device state that primitives share: the running depth that orders them, the flush
 * before a glyph page, and the choice of line patterns to emulate. It also shortens dash walks
 * that start outside the window, by counting the whole steps that lead up to it.
 */
#include "actions2d/drawing_device.h"

#include <algorithm>

#include "engine/resources.h"

namespace Brivant::Graphics {
namespace {

uint64_t g_driversCreated = 0;

/// The one custom dash list that the driver draws itself.
constexpr uint16_t kEmulatedDashes[] = {12, 2, 6, 6};

/// How many steps it takes to enter [0, extent] from outside; 0 from inside, or when the steps lead away.
double StepsToReach(double position, double step, double extent) {
    // The sign tests rule out a zero divisor and keep the quotient positive: from -30 in steps of
    // 3 it is 10.
    if (step > 0 && position < 0)
        return -position / step;
    if (step < 0 && position > extent)
        return (extent - position) / step;
    return 0;
}

}  // namespace

DrawingDevice::DrawingDevice() : m_serial(++g_driversCreated) {}

DrawingDevice::~DrawingDevice() = default;

void DrawingDevice::FlushForGlyphPage() {
    // The per-pixel lists sort their fragments, so there the text may be drawn out of turn.
    if (m_transparencyActive)
        FlushGroups(HQ2D::RendererBit::Text);
    else
        flush(false);
}

float DrawingDevice::StepDrawOrder(const ZT_Rendition& rendition) {
    CloseTexturedRun();
    if (!m_drawOrder.enabled) {
        m_drawOrder.depthScale = DrawOrder::kStep;
        m_drawOrder.depth = 0;
        return DepthOutsideDrawOrder();
    }

    m_drawOrder.depthScale = 0;
    m_drawOrder.depth -= DrawOrder::kStep;
    // Depth falls with each primitive; once it reaches zero, the used-up order is dealt with
    // before numbering restarts from the first depth.
    if (m_drawOrder.depth <= 0) {
        DrawOrderUsedUp(rendition);
        m_drawOrder.depth = DrawOrder::kFirstDepth;
    }
    EnterOrderedView(rendition);
    return m_drawOrder.depth;
}

// A custom list matches when it begins with the four emulated values; a shorter one does not.
bool DrawingDevice::MatchesSpecialLinePattern(const ZT_Rendition& rendition) const {
    switch (rendition.line_pattern()) {
        case ZT_Line_Pattern::Selection: return true;
        case ZT_Line_Pattern::Dotted:
        case ZT_Line_Pattern::FineDotted: return m_extraLinePatterns;
        case ZT_Line_Pattern::Custom:
            return std::ranges::mismatch(kEmulatedDashes, rendition.dash_list()).in1 == std::end(kEmulatedDashes);
        default: return false;
    }
}

double DrawingDevice::DashStepsToWindow(const ZT_Point_D& position, const ZT_Vector_D& step, double width,
                                        double height) {
    // The walk must be within both extents at once, so the slower axis decides.
    return std::max(StepsToReach(position.x, step.x, width), StepsToReach(position.y, step.y, height));
}

bool DrawingDevice::SkipDashStepsOutsideWindow(int32_t& count, const ZT_Vector_D& step, ZT_Point_D& position,
                                               double width, double height, bool& parity, bool& skipped) const {
    // Set for a long walk even if no step is then dropped. The product is taken in 64 bits because
    // doubling an int could overflow.
    skipped = count > 2 * int64_t{std::max(m_window.deviceSize.width, m_window.deviceSize.height)};
    if (!skipped)
        return true;

    const double outside = DashStepsToWindow(position, step, width, height);
    if (outside > count)
        return false;
    // Truncation stops the walk just short of the window. From 7.4 steps, 7 are dropped and parity
    // turns false, so a gap comes next; below 2, parity keeps the caller's value.
    if (outside >= 2) {
        const auto steps = static_cast<int32_t>(outside);
        position = position + step * steps;
        count -= steps;
        parity = steps % 2 == 0;
    }
    return true;
}

}  // namespace Brivant::Graphics
