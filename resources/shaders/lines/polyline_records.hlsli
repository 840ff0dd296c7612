// Polylines and hatch lines in their data textures. Both have the same records, under their own names:
//
//     index entry -> segment record -> two points:  x, y
//                                   -> style:       colour, flags, depth, glow colour
//                 -> pattern properties, numbered as the segment records are
#ifndef VX_LINES_POLYLINE_RECORDS_HLSLI
#define VX_LINES_POLYLINE_RECORDS_HLSLI

#include "common/fragment.hlsli"
#include "lines/segment_records.hlsli"
#include "stroke/pattern.hlsli"

#ifdef HATCH
#define gPatternPropTex gHatchPatternPropTex
#define gVertexTex gHatchVertexTex
#define gLineTex gHatchLineTex
#define gLineSegTex gHatchLineSegTex
#define gPatternTex gHatchPatternTex
#endif

Texture2D<float4> gPatternPropTex;
Texture2D<float4> gVertexTex;
Texture2D<float4> gLineTex;
Texture2D<uint2> gLineSegTex;
Texture2D<float2> gPatternTex;

struct LineStyle
{
    float4 color;
    uint flags;
    float depth;
    float4 glow;
};

LineStyle LoadLineStyle(SegmentRecord record)
{
    uint4 words = LoadWords(gLineTex, record.style);

    LineStyle style;
    style.color = unpack_color(words.x);
    style.flags = words.y;
    style.depth = asfloat(words.z);
    style.glow = unpack_color(words.w);
    return style;
}

Segment LoadSegment(SegmentRecord record, LineStyle style)
{
    bool logical = StyleIsLogical(style.flags);
    return MakeSegment(RecordToPixel(LoadWords(gVertexTex, record.firstPoint).xy, logical),
                       RecordToPixel(LoadWords(gVertexTex, record.firstPoint + 1).xy, logical));
}

/// A segment's pattern properties in pixels, made to apply to what the guard band left of it: the dashes stay where
/// they are on the whole line.
float4 LoadPatternProperties(SegmentRecord record, LineStyle style, Segment segment)
{
    float4 properties = PatternPropertiesInPixels(gPatternPropTex.Load(TexelOf(record.index)), style.flags);
#ifdef HATCH
    properties.xy = 0.0;  // A hatch pattern runs from end to end.
#endif

    float skipped = min(segment.trimmed.x, 1e30) - properties.x;
    if (segment.trimmed.x > 0.0 && skipped > 0.0)
        properties.w = WrapToPatternRow(properties.w + skipped * abs(properties.z));
    properties.xy = segment.trimmed > 0.0 ? max(properties.xy - segment.trimmed, 0.0) : properties.xy;
    return properties;
}

#endif
