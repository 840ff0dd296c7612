// The shapes that fill the outer side of a corner between two wide segments.
#ifndef VX_STROKE_JOINS_HLSLI
#define VX_STROKE_JOINS_HLSLI

#include "stroke/coverage.hlsli"

/// A mitre is left out where the line turns back to within 10 degrees of itself: this is their cosine.
static const float kMitreLimitCos = 0.98480773;

/// Unit vectors at a corner.
struct Corner
{
    float2 incoming;  // The directions of the two segments.
    float2 outgoing;
    float2 incomingNormal;  // Their normals on the outer side.
    float2 outgoingNormal;
    float2 outward;  // The bisector of those normals.
};

Corner MakeCorner(float2 incoming, float2 outgoing)
{
    float outerSide = Cross(incoming, outgoing) > 0.0 ? -1.0 : 1.0;

    Corner corner;
    corner.incoming = incoming;
    corner.outgoing = outgoing;
    corner.incomingNormal = outerSide * LeftNormal(incoming);
    corner.outgoingNormal = outerSide * LeftNormal(outgoing);
    // Both terms lie along the bisector. The first vanishes at a reversal and the second on a straight line.
    corner.outward = normalize((corner.incomingNormal + corner.outgoingNormal) + (incoming - outgoing));
    return corner;
}

/// The cosine and the sine of half the turn.
float2 HalfTurn(Corner corner)
{
    return abs(float2(dot(corner.outward, corner.incomingNormal), Cross(corner.outward, corner.incomingNormal)));
}

bool ExceedsMitreLimit(Corner corner)
{
    return -dot(corner.incoming, corner.outgoing) >= kMitreLimitCos;
}

/// The coverage of a join between segments of odd `width`, at `offset` from their shared point.
float JoinCoverage(uint style, Corner corner, float2 offset, float width)
{
    float radius = 0.5 * width;
    float2 halfTurn = HalfTurn(corner);
    bool betweenOuterCorners = abs(Cross(corner.outward, offset)) < radius * halfTurn.y;

    bool drawn = true;
    float measure = length(offset);
    float boundary = radius;
    if (style == kJoinMitre)
    {
        drawn = !ExceedsMitreLimit(corner);
        measure = max(abs(Cross(corner.incoming, offset)), abs(Cross(corner.outgoing, offset)));
    }
    else if (style == kJoinBevel)  // One cut, through both outer corners.
    {
        drawn = betweenOuterCorners;
        measure = abs(dot(offset, corner.outward));
        boundary = radius * halfTurn.x;
    }
    else if (style == kJoinTriangle)  // Two cuts, from the outer corners to the round join's apex.
    {
        float2 firstCut = normalize(corner.incomingNormal + corner.outward);
        float2 secondCut = normalize(corner.outgoingNormal + corner.outward);
        drawn = betweenOuterCorners;
        measure = abs(max(dot(offset, firstCut), dot(offset, secondCut)));
        boundary = radius * dot(corner.outward, firstCut);
    }
    return drawn ? EdgeCoverage(measure, boundary) : 0.0;
}

#endif
