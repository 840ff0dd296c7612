// How the preview line effects finish a pixel. Without the per-pixel lists the colour goes to the target, blended or
// not as the render state says, and the depth to the second target (layer_depth.hlsli, which the effect includes
// first). With them every fragment counts as transparent: one below 0.01 is dropped, one below 0.99 joins its pixel's
// list, and the rest are written as opaque; a clip region's mask is drawn white, or applied.
#ifndef VX_PREVIEW_FRAGMENT_HLSLI
#define VX_PREVIEW_FRAGMENT_HLSLI

#if defined(LINKED_LIST_OIT_ENABLE)
#define VX_FRAGMENT_LISTS 1
#else
#define VX_FRAGMENT_LISTS 0
#endif

#if VX_FRAGMENT_LISTS
Texture2D gClipTex : ClipTexture;
SamplerState gClipSampler : ClipTextureSampler;

typedef OITPSOutput PreviewOutput;

/// `position` is SV_Position.
PreviewOutput PreviewFragment(float4 position, float4 color)
{
#ifdef DRAW_CLIP_REGION
    return OutputColors(float4(1.0, 1.0, 1.0, 1.0), 1.0);
#else
#ifdef USE_CLIP_REGION
    if (gClipTex.Load(int3(position.xy, 0)).r == 0.0)
        discard;
#endif
    if (color.a < 0.01)
        discard;
    if (color.a < 0.99)
    {
        AddFragment(position, color);
        discard;
    }
    return OutputColors(color, position.z);
#endif
}
#else
typedef LayerOutput PreviewOutput;

PreviewOutput PreviewFragment(float4 position, float4 color)
{
    return LayerFragment(position, color);
}
#endif

#endif
