// The batches of the 3D device's glow, and their writers: glow quads and glow triangles (material 13), whose every
// vertex carries the address of the property record of its piece, and glow points (material 14), one instance of a
// quad a point.
//
// Glow vertex, 20 bytes (line_records.h): x, y with the driver's logical offsets, z x depth scale + draw-order depth,
// the line's colour, the record's address. Property record, two texels: {a, b, c.x, c.y} and {p0, p1}, each point with
// the logical offsets, where a is the glow width x 256 + the piece's kind, b the half line weight and c the glow
// colour as red x 256 + green, blue x 256 + alpha.
// Glow point, 20 bytes a point: colour, glow colour, x, y with the offsets, z'.
//
// A piece never spans two fills: a writer flushes first when the piece's vertices, indices or record do not fit, so
// that every vertex of the piece names the record written with it. While draw order is off each call tags the batch
// with the rendition's fading level and lowers the draw-order depth: by 1e-4 for glow pieces.
#pragma once

#include <zarvo/values.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "batches/buffer_set.h"
#include "batches/instanced_line_batch.h"
#include "batches/line_records.h"
#include "effects/material.h"

namespace Brivant::Graphics {

/// The most points of one glow piece: the pieces of thick lines have at most 6, small fills up to this.
inline constexpr uint32_t kGlowPiecePoints = 64;
/// How far each unordered call lowers the draw-order depth.
inline constexpr float kGlowDepthStep = 1e-4f;

/// The property records of one line-glow batch, 64 to a row of the property texture.
class LineGlowPropertiesBufferSys {
public:
    /// `rows` of 64 records.
    LineGlowPropertiesBufferSys(BatchDriver& driver, uint32_t rows);

    uint32_t Rows() const { return m_texels.Height(); }
    bool HasTexture() const { return m_texels.Instance() != nullptr; }
    uint32_t RecordRoom() const { return m_texels.Room() / Shaders::kGlowRecordTexels; }
    uint32_t RecordCount() const { return m_texels.Count() / Shaders::kGlowRecordTexels; }
    /// The caller has measured the room. Adds the offsets to both points and answers the record's address.
    float PutRecord(const GlowPropertyRecord& record, float offsetX, float offsetY);
    GlowPropertyRecord RecordAt(uint32_t index) const;
    /// Sends the records to the texture; null without one.
    Devices::TextureInstance* Upload() { return m_texels.Upload(); }
    Devices::TextureInstance* Instance() const { return m_texels.Instance(); }
    void Reset() { m_texels.Reset(); }
    void Release() { m_texels.Release(); }
    void Restore() { m_texels.Create(); }

private:
    RecordTexture<GlowPropertyTexel> m_texels;
};

/// What a glow batch keeps beside its vertices: the fading level of what it holds.
class GlowFading {
public:
    int32_t FadingLevel() const { return m_fadingLevel; }

protected:
    /// Draws what `set` holds at another level first.
    void ChangeFadingLevel(VX_Buffers& set, int32_t level) {
        if (level != m_fadingLevel)
            set.Flush();
        m_fadingLevel = level;
    }

private:
    int32_t m_fadingLevel = 0;
};

/// Material 13's batch.
class LineGlowBuffer final : public VX_Buffers, public GlowFading {
public:
    LineGlowBuffer(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t primitive, uint32_t capacity);

    BatchDriver& Owner() const { return Driver(); }
    void SetFadingLevel(int32_t level) { ChangeFadingLevel(*this, level); }
    /// The records that the drawn vertices named go with them.
    void StagingMoved() override;
};

/// Material 18's batch.
class FaceOverlayBuffer final : public VX_Buffers, public GlowFading {
public:
    FaceOverlayBuffer(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t primitive, uint32_t capacity)
        : VX_Buffers(driver, std::move(format), primitive, MaterialKind::kFaceOverlay, capacity) {}

    void SetFadingLevel(int32_t level) { ChangeFadingLevel(*this, level); }
};

/// Material 14's batch: one quad of the point size, drawn once a point.
class PointGlowInstancedBuffer final : public VX_Buffers, public GlowFading {
public:
    PointGlowInstancedBuffer(BatchDriver& driver, Ref<Devices::VertexFormat> format, uint32_t capacity);
    ~PointGlowInstancedBuffer() override;

