// How a vertex program finds its record. No pass has geometry in vertex buffers: it is told only which vertex of
// which instance to make, and loads the rest from data textures.
#ifndef VX_RECORDS_HLSLI
#define VX_RECORDS_HLSLI

#include "common/globals.hlsli"

/// The two identity streams of "NullInputFormat".
struct VertexIds
{
    int vertex : TEXCOORD0;
    int instance : TEXCOORD1;
};

/// Where an element of a data texture lies, as the argument of Load.
int3 TexelOf(uint element)
{
    return int3(element & (kDataTextureWidth - 1), element >> kDataTextureWidthLog2, 0);
}

/// The raw words of an element of a float-format texture. Records mix floats, integers and colours in one texel.
uint4 LoadWords(Texture2D<float4> records, uint element)
{
    return asuint(records.Load(TexelOf(element)));
}

/// An entry of an index texture.
uint LoadIndex(Texture2D<uint> indices, uint element)
{
    return indices.Load(TexelOf(element));
}

/// Whether a record's coordinates are logical integers. Retained ones always are. The bit is tested as an integer
/// because at depth 0 the key is -0.0, which no float comparison tells from 0.
bool IsLogical(uint drawKey)
{
    return gRetainMode || (drawKey & kDrawKeyLogicalBit) != 0;
}

float KeyDepth(uint drawKey)
{
    return asfloat(drawKey & kDrawKeyDepthMask);
}

/// The depth to draw at. A retained record outlives the frame that gave it an order, so its depth comes from an
/// entry of this frame's draw-order texture: as a rule, the instance's.
float DrawOrderDepth(float recordDepth, Texture2D<float> drawOrder, uint entry)
{
    float depth = recordDepth;
    if (gRetainMode)
        depth = drawOrder.Load(TexelOf(entry));
    return depth;
}

/// The corner of a quad drawn as a four-vertex strip: (-1, -1), (1, -1), (-1, 1), (1, 1).
float2 QuadCorner(uint vertex)
{
    return float2(vertex & 1, (vertex >> 1) & 1) * 2.0 - 1.0;
}

#endif
