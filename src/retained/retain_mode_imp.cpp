/*
 * Stands between the host and the driver's bucket manager: it tests whether a primitive may be
 * retained at the current level and state, and passes on what it accepts. A refused add answers an
 * empty handle before the manager is reached, so the host can draw the primitive itself.
 * UpdateLogicalCoordinates has to come before the first arc, because its scale ratio decides what
 * counts as a circle and arcs are refused while there is no matrix. The manager is made when the
 * mode is first allowed and outlives a switch-off, so the add and draw paths test both the manager
 * and the enabled flag.
 */
#include "retained/retain_mode_imp.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "hq2d/styles.h"

namespace Brivant::Graphics {

namespace {

/// Arcs that are this close to round in the view are drawn as circles; a view that shrinks them far is forgiving.
constexpr double kCircleTolerance = 0.5;
constexpr double kShrunkCircleTolerance = 10.0;
constexpr float kShrunkScale = 0.01f;
/// What is not a circle may be at most twice as long as it is wide.
constexpr double kMaxAxisRatio = 2.0;

bool HasLineType(const ZT_Rendition& rendition) {
    return rendition.line_type_set() != ZT_Line_Type_Set::None;
}

}  // namespace

// Without a process, or with the mode not allowed, the manager stays null and the calls that need
// it are refused until Enable makes one.
VXRetainModeImp::VXRetainModeImp(RMDriverLink& driver) : m_driver(driver) {
    const RMProcess* process = m_driver.Process();
    if (process && process->IsRetainedModeOn() && !process->AreDriversDisabled() && !process->RequiresFallback()) {
        m_manager = std::make_unique<RMBucketManager>(m_driver);
        m_enabled = true;
    }
}

// Goes to the manager directly, since the member ClearAll returns early when the mode is off and
// would flush the frame first.
VXRetainModeImp::~VXRetainModeImp() {
    if (m_manager)
        m_manager->ClearAll();
}

// A missing process counts as disabled, so testing this first in a chain of || keeps the later
// tests from reaching through a null process.
bool VXRetainModeImp::IsDisabled() const {
    const RMProcess* process = m_driver.Process();
    return !process || process->AreDriversDisabled();
}

// A missing process counts as allowed here, which is why Enable asks for the process separately.
bool VXRetainModeImp::AllowedForDriver() const {
    const RMProcess* process = m_driver.Process();
    return !process || !process->RequiresFallback();
}

// A request to switch on that is not allowed falls through to the switching off below, so the call
// leaves the mode either on with a manager or off.
void VXRetainModeImp::Enable(bool on) {
    if (on && AllowedForDriver() && m_driver.Process()) {
        if (!m_manager)
            m_manager = std::make_unique<RMBucketManager>(m_driver);
        m_enabled = true;
        return;
    }
    // The buckets go as at a clear, and with them what the frame has queued so far: that is drawn first.
    ClearAll();
    // Cleared after ClearAll and not before, because ClearAll does nothing once the flag is false
    // and the buckets would stay.
    m_enabled = false;
}

// Derives scale and offset for each axis so that `from` lands on `to`. With x from 100..1100 to
// 0..500 the scale is 500 / 1000 = 0.5 and the offset 0 - 100 * 0.5 = -50, so 100 maps to 0 and
// 1100 to 500.
bool VXRetainModeImp::UpdateLogicalCoordinates(const RMLogicalRect& from, const RMLogicalRect& to) {
    if (IsDisabled())
        return false;
    // The differences are taken in 32 bits; an empty `from` gives an infinite scale, which is kept.
    const auto extent = [](int32_t low, int32_t high) {
        // The subtraction is unsigned because it may wrap, where a signed overflow would be
        // undefined.
        return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low)));
    };
    m_scaleX = extent(to.minX, to.maxX) / extent(from.minX, from.maxX);
    m_offsetX = to.minX - from.minX * m_scaleX;
    m_scaleY = extent(to.minY, to.maxY) / extent(from.minY, from.maxY);
    m_offsetY = to.minY - from.minY * m_scaleY;
    // Turns a length along x into the length along y that looks the same in the view. With scales
    // 0.5 and 0.25 the ratio is 2, so radii of 10 and 20 are round on screen.
    m_scaleRatio = m_scaleX / m_scaleY;

    auto matrix =
        std::make_shared<std::array<float, 16>>(std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    (*matrix)[0] = static_cast<float>(m_scaleX);
    (*matrix)[5] = static_cast<float>(m_scaleY);
    (*matrix)[12] = static_cast<float>(m_offsetX);
    (*matrix)[13] = static_cast<float>(m_offsetY);
    // A new array replaces the old one instead of being written over, so whoever still shares the
    // earlier matrix keeps consistent values.
    m_matrix = std::move(matrix);

    // The driver gets the view even when the mode is off; the answer tells whether it is on.
    m_driver.SetLogicalViewport(from, to);
    return m_enabled;
}

