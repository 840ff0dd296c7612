// The batches of the 3D device's instanced lines, and their writers: smooth thin lines (material 16), whose instance
// is one segment word, and wide lines (material 17), whose instance is a style word and a width. Both keep every
// point once as a record of the point texture (line_records.h), which is uploaded whole before each draw; each
// segment word names its first point record, and the segment joins that record and the next.
//
// Every draw empties the point records, so the indices restart at 0, whether the draw also empties the instance
// stream or only moves its pending start. A polyline longer than the batch is split into chunks that each start again
// from the last point written: k = min(points left, record room, word room + 1) - 1 segments a chunk.
#pragma once

#include <qrn/meshes.h>
#include <qrn/resources.h>
#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "batches/batch_driver.h"
#include "batches/buffer_set.h"
#include "batches/fenced_ring.h"
#include "batches/line_records.h"
#include "batches/staging.h"

namespace Brivant::Graphics {

/// Records of one batch in a texture of four 32-bit words a texel, which the programs load texel by texel. The
/// records fill the rows in order; the texture is `width` texels wide and `height` rows high.
template <class Texel>
class RecordTexture {
public:
    static_assert(sizeof(Texel) == 16, "a texel is four 32-bit words");

    /// Texture `name` unless the draw thread renames nothing for it (Direct3D 12 with the thread running). With a
    /// height of 0 nothing is made until `Create(height)`.
    RecordTexture(BatchDriver& driver, const wchar_t* name, uint32_t width, uint32_t height);
    ~RecordTexture();
    RecordTexture(const RecordTexture&) = delete;
    RecordTexture& operator=(const RecordTexture&) = delete;

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Count() const { return m_records.Used(); }
    uint32_t Room() const { return m_records.Room(); }
    /// The caller has measured the room.
    void Append(const Texel& record) { m_records.Append(record); }
    std::span<const Texel> Records() const { return m_records.Written(); }
    void Reset() { m_records.Rewind(); }

    /// Makes the texture, when there is an engine device; again after a release.
    void Create();
    /// Sizes a texture made without a height, then makes it.
    void Create(uint32_t height);
    void Release();
    /// Sends the records to the texture, in order with the draws posted before, and answers the texture instance to
    /// draw with; null without a texture.
    Devices::TextureInstance* Upload();
    Devices::TextureInstance* Instance() const { return m_instance.Get(); }

private:
    Devices::TextureAttributes Attributes() const;
    Ref<Devices::TextureInstance> MakeInstance(Devices::AVirtualDevice& device,
                                               Ref<Devices::ASimpleTexture> texture) const;

    BatchDriver& m_driver;
    const wchar_t* m_name;
    uint32_t m_width;
    uint32_t m_height;
    FastBufferSys<Texel> m_records;
    Ref<Devices::ASimpleTexture> m_texture;
    Ref<Devices::TextureInstance> m_instance;
    std::unique_ptr<FencedResourceRing> m_ring;  ///< On Direct3D 12 with the draw thread running.
};

/// The point records of one batch of smooth or wide lines.
using LinePointTexture = RecordTexture<LinePointRecord>;

/// A static vertex buffer of `count` vertices of stream 0 of `format`, for the shape that an instanced batch draws once
/// an instance; null when the engine refuses it.
Ref<Devices::AVertexBuffer> AcquireShapeBuffer(Devices::AVirtualDevice& device,
                                               const Ref<Devices::VertexFormat>& format, uint32_t count);
/// Writes the whole shape; a refused map leaves it as it was.
void WriteShapeBuffer(Devices::AVertexBuffer& buffer, bool direct3D12, std::span<const float> vertices);
/// Has `mesh` draw the instances pending in `set`'s staging, from where they start, in order with the draws posted
/// before.
void PostPendingInstances(const VX_Buffers& set, const Ref<Devices::InstancedMesh>& mesh,
                          const Ref<Devices::BaseInstanceBuffer>& holder);

/// What the smooth and the wide lines' batches share: the quad, the mesh that draws it once per instance, and the
/// point texture.
class InstancedLineBuffer : public VX_Buffers {
public:
    ~InstancedLineBuffer() override;

    LinePointTexture& Points() { return m_points; }
    const LinePointTexture& Points() const { return m_points; }
    /// Readies the draw of what is pending: the quad's indices, the instances to draw from where, the point texture.
    /// Answers the texture instance to draw with; null without one.
    Devices::TextureInstance* PrepareDraw();
    const Ref<Devices::InstancedMesh>& Mesh() const { return m_mesh; }

    void ReleaseResources() override;
    void RestoreResources() override;
    void RebindMeshBuffers() override;
    void StagingMoved() override { m_points.Reset(); }

protected:
    /// `segmentWords` per instance: 1 for smooth lines, 2 for wide ones.
    InstancedLineBuffer(BatchDriver& driver, uint32_t materialKind, uint32_t capacity, uint32_t segmentWords,
                        const wchar_t* textureName);

private:
    void CreateShape();

