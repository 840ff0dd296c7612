// Render options and the colour word 0xAARRGGBB. Also carried as the text resource OIT_COLOR.
#ifndef VX_COLOR_H
#define VX_COLOR_H

bool gClipMode = false;    // The rendition has clip regions.
bool gRetainMode = false;  // The records come from a retained bucket, not from this frame's streams.
int gNoAAMode = 0;         // Not 0 while anti-aliasing is off.

/// Packs a colour of 0..1 channels, truncating each.
uint pack_color(float4 color)
{
    uint4 bytes = uint4(saturate(color) * 255.0);
    return bytes.a << 24 | bytes.r << 16 | bytes.g << 8 | bytes.b;
}

float4 unpack_color(uint word)
{
    return float4(uint4(word >> 16, word >> 8, word, word >> 24) & 0xFFu) / 255.0;
}

#endif