    void SetFadingLevel(int32_t level) { ChangeFadingLevel(*this, level); }
    float PointSize() const { return m_pointSize; }
    /// Half the quad's side, in pixels. A size of 0 or the current one changes nothing; another draws the points
    /// written at the old size first.
    void SetPointSize(float size);
    /// Readies the draw of what is pending: the quad's indices and the instances to draw from where.
    void PrepareDraw();
    const Ref<Devices::InstancedMesh>& Mesh() const { return m_mesh; }
    /// The quad the next draw reads; on Direct3D 12 a fresh one for each size, since queued draws read the last.
    const Ref<Devices::AVertexBuffer>& Quad() const { return m_quad; }

    void ReleaseResources() override;
    void RebindMeshBuffers() override;

private:
    void RestoreOwnResources() override;
    void CreateShape();
    void WriteQuad();

    float m_pointSize = 0;
    Ref<Devices::AVertexBuffer> m_quad;
    std::unique_ptr<FencedBufferRing<Devices::AVertexBuffer>> m_quadRing;  ///< On Direct3D 12.
    Ref<Devices::BaseInstanceBuffer> m_instances;
    Ref<Devices::InstancedMesh> m_mesh;
};

/// What a glow piece's record says, before the offsets: a, b, c and the piece's two points.
struct GlowPiece {
    float widthAndKind = 0;  ///< The glow width x 256 + the piece's kind.
    float halfWeight = 0;
    float redGreen = 0;  ///< Of the glow colour.
    float blueAlpha = 0;
    float startX = 0;
    float startY = 0;
    float endX = -1;  ///< (-1, -1) for pieces measured from their start alone.
    float endY = -1;
};

/// The widest glow a record can say: the glow program reads its width x 256 + its kind rounded by adding a half, which
/// a float holds only below 2^23. A glow this wide covers any window, so a wider one is drawn as this one.
constexpr float kWidestGlow = 32'767;

/// A glow's width in whole pixels, for what grows a shape or a point by it: at most `kWidestGlow`, so that a width
/// beyond the signed range does not turn negative and shrink the shape, or lose it.
constexpr int32_t GlowWidthPixels(uint32_t width) {
    return static_cast<int32_t>(std::min(width, static_cast<uint32_t>(kWidestGlow)));
}
static_assert(GlowWidthPixels(0xFFFFFFFF) == 32'767 && GlowWidthPixels(3) == 3);

/// A record's first value: the glow width, at most `kWidestGlow`, x 256 + the piece's kind.
float GlowWidthAndKind(float width, uint32_t kind);

/// The glow colour as the record's pair: red x 256 + green, blue x 256 + alpha.
GlowPiece GlowColorPair(ZT_RGB32 glow);

/// A piece of a thick glowing line or of a glow fill: `count` points (3 to `kGlowPiecePoints`) of a triangle strip, in
/// `color`. With draw order off the batch takes `fadingLevel`.
template <class P>
void EnqueueGlowStrip(BatchDriver& driver, const GlowPiece& piece, uint32_t count, const P* points,
                      const ZT_RGB32& color, int32_t fadingLevel);

/// How far each unordered face-overlay call lowers the draw-order depth.
inline constexpr float kOverlayDepthStep = 1e-5f;

/// A flat strip of `count` points laid over the picture in `color`. With draw order off the batch takes
/// `fadingLevel`, and the strip the draw-order depth lowered by `kOverlayDepthStep`; in the per-pixel lists it keeps
/// the depth that the placement gives every primitive there instead.
template <class P>
void EnqueueFaceOverlay(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32& color,
                        int32_t fadingLevel);
/// A quad of four corners in the order of its outline.
void EnqueueFaceOverlayQuad(BatchDriver& driver, const ZT_Point_D* corners, const ZT_RGB32& color, int32_t fadingLevel);

/// Glowing points of `size` pixels: a core in `color`, the rest in `glow`.
template <class P>
void EnqueueGlowPoints(BatchDriver& driver, uint32_t count, const P* points, float size, const ZT_RGB32& color,
                       const ZT_RGB32& glow, int32_t fadingLevel);

}  // namespace Brivant::Graphics
