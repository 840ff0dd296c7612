// Clears part of a target by drawing it: one instance of a four-vertex strip for each rectangle (x0, y0, x1, y1).
#include "common/coordinates.hlsli"

float4 gColor;
float gDepth;

struct Varyings
{
    float4 position : SV_Position;
    nointerpolation float4 color : COLOR0;
};

Varyings VertexMain(float4 rectangle : POSITION, uint vertex : SV_VertexID)
{
    float2 corner = float2((vertex & 2u) != 0 ? rectangle.z : rectangle.x,
                           (vertex & 1u) != 0 ? rectangle.w : rectangle.y);

    Varyings output;
    output.position = float4(PixelToClip(offset_screen_pos(corner)), gDepth, 1.0);
    output.color = gColor;
    return output;
}

float4 PixelMain(Varyings input) : SV_Target0
{
    return input.color;
}
