// The vertex program of the passes that cover the screen with one strip, whose corners arrive in clip space.
#ifndef VX_FULL_SCREEN_HLSLI
#define VX_FULL_SCREEN_HLSLI

float4 VertexMain(float3 position : POSITION) : SV_Position
{
    return float4(position, 1.0);
}

#endif
