// Two-point lines, each complete in two texels:
//
//     x0, y0, x1  |  y1, draw key, colour
//
// This frame's are drawn in the order written. Retained ones are named by an index entry (record in bits 0-15, queue
// position + 1 above), and hold a queue position and the segment tags where the draw key would be.
#ifndef VX_LINES_SINGLE_SEGMENT_RECORDS_HLSLI
#define VX_LINES_SINGLE_SEGMENT_RECORDS_HLSLI

#include "lines/segment.hlsli"

Texture2D<float4> gSingleSegmentTex;
Texture2D<uint> gSegmentIndexTex;
Texture2D<float> gSegmentDrawOrderZTex;

struct SingleSegment
{
    float2 start;  // Pixels.
    float2 end;
    float depth;
    float4 color;
    bool logical;
    bool endsLine;  // False for the inner segments of a retained polyline.
    // A retained line that never leaves its point, kept among real ones: a segment from the point to itself that is
    // its whole line. It is drawn as the dot there, as the line drawn at once is.
    bool keptDot;
};

SingleSegment LoadSingleSegment(uint instance)
{
    uint entry = instance;
    if (gRetainMode)
        entry = LoadIndex(gSegmentIndexTex, instance);

    uint firstTexel = (entry & kLineIndexMask) * kSingleSegmentTexels;
    uint4 first = LoadWords(gSingleSegmentTex, firstTexel);
    uint4 second = LoadWords(gSingleSegmentTex, firstTexel + 1);
    uint key = second.y;

    // A bucket drawn whole in the frame it was filled has plain sequential entries; its records know their places.
    uint queued = entry >> kLineIndexBits;
    uint queuePosition = queued != 0 ? queued - 1 : key & kLineIndexMask;

    SingleSegment record;
    record.logical = IsLogical(key);
    record.start = RecordToPixel(first.xy, record.logical);
    record.end = RecordToPixel(uint2(first.z, second.x), record.logical);
    record.depth = DrawOrderDepth(KeyDepth(key), gSegmentDrawOrderZTex, queuePosition);
    record.color = unpack_color(second.z);
    record.endsLine = !gRetainMode || (key & kSegmentLastBit) != 0;
    uint wholeLine = kSegmentFirstBit | kSegmentLastBit;
    record.keptDot = gRetainMode && all(first.xy == uint2(first.z, second.x)) && (key & wholeLine) == wholeLine;
    return record;
}

#endif
