// Opens a transparency section: its colour target takes the background, its depth target "nothing opaque here".
#include "transparency/full_screen.hlsli"

float4 gBackColor;

struct SectionTargets
{
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
};

SectionTargets PixelMain()
{
    SectionTargets output;
    output.color = gBackColor;
    output.depth = float4(1.0, 0.0, 0.0, 0.0);
    return output;
}