// The lookup of the pattern row stands last, so a line refused for another reason does not reach
// the pattern table. Transparency matters at Medium alone, while a line type is refused at Basic
// and Medium alike.
bool VXRetainModeImp::RefusesLine(const ZT_Rendition& rendition) const {
    const bool lowLevelLineType = IsBasicOrMedium() && HasLineType(rendition);
    const bool transparentAtMedium = Level() == int32_t(RMLevel::Medium) && IsTransparent(rendition);
    return IsDisabled() || IsOff() || lowLevelLineType || rendition.line_pattern() != 0 || IsOutsideLongTermData() ||
           transparentAtMedium || !HQ2D::HQLinePatternHasRow(m_driver.BuildContext(), rendition);
}

RMHandle VXRetainModeImp::AddSegments(const ZT_Rendition& rendition, int32_t pointCount, const RMPoint* points) {
    // The count is tested before it is cast to size_t, as a negative one would turn into a huge
    // span.
    if (RefusesLine(rendition) || pointCount < 2 || !points)
        return {};
    return m_manager->AddSegments(rendition, {points, static_cast<size_t>(pointCount)});
}

RMHandle VXRetainModeImp::AddPolyline(const ZT_Rendition& rendition, uint32_t pointCount, const RMPoint* points) {
    if (RefusesLine(rendition) || pointCount < 2 || !points)
        return {};
    return m_manager->AddPolyline(rendition, {points, pointCount});
}

RMHandle VXRetainModeImp::AddPolylines(const ZT_Rendition& rendition, int32_t count, const int32_t* pointCounts,
                                       const RMPoint* points) {
    // The two arrays and the number of polylines are tested here; the single point counts go to
    // the manager as they are.
    if (RefusesLine(rendition) || count < 1 || !pointCounts || !points)
        return {};
    return m_manager->AddPolylines(rendition, {pointCounts, static_cast<size_t>(count)}, points);
}

RMHandle VXRetainModeImp::AddDots(const ZT_Rendition& rendition, uint32_t count, const RMPoint* points) {
    // IsDisabled has to come first: Level() reads the process without a null test.
    if (IsDisabled() || IsOff() || rendition.line_weight() >= 2 || IsOutsideLongTermData() || !points ||
        (Level() == int32_t(RMLevel::Medium) && IsTransparent(rendition)))
        return {};
    return m_manager->AddDots(rendition, {points, count});
}

// Brings the x radius to the y scale and compares. Radii of 100 and 50 at a ratio of 0.502 give
// 50.2 against 50, which is within 0.5 and so a circle. Reads the matrix without a test, so the
// caller must have made sure that there is one.
bool VXRetainModeImp::IsCircle(IntPoint radii) const {
    const double rx = radii.x * m_scaleRatio;
    const double tolerance = std::fabs((*m_matrix)[0]) < kShrunkScale ? kShrunkCircleTolerance : kCircleTolerance;
    return std::fabs(rx - radii.y) < tolerance;
}

RMHandle VXRetainModeImp::AddEllipticalArc(const ZT_Rendition& rendition, const RMPoint* center, const RMPoint* radii,
                                           float startAngle, float endAngle, float rotation) {
    if (IsDisabled() || IsOff() || IsBasicOrMedium() || rendition.line_pattern() != 0 || IsOutsideLongTermData() ||
        !center || !radii || !m_matrix)
        return {};
    const bool circle = IsCircle(*radii);
    if (!circle) {
        const double ratio = radii->x * m_scaleRatio / radii->y;
        // The bounds are written as negated comparisons so that a ratio that is not a number, as
        // from a zero radius under an infinite scale, is refused too. Radii of 30 and 10 at an
        // equal scale give 3 and are refused; 15 and 10 give 1.5 and pass.
        if (IsPatterned(rendition) || rendition.line_weight() >= 2 || !(ratio <= kMaxAxisRatio) ||
            !(ratio >= 1 / kMaxAxisRatio))
            return {};
    }
    if (!HQ2D::HQArcPatternHasRow(m_driver.BuildContext(), rendition))
        return {};
    return m_manager->AddEllipticalArc(rendition, *center, *radii, startAngle, endAngle, rotation, circle);
}

