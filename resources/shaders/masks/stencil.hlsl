// The triangles of a clip region, in pixels. The depth state marks what they cover in the stencil; the colour reaches
// a target only when the region is also wanted as the clip texture, whose first channel is then not 0 inside it.
#include "common/coordinates.hlsli"

float4 VertexMain(float3 corner : POSITION) : SV_Position
{
    return float4(PixelToClip(offset_screen_pos(corner.xy)), 0.5, 1.0);
}

float4 PixelMain() : SV_Target0
{
    return float4(1.0, 0.0, 0.0, 0.0);
}
