// Plane geometry that HLSL has no intrinsic for.
#ifndef VX_MATH_H
#define VX_MATH_H

static const float kPi = 3.14159265;
static const float kHalfPi = 1.57079633;
static const float kTwoPi = 6.28318531;

/// The z of the cross product: positive when b lies counter-clockwise of a.
float Cross(float2 a, float2 b)
{
    return a.x * b.y - a.y * b.x;
}

#endif
