// Appending to the per-pixel fragment lists. Also carried as the text resource OIT_FRAG.
#ifndef VX_OIT_FRAG_H
#define VX_OIT_FRAG_H

#ifndef OIT_HEADER_STRING
#include "oit_base.h"
#endif

#ifndef OIT_COHERENT
#define OIT_COHERENT globallycoherent
#endif

// The lists stop growing this many fragments short of the buffer's end; the driver tests for overflow at the same mark.
#define OIT_FRAGMENT_RESERVE 1024u

struct OITPSOutput
{
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
};

// The registers follow the four render-target slots of a transparency pass.
OIT_COHERENT RWStructuredBuffer<SHeader> gHeaderBuffer : register(u4);
OIT_COHERENT RWStructuredBuffer<SFragment> gFragmentBuffer : register(u5);
OIT_COHERENT RWStructuredBuffer<uint2> gFragmentCount : register(u6);

int gFragmentBufferSize;  // In fragments.
int gFrameFlag;           // This section's frame stamp, 0..63.

/// What an opaque fragment leaves in the section's colour and depth targets.
OITPSOutput OutputColors(float4 color, float depth)
{
    OITPSOutput output;
    output.color = color;
    output.depth = float4(depth, 0.0, 0.0, 0.0);
    return output;
}

/// The frame stamp of a link.
uint GetFrameFlag(uint link)
{
    return (link & OIT_FRAME_STAMP_MASK) >> OIT_FRAME_STAMP_OFFSET;
}

/// The link to a fragment of this section.
uint GetFrameOffset(uint index)
{
    return index | uint(gFrameFlag) << OIT_FRAME_STAMP_OFFSET;
}

/// What a new fragment links to, given the header it replaced: a list left by an earlier section is cut off.
uint GetLastOffset(uint header)
{
    return GetFrameFlag(header) == uint(gFrameFlag) ? header : GetFrameOffset(OIT_MAX_FRAG_OFFSET);
}

/// Links a fragment in at the head of a list. A full buffer drops it but still counts it, which is how the driver
/// learns of the overflow.
void AddToFragmentBuffer(uint headerPosition, uint color, uint depth)
{
    uint index;
    InterlockedAdd(gFragmentCount[0].x, 1u, index);
    if (index <= uint(gFragmentBufferSize) - OIT_FRAGMENT_RESERVE)
    {
        uint header;
        InterlockedExchange(gHeaderBuffer[headerPosition].header, GetFrameOffset(index), header);

        SFragment fragment;
        fragment.color = color;
        fragment.depth = depth;
        fragment.next = GetLastOffset(header);
        gFragmentBuffer[index] = fragment;
    }
}

/// Appends a translucent colour to the list of the pixel at `position` (SV_Position).
void AddFragment(float4 position, float4 color)
{
    AddToFragmentBuffer(GetHeaderPosition(uint2(position.xy)), pack_color(color), GetDepthBits(position.z));
}

#endif
