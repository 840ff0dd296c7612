// Closes a transparency section: composites each pixel's fragment list over the section's opaque colour.
//
// The cost of a pixel is bounded whatever was drawn on it. At most sixteen fragments are walked, and the four nearest
// are blended exactly; the farthest of those also stands in for all the rest, as so many layers of the mean alpha.
#define OIT_HEADER_STRING 1
#include "common/color.h"
#include "common/screen.h"
#include "common/oit_base.h"
#include "transparency/full_screen.hlsli"

static const uint kKeptFragments = 4;
static const uint kMaxWalkedFragments = 16;
static const int kFadingOff = -1;

int gFrameFlag;
float4 gClipBox;       // The section's dirty box: min x, max x, min y, max y, inclusive, with y upward.
int gLineFadingLevel;  // Each time this many fragments pile up, those behind the nearest fade by gFadingPower.
int gFadingFunctionType;
float gFadingPower;
int gCopiedImagesOnly;  // Puts only the copied images back into the screen, as where they cannot be copied there.

Texture2D<float4> gBackTex;
Texture2D<float> gDepthTex;
StructuredBuffer<SHeader> gHeaderBuffer;
StructuredBuffer<SFragment> gFragmentBuffer;

/// What a walk learns of a list. The kept fragments are the lanes of two vectors, nearest in x, so that they stay in
/// registers and need no dynamic indexing. A lane that still has the opaque surface's key is empty.
struct Layers
{
    uint4 keys;
    uint4 colors;
    uint count;      // Fragments walked, hidden ones included.
    uint shown;      // Those of them in front of the opaque surface.
    uint alphaSum;   // Of the alpha bytes of those shown.
    bool truncated;  // The list goes on beyond them.
};

/// Compared in floats with the row turned upward, so that neither a box beyond the screen nor the empty box can wrap.
bool InDirtyBox(float2 pixel)
{
    float4 box = floor(max(gClipBox, 0.0));
    float2 position = float2(pixel.x, floor(gScreenSize.y) - 1.0 - pixel.y);
    return all(position >= box.xz) && all(position <= box.yw);
}

uint FirstFragment(uint2 pixel)
{
    uint header = gHeaderBuffer[GetHeaderPosition(pixel)].header;
    bool current = header >> OIT_FRAME_STAMP_OFFSET == uint(gFrameFlag);
    return current ? header & OIT_FRAG_OFFSET_MASK : OIT_MAX_FRAG_OFFSET;
}

/// One step of an insertion sort on all lanes at once: those `behind` the new value move back by one, the last drops
/// out, and the value takes the place they leave.
uint4 Insert(uint4 lanes, uint value, bool4 behind)
{
    uint4 moved = uint4(value, behind.xyz ? lanes.xyz : value);
    return behind ? moved : lanes;
}

Layers WalkList(uint index, uint backKey)
{
    Layers layers = (Layers)0;
    layers.keys = backKey;

    [loop] while (index != OIT_MAX_FRAG_OFFSET && layers.count < kMaxWalkedFragments)
    {
        SFragment fragment = gFragmentBuffer[index];

        // Strictly behind: the list runs from the newest fragment, which so stays in front of others at its depth.
        bool4 behind = layers.keys > fragment.depth;
        layers.keys = Insert(layers.keys, fragment.depth, behind);
        layers.colors = Insert(layers.colors, fragment.color, behind);

        bool shown = fragment.depth < backKey;
        layers.alphaSum += shown ? fragment.color >> 24 : 0;
        layers.shown += shown ? 1 : 0;
        layers.count += 1;
        index = fragment.next & OIT_FRAG_OFFSET_MASK;
    }

    layers.truncated = index != OIT_MAX_FRAG_OFFSET;
    return layers;
}

/// How much each kept fragment hides of what lies behind it.
float4 Opacities(Layers layers)
{
    float fade = 1.0;
    if (gLineFadingLevel != kFadingOff)
        fade = pow(abs(gFadingPower), float(layers.count) / float(gLineFadingLevel));

    // A fading power above 1 raises the opacity of what lies behind the nearest: at most to hide what lies behind it,
    // never to blend past its own colour.
    float4 opacities = saturate(float4(layers.colors >> 24) / 255.0 * float4(1.0, fade, fade, fade));
    // The farthest kept layer stands for itself and for the shown layers behind it that were not kept, as that many
    // layers of the mean alpha of all those shown: five equal layers must not look like four, and what the opaque
    // surface hides adds nothing.
    if (layers.truncated || layers.shown > kKeptFragments)
    {
        float meanAlpha = float(layers.alphaSum) / float(max(layers.shown, 1u)) / 255.0;
        uint depthOfTail = layers.truncated ? kMaxWalkedFragments : layers.shown - (kKeptFragments - 1);
        opacities.w = 1.0 - pow(saturate(1.0 - meanAlpha * fade), float(depthOfTail));
    }
    return opacities;
}

float3 Composite(float3 back, uint backKey, Layers layers)
{
    float4 opacities = layers.keys != backKey ? Opacities(layers) : 0.0;
    float3 color = lerp(back, unpack_color(layers.colors.w).rgb, opacities.w);
    color = lerp(color, unpack_color(layers.colors.z).rgb, opacities.z);
    color = lerp(color, unpack_color(layers.colors.y).rgb, opacities.y);
    return lerp(color, unpack_color(layers.colors.x).rgb, opacities.x);
}

float4 PixelMain(float4 position : SV_Position) : SV_Target0
{
    if (!InDirtyBox(floor(position.xy)))
        discard;

    uint2 pixel = uint2(position.xy);
    float4 back = gBackTex.Load(int3(pixel, 0));
    float backDepth = gDepthTex.Load(int3(pixel, 0));
    if (gCopiedImagesOnly != 0)
    {
        if (backDepth >= 0.0)
            discard;
        return back;
    }

    uint first = FirstFragment(pixel);
    if (first == OIT_MAX_FRAG_OFFSET)
    {
        // The section drew nothing here. A copied image was put back into the window as the section began, and what
        // the window took since lies over it.
        if (backDepth >= 1.0 || backDepth < 0.0)
            discard;
        return back;
    }

    // A negative depth marks a copied image, which lies behind everything drawn.
    uint backKey = backDepth < 0.0 ? MAX_VALID_OIT_DEPTH : GetDepthBits(backDepth);
    return float4(Composite(back.rgb, backKey, WalkList(first, backKey)), 1.0);
}