    LinePointTexture m_points;
    Ref<Devices::AVertexBuffer> m_quad;
    Ref<Devices::BaseInstanceBuffer> m_instances;
    Ref<Devices::InstancedMesh> m_mesh;
};

/// Material 16's batch.
class LineInstanceAABuffer final : public InstancedLineBuffer {
public:
    LineInstanceAABuffer(BatchDriver& driver, uint32_t capacity);
};

/// Material 17's batch.
class LineWeightBuffer final : public InstancedLineBuffer {
public:
    LineWeightBuffer(BatchDriver& driver, uint32_t capacity);

    /// Set for a batch of polylines of three or more points, whose segments know their neighbours; never cleared.
    bool TransparentPolyline() const { return m_transparentPolyline; }
    void SetTransparentPolyline() { m_transparentPolyline = true; }
    /// Set while the batch holds a point of a colour below full alpha, which blends by its own alpha, as a thin
    /// line's colours and the 2D pipeline's do, whatever the pen; taken when the batch is drawn.
    void NoteTranslucentColor() { m_translucentColors = true; }
    bool TakeTranslucentColors() { return std::exchange(m_translucentColors, false); }

private:
    bool m_transparentPolyline = false;
    bool m_translucentColors = false;
};

/// Segments of a chunk: `points` still to write, the record room and the room in instances, each instance holding a
/// segment.
constexpr uint32_t InstancedChunkSegments(uint32_t points, uint32_t recordRoom, int32_t instanceRoom) {
    const uint32_t instances = instanceRoom > 0 ? static_cast<uint32_t>(instanceRoom) : 0;
    const uint32_t fit = std::min({points, recordRoom, instances + 1});
    return fit > 0 ? fit - 1 : 0;
}

/// A smooth thin polyline of `count` points, each with the colour at `colors` advanced by `colorStride` (0 or 1) a
/// point; with `integerCoordinates` the points are the driver's logical integers.
template <class P>
void EnqueueInstanceAAPolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                               bool integerCoordinates, int32_t colorStride);

/// The cut code of the point `vertex` of a smooth line in pixels, between the segments from `previous` and to `next`:
/// 1 + the nearest to the bisector there of the directions across a half turn that a segment word can name, with
/// `kSmoothCutRounded` where the turn is sharper than 120 degrees and its outside rounded; 0 where the two do not meet
/// on the mitre, the turn being sharper than 170 degrees, or an inner corner on the cut beyond either segment's far
/// point, or, where either is shorter than a pixel and a half, beyond the nearer half of either.
uint32_t SmoothCutCode(const ZT_Point_D& previous, const ZT_Point_D& vertex, const ZT_Point_D& next);

/// `SmoothCutCode` of points in the window's units, whose device pixels are `place.pixelStep` of those units each.
uint32_t SmoothCutCode(const ZT_Point_D& previous, const ZT_Point_D& vertex, const ZT_Point_D& next,
                       const VertexPlacement& place);

/// Where a smooth run's first and last segments meet the pieces of other runs on the mitre: the cut code of its
/// first point, given to segment `startSegment` (its first, or its first that moves), and of its last point, given to
/// segment `endSegment` where the run goes on there (0: none).
struct SmoothRunCuts {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t startSegment = 0;
    uint32_t endSegment = 0;
};

/// How a smooth dash run joins the pieces of the runs before and after it. With `lastGoesOn`, a dash that ends the run
/// goes on from the run's end in another run, which takes the pixel there; `firstCut` and `lastCut` are the cut codes
/// (`SmoothCutCode`) on which the run's first dash, where it starts at the run's first point, and a last dash that
/// goes on, meet the neighbouring pieces, which carry the same codes.
struct SmoothDashJoins {
    bool lastGoesOn = false;
    uint32_t firstCut = 0;
    uint32_t lastCut = 0;
};

/// A smooth dash run of `count` points, the i-th at `pointAt(i)`, joined alternately by a dash and a gap, a dash
/// first when `on`; each point is asked for in order, and once more where a chunk starts again from it.
void EnqueueInstanceAADashes(BatchDriver& driver, uint32_t count, const std::function<ZT_Point_D(uint32_t)>& pointAt,
                             const ZT_RGB32& color, bool on, const SmoothDashJoins& joins = {});

/// Pixels beyond the window from which the smooth-line program, which places a segment's quad and the distance of
/// its pixels from the line in single precision, may lose a line between far ends: such a line, in pixels, is cut to
/// the band around the window in double precision first.
inline constexpr double kSmoothFarReach = 0x1p20;

/// Pixels beyond the window from which the wide-line program's own single-precision placement of a far end moves it
/// off its line by more than a small part of a pixel: a wide line with a point farther off is cut to the band around
/// the window in double precision first, where the driver places its points in pixels.
inline constexpr double kWideFarReach = 0x1p20;

/// A wide polyline in the rendition's weight, caps and join; each point's record stands beside the records of its
/// neighbours, so that a closed line or one split over batch fills joins as if whole. In pixels, a straight run of
/// steps far shorter than the line is wide, in one colour and at one depth, is written as its one segment, so that
/// the segments about a turn see all the others that reach into it.
template <class P>
void EnqueueLWPolyline(BatchDriver& driver, uint32_t count, const P* points, const ZT_RGB32* colors,
                       const ZT_Rendition& rendition, int32_t colorStride);

}  // namespace Brivant::Graphics
