// The engine path's smooth, wide and glowing lines in a steady frame: what each flush of their batches uploads, the
// bytes that a point and a segment take, and what the module takes from the heap for each line.
#include <zarvo/material.h>

#include <qrn/diagnostics.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "measurements.h"

namespace Brivant::Bench {
namespace {

/// 200,000 point records: several flushes of a batch, whose record texture holds 32,768.
constexpr size_t kEngineLines = 100'000;
constexpr uint32_t kGlowColor = 0xFF4DA3FF;
constexpr uint32_t kGlowWidth = 3;
constexpr int32_t kWideWeight = 3;

enum class LineKind { Smooth, Wide, Glow };

LineKind KindOf(std::string_view figure) {
    if (figure.find("_wide_") != std::string_view::npos)
        return LineKind::Wide;
    if (figure.find("_glow_") != std::string_view::npos)
        return LineKind::Glow;
    return LineKind::Smooth;
}

/// The instanced draws in the engine's draw log: one for each flush of a smooth or wide line batch.
size_t InstancedDraws(const std::vector<QRN::Diagnostics::LogRecord>& log) {
    return static_cast<size_t>(std::ranges::count_if(log, [](const QRN::Diagnostics::LogRecord& record) {
        return record.kind == QRN::Diagnostics::LogKind::Draw && record.instances > 0;
    }));
}

}  // namespace

double Measurements::EngineLineWork(std::string_view figure) {
    if (!m_enginePath)
        throw std::runtime_error("only the engine path draws these lines through its own batches");
    const LineKind kind = KindOf(figure);
    ZT_Rendition pen = m_view.Pen(kLineColor);
    pen.set_anti_aliasing(true);
    if (kind == LineKind::Wide)
        pen.set_line_weight(kWideWeight);
    if (kind == LineKind::Glow)
        pen.set_material(
            ZT_Glow_Material({ZT_RGB32::from_argb(kGlowColor), ZT_RGB32::from_argb(kLineColor), kGlowWidth}));
    // The engine path takes a wide line only while the host orders its primitives; Quib mode stays off, so the
    // 2D pipeline takes none.
    const bool savedOrder = m_drawOrder;
    m_drawOrder = kind == LineKind::Wide;
    const auto drawLines = [&] {
        for (const Segment& segment : std::span(m_segments).first(kEngineLines))
            m_view.Draw(ZT_Actions::Polyline<ZT_Space::kDC>, pen, 2, segment.ends);
    };

    const HMODULE module = m_module.Library().Handle();
    if (!m_allocations)
        m_allocations.emplace(module);
    // The first frame makes the materials and batches; the second is steady.
    Frame(drawLines);
    EngineWork before;
    EngineWork after;
    uint64_t allocationsBefore = 0;
    uint64_t allocationsAfter = 0;
    size_t flushes = 0;
    Frame([&] {
        // The window's fill is drawn first, so that only the lines' batches are counted.
        m_view.Device().flush(false);
        QRN::Diagnostics::LogDraws(true);
        before = ReadEngineWork(module);
        allocationsBefore = m_allocations->Count();
        drawLines();
        m_view.Device().flush(false);
        allocationsAfter = m_allocations->Count();
        after = ReadEngineWork(module);
    });
    // Read once the frame has been read back, so that the draw thread has made every draw.
    flushes = InstancedDraws(QRN::Diagnostics::DrawLog());
    QRN::Diagnostics::LogDraws(false);
    m_drawOrder = savedOrder;

    if (figure.ends_with("_allocations"))
        return static_cast<double>(allocationsAfter - allocationsBefore) / kEngineLines;
    if (kind == LineKind::Glow)
        throw std::runtime_error("glow lines are measured for their allocations alone");
    if (flushes == 0)
        throw std::runtime_error("the lines were drawn in no instanced batch");
    const auto perFlush = [&](uint64_t EngineWork::* count) {
        return static_cast<double>(after.*count - before.*count) / static_cast<double>(flushes);
    };
    if (figure.ends_with("_texture_uploads_per_flush"))
        return perFlush(&EngineWork::textureUploads);
    if (figure.ends_with("_instance_uploads_per_flush"))
        return perFlush(&EngineWork::vertexUploads);
    if (figure.ends_with("_index_uploads_per_flush"))
        return perFlush(&EngineWork::indexUploads);
    if (figure.ends_with("_bytes_per_point"))
        return static_cast<double>(after.textureBytes - before.textureBytes) / (2.0 * kEngineLines);
    if (figure.ends_with("_bytes_per_segment")) {
        const uint64_t vertexBytes =
            (after.uploadedBytes - before.uploadedBytes) - (after.indexBytes - before.indexBytes);
        return static_cast<double>(vertexBytes) / kEngineLines;
    }
    throw std::runtime_error("nothing is measured as " + std::string(figure));
}

}  // namespace Brivant::Bench