// Medium takes opaque colours only. Without vertex colours the rendition's colour decides; with
// them up to four are looked at one by one, and a longer list is refused unread while transparency
// is on.
bool VXRetainModeImp::PassesMediumTransparency(const ZT_Rendition& rendition, const ZT_RGB32* colors,
                                               uint32_t vertices) const {
    constexpr uint32_t kMostColoredVertices = 4;
    if (Level() != int32_t(RMLevel::Medium) || !rendition.transparency())
        return true;
    if (!colors)
        return rendition.color().is_opaque();
    if (vertices > kMostColoredVertices)
        return false;
    return std::all_of(colors, colors + vertices, std::mem_fn(&ZT_RGB32::is_opaque));
}

RMHandle VXRetainModeImp::AddTriangleStrip(const ZT_Rendition& rendition, int32_t vertexCount, const RMPoint* points,
                                           const ZT_RGB32* colors) {
    if (IsDisabled() || IsOff() || rendition.face_mode() != ZT_Face_Mode::Solid || IsOutsideLongTermData() ||
        vertexCount < 3 || !points || !PassesMediumTransparency(rendition, colors, static_cast<uint32_t>(vertexCount)))
        return {};
    return m_manager->AddTriangleStrip(rendition, {points, static_cast<size_t>(vertexCount)}, colors);
}

RMHandle VXRetainModeImp::AddTriangleStrips(const ZT_Rendition& rendition, int32_t count, const int32_t* vertexCounts,
                                            const RMPoint* points, const ZT_RGB32* colors) {
    if (IsDisabled() || IsOff() || rendition.face_mode() != ZT_Face_Mode::Solid || IsOutsideLongTermData() ||
        count < 1 || !points)
        return {};
    // At Medium only a few coloured vertices are looked at: the running total stops once it is past four.
    uint32_t vertices = 3;
    if (vertexCounts) {
        vertices = 0;
        // Counts of 3 and 3 stop at 6, which is enough to refuse. Stopping there also keeps the
        // sum from wrapping, since at most 4 is in it before an addition, and a negative count
        // adds nothing.
        for (int32_t strip = 0; strip < count && vertices <= 4; ++strip)
            vertices += static_cast<uint32_t>(std::max(vertexCounts[strip], 0));
    }
    if (!PassesMediumTransparency(rendition, colors, vertices))
        return {};
    return m_manager->AddTriangleStrips(rendition, count, vertexCounts, points, colors);
}

bool VXRetainModeImp::DrawHandle(const RMHandle& handle, const ZT_Rendition& rendition) {
    if (IsDisabled() || IsOff() || IsOutsideLongTermData())
        return false;
    // A handle whose bucket is gone or whose weight differs answers false, which tells the host to
    // add the primitive again.
    RMDrawBucket* bucket = m_manager->Find(handle);
    if (!bucket || !bucket->MatchesWeight(handle.datum, rendition.line_weight()))
        return false;
    if (m_driver.Process()->IsHQ2DUsable())
        m_driver.SyncRendition(rendition);
    m_manager->AppendToFrame(handle, *bucket, rendition);
    return true;
}

bool VXRetainModeImp::DrawHandles(int32_t count, const RMHandle* handles, const ZT_Rendition& rendition) {
    if (IsDisabled() || IsOff() || IsOutsideLongTermData())
        return false;
    // An empty list counts as drawn, but only after the state tests, so it still answers false
    // while the mode is off.
    if (count < 1)
        return true;
    return handles && m_manager->DrawHandles({handles, static_cast<size_t>(count)}, rendition);
}

// Works outside long-term drawing too, so a host can release between frames. With the mode off the
// handle is ignored.
void VXRetainModeImp::ReleaseHandle(const RMHandle& handle) {
    if (!IsOff())
        m_manager->ReleaseHandle(handle);
}

void VXRetainModeImp::ClearAll() {
    if (!m_enabled || !m_manager)
        return;
    // The primitives that the frame has queued so far were asked for before the clear: they are drawn first, into
    // the driver's own targets, which a picture nested in its own has taken for the while.
    if (m_driver.IsPictureSuspended()) {
        // What is queued has to survive here, because the driver's own targets are not bound and a
        // flush would draw into those of the nested picture.
        m_manager->ClearAllButQueued();
        return;
    }
    m_manager->FlushFrame();
    m_manager->ClearAll();
}

void VXRetainModeImp::QueryStatistics(uint64_t& reserved, uint64_t& bufferBytes, uint64_t& handleCount) {
    // Zeroed first, so a driver that has no manager reports zeros and not what the caller had in
    // the variables.
    reserved = bufferBytes = handleCount = 0;
    if (m_manager)
        m_manager->QueryStatistics(reserved, bufferBytes, handleCount);
}

}  // namespace Brivant::Graphics
