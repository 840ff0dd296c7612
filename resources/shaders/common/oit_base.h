// The format of the per-pixel fragment lists. Also carried as the text resource OIT_COMMON.
//
// Each pixel has a header that links to the fragment appended last; each fragment links to the one before it. A link is
//
//     bits 26-31  the frame stamp of the section that wrote it
//     bits  0-25  an index into the fragment buffer, all ones at the end of a list
//
// A header with another section's stamp is an empty list, so the headers need clearing only when the stamp wraps.
#ifndef VX_OIT_BASE_H
#define VX_OIT_BASE_H

#ifndef OIT_HEADER_STRING
#include "color.h"
#include "screen.h"
#include "math.h"
#endif

#define MAX_OIT_DEPTH 0xffffffffu
#define MAX_VALID_OIT_DEPTH 0x007fffffu
#define OIT_DEPTH_BITS_MASK 0x007fffffu
#define OIT_FRAG_OFFSET_MASK 0x03ffffffu
#define OIT_MAX_FRAG_OFFSET 0x03ffffffu
#define OIT_FRAME_STAMP_MASK 0xfc000000u
#define OIT_FRAME_STAMP_OFFSET 26

// Headers per row. A program whose viewport need not be the whole screen supplies the screen's width instead.
#ifndef OIT_ROW_WIDTH
#define OIT_ROW_WIDTH gScreenSize.x
#endif

struct SFragment
{
    uint color;  // pack_color
    uint depth;  // GetDepthBits
    uint next;
};

struct SHeader
{
    uint header;
};

/// The header of a pixel of the target (row 0 at the top). In integers, as a float counts only 2^24 pixels exactly.
uint GetHeaderPosition(uint2 pixel)
{
    return pixel.y * uint(OIT_ROW_WIDTH) + pixel.x;
}

/// The sort key of a window depth; smaller is nearer. It is the mantissa alone, which orders the draw-order depths
/// because they all lie in [0.5, 1).
uint GetDepthBits(float depth)
{
    return depth >= 1.0 ? MAX_OIT_DEPTH : asuint(depth) & OIT_DEPTH_BITS_MASK;
}

#endif
