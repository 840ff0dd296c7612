// The primitive state sync of the engine path: what every engine-path body runs before it writes into a batch.
//
// The render state of the process is shared by every driver and every batch, so each value is compared first, and
// only a change draws what is queued under the old value before it is stored. A run of primitives with one rendition
// state thus keeps filling the same batches.
#include <algorithm>

#include "device3d/driver_3d.h"

namespace Brivant::Graphics {

void VX_Driver::SyncPrimitiveState(const ZT_Rendition& rendition, PrimitiveSyncForm form) {
    // Before any state of this primitive is set: the strips that consolidation holds, drawn first when it is
    // translucent, by its rendition or by its own colours, set their own.
    m_consolidation.FlushBeforeTranslucent(rendition, form.ownColors);
    // A run of strips that the 2D pipeline holds open is drawn before the engine path draws over it.
    CloseTexturedRun();
    // So is the retained content queued for the pipeline, as an add within long-term data queues it, where the engine
    // path draws a section into the window: drawn at a later flush, the pipeline's pass would bind the section's
    // targets under this primitive, which the section's end then lays over whatever the window took after it.
    if (!WritesFragmentLists() && CompositesAroundSurfaces()) {
        // On Direct3D 11 that pass draws on the engine's own device context, into the screen's targets: while the
        // incremental layer is bound, this primitive would land on the picture. The engine binds the layer again, as
        // after a flush.
        const bool rebindLayer = !Record().IsDirect3D12() && IsLayerBound() && DrawsTwoDPasses();
        DrawQueuedRetainedContent();
        if (rebindLayer)
            PostViewChangeToEngine();
    }
    // A clipped view draws in pixels; any other view that is not in pixels is left for the next one to set up.
    if (m_projection != Projection::Pixel)
        m_projection = static_cast<int32_t>(rendition.clip_serial()) > 0 ? Projection::Pixel : Projection::None;
    RedrawIncremental();
    // Drawn into the layer, the primitive makes a later clear of the layer's depth count, as after any other draw.
    NoteLayerDrawn();

    RenderStateBlock& state = Record().renderState;
    switch (form.blend) {
        case BlendRule::OneColor:
            if (rendition.transparency())
                ChangeRenderState(state.blend, true);
            break;
        case BlendRule::ColorList: {
            const bool busyShadowSet = m_shadowMapSet && m_shadowMapSet->index != VX_ShadowMapSet::kIdle;
            ChangeRenderState(state.blend,
                              rendition.transparency() || busyShadowSet || (antiAliasing && *m_hostFlags.drawOrder));
            break;
        }
        case BlendRule::Keep: break;
    }

    SyncDrawOrderFlag();
    ChangeRenderState(state.depthTest, m_drawOrder.enabled || rendition.depth_test());

    ChangeDepthBias(rendition.fading(), false);

    // Before the clip and the view, which a clear of the view's depth would undo.
    ClearDepthOfEarlierRun(rendition);
    // A pen's own clip cuts its primitive as on the 2D pipeline; the view step below keeps it within the view.
    SyncClipState(rendition);
    UpdateViewMatrices(rendition);

    // The depths run down from the background's; once below 0 the ordered batches are drawn, and the next view
    // starts them again.
    if (m_drawOrder.enabled && (m_drawOrder.depth -= DrawOrder::kStep) < 0)
        flush(true);
    NoteOrderedView(rendition);
    // Outside draw order a primitive written into the per-pixel lists takes its turn among the 2D pipeline's.
    if (!m_drawOrder.enabled)
        DepthOutsideDrawOrder();
    SetGlobalStateWord(Devices::ECullMode::None);
    // The engine path's 2D primitives are drawn without clipping planes.
    ClearClippingPlanes();
    if (form.setsShading)
        SetGlobalToggle(form.smoothShading);
}

}  // namespace Brivant::Graphics
