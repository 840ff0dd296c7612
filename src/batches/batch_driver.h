// What batches and their writers read of, and ask of, the driver that owns them. The 3D device implements it.
#pragma once

#include <qrn/draw_context.h>
#include <qrn/matrix.h>
#include <zarvo/values.h>

#include <cstdint>

#include "base/rect.h"
#include "batches/pending_buffers.h"
#include "driver/global_core.h"
#include "effects/material_driver.h"

namespace Brivant::Graphics {

class VX_Material;
class VX_Buffers;

using QRN::Objects::Ref;

/// How the driver's projection was last set up.
enum class ProjectionKind : uint32_t { Pixel = 0, Camera = 1, None = 2 };

/// The facts that decide which batch a primitive goes to and what must be drawn before it.
struct BatchFacts {
    DeviceKind deviceKind = DeviceKind::Direct3D11;
    ProjectionKind projection = ProjectionKind::None;
    bool drawOrder = false;       ///< The host's draw-order switch, as copied for the primitive.
    bool orderSuspended = false;  ///< Everything was flushed around a nested host draw.
    /// Translucent primitives go to batches of their own and to the per-pixel lists: the lists are on and usable,
    /// and the driver draws long-term data.
    bool linkedLists = false;
    bool blend = false;          ///< The shared render state blends.
    bool smoothShading = false;  ///< Colours per point are shaded between the vertices, not flat from the first.
    /// The host reports which features are used: at the Advanced level, with the Quib mode on.
    bool reportsUsage = false;
    /// Smooth lines, dashes and translucent smooth dots are of the textured kind.
    bool texturedSmoothLines = false;
    /// The driver's smooth-line kind, chosen as its level started, is the textured one: translucent strips are then
    /// drawn in the textured smooth lines' batch while smoothing is on.
    bool texturedLineKind = false;

    /// Whether colours per point count as translucent by their alpha: always. The vertex-colour material blends by the
    /// vertices' alpha whatever the render state, so a colour list of some alpha below 255 blends over what lies
    /// beneath it, and must be drawn after the opaque batches queued before it: in draw order, drawn before them, it
    /// would blend over the window and hide them behind its depth. The per-pixel lists write what is not translucent
    /// unblended: there it would lie opaque where it blends everywhere else.
    bool PerPointAlphaCounts() const { return true; }
};

/// Where a vertex goes: x and y get the offsets, z is scaled and raised by the draw-order depth.
struct VertexPlacement {
    float offsetX = 0;
    float offsetY = 0;
    float depthScale = 1;
    float drawOrderDepth = 0;
    /// One device pixel in host units: the reciprocal of the window's backing scale.
    float pixelStep = 1;

