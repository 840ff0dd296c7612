// The size of the viewport. Also carried as the text resource OIT_SCREEN.
#ifndef VX_SCREEN_H
#define VX_SCREEN_H

float2 gScreenSize : ViewportPixelSize;
float2 gInvScreenSize;

static float2 gPixelLen = 2.0 * gInvScreenSize;  // One pixel in clip space.
static float2 gScreenOffset = float2(0.5, 0.5);

/// The host names a pixel by its lower left corner; the rasteriser samples it at its centre.
float2 offset_screen_pos(float2 position)
{
    return position + gScreenOffset;
}

#endif
