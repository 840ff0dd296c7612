// The Gaussian edge of lines and arcs, over the two numbers that shape it: VX_SMOOTHING_THETA, how far the kernel's
// peak exceeds 1 in per cent, and VX_SMOOTHING_SIGMA, its width in fiftieths of a pixel. The includer defines both.
#ifndef VX_SMOOTHING_CURVE_HLSLI
#define VX_SMOOTHING_CURVE_HLSLI

/// A stroke without a solid core peaks at this share of the kernel.
static const float kThinStrokePeak = 0.8;

/// The kernel at `excess` pixels beyond the solid part of a stroke. Its peak is above 1; callers saturate.
float SmoothingKernel(float excess)
{
    float width = 0.02 * VX_SMOOTHING_SIGMA;
    return (1.0 + 0.01 * VX_SMOOTHING_THETA) * exp(-2.0 * excess * excess / (width * width));
}

/// The coverage of a pixel `across` pixels to either side of a thin line.
float ThinLineCoverage(float across)
{
    return saturate(kThinStrokePeak * SmoothingKernel(max(1.2 * abs(across) - 0.075, 0.0)));
}

#endif