    /// The host's device coordinates name pixel centres by whole units, while a placed vertex lands where the offsets
    /// put it, a whole unit on a pixel's corner: the point that moved by this lands on the centre of the pixel it
    /// names.
    ZT_Point ToHostPixelCentres(const ZT_Point& point) const {
        constexpr float kHostPixelCentre = 0.5f;
        return {point.x + kHostPixelCentre - offsetX, point.y + kHostPixelCentre - offsetY, point.z};
    }
};

/// The pixel that a dot in pixels fills: the window pixel that the host's coordinates name, or, where a window unit is
/// several device pixels, the device pixel that holds the point once placed. Where a window unit is one device pixel
/// the two agree: a point inside (x, x + 1) x (y, y + 1) fills the pixel that a window-grid dot at (x, y) fills.
enum class DotGrid : uint8_t { Window, Device };

/// The textures that carry vertex data: their format, and the floats of one texel.
struct DataTextureFormat {
    Devices::EFormat format = Devices::EFormat::Unknown;
    uint32_t channels = 0;
};

/// What a draw samples of the driver's current texture record.
struct DrawTexture {
    Ref<Devices::TextureInstance> instance;  ///< Null without a record, or for a record without a texture.
    QRN::Objects::ADevMatrix matrix;         ///< The driver's texture matrix.
    Ref<Devices::ASamplerState> sampler;
    /// The record is of the kind that the effects sample in their own way.
    bool textureMode = false;
};

/// An application's function around one draw call of the engine.
using DrawCallHook = void (*)();

class BatchDriver : public MaterialDriver {
public:
    virtual PendingBufferTable& BufferSets() = 0;
    /// The driver's material of the kind, made on first use; null for a kind it has no class for.
    virtual VX_Material* Material(uint32_t kind) = 0;
    virtual BatchFacts Facts() const = 0;
    virtual VertexPlacement Placement() const = 0;
    /// Draws the pending sets among `sets`, the opaque first.
    virtual void FlushBatches(PendingBufferTable::Mask sets) = 0;
    /// Draws what `set` has pending, with `flushOthers` the ordered sets that must come before it, and empties its
    /// staging, so that its whole capacity is room again. On Direct3D 12 the set's engine buffers then go to its rings
    /// for ones that no queued draw reads; a set without rings waits until the GPU is idle. Nothing while the set is
    /// drawing. The writers call it when a primitive does not fit.
    virtual void FlushBuffers(VX_Buffers& set, bool flushOthers) = 0;
    /// Draws what the 2D pipeline holds, at the levels whose 2D primitives share the targets with the batches, and
    /// wherever the pipeline's primitives come before the batches in the host's order.
    virtual void FlushHQBeforeBatch() = 0;
    /// The device's size in pixels.
    virtual IntSize DeviceSize() const = 0;
    /// The factor of the host's line weights, in pixels.
    virtual float LineThickness() const = 0;
    /// Lowers the draw-order depth by `step`, whether or not the driver draws in draw order, and answers the new depth.
    virtual float LowerDrawOrderDepth(float step) = 0;
    /// Lowers the depth of the primitive being written by one step, so that what is written after lies in front of
    /// what was written of it before: in draw order the draw-order depth, in the per-pixel lists the depth of the
    /// lists' order. `Placement` then gives the new depth.
    virtual void StepPrimitiveDepth() = 0;
    /// Shortens a dash run far longer than the device to the steps from where it enters a window of `width` by
    /// `height`: `position` and `count` move past the skipped steps, `on` follows their parity and `clipped` says
    /// whether the run was that long. False when the run never enters the window.
    virtual bool SkipDashSteps(int32_t& count, const ZT_Vector_D& step, ZT_Point_D& position, double width,
                               double height, bool& on, bool& clipped) const = 0;

    // For the draws

    /// The draw context that the draw thread works on; null without one.
    virtual Ref<Devices::ADrawContext> DrawThreadContext() const = 0;
    /// A copy of the world matrix, as the draws posted now must see it.
    virtual QRN::Objects::ADevMatrix WorldTransform() const = 0;
    /// Posts the rasterizer, depth-stencil and blend states of the shared render state.
    virtual void PostDrawStates() = 0;
    virtual DrawTexture CurrentDrawTexture() = 0;
    /// The light pass that the draws posted now are lit by; null without lights.
    virtual Ref<Devices::GraphicScheme> CurrentLights() const = 0;
    /// What the draws of host materials multiply their colour and alpha by.
    virtual Devices::Color ExtraColorAndAlpha() const = 0;
    /// The application's functions around each draw.
    virtual void OnDrawBegin() = 0;
    virtual void OnDrawEnd() = 0;
    /// Called on the draw thread around each pass's draw; null when the application gave none.
    virtual DrawCallHook DrawCallBeginHook() const = 0;
    virtual DrawCallHook DrawCallEndHook() const = 0;
    virtual void CountDrawCall() = 0;

    // For the sets of one cached geometry

    /// Waits until the device can take new buffers: off Direct3D 12 up to 32 checks 100 ms apart, after which it goes
    /// on regardless (true); on Direct3D 12 one check, since a removed device does not come back.
    virtual bool AwaitDevice() = 0;
    /// Frees GPU memory, so that a refused buffer of a cached geometry's own set may be had at a second try. The
    /// driver's own copies of geometry stay: the one whose set is being made is among them.
    virtual void ReleaseGPUHeapForOwnSet() = 0;
    virtual DataTextureFormat DataTextures() const = 0;

protected:
    ~BatchDriver() = default;
};

}  // namespace Brivant::Graphics
