// The Gaussian edge of lines and arcs, shaped by the 2D pipeline's constants.
#ifndef VX_SMOOTHING_HLSLI
#define VX_SMOOTHING_HLSLI

#include "common/globals.hlsli"

#define VX_SMOOTHING_THETA gGaussTheta
#define VX_SMOOTHING_SIGMA gGaussSigma
#include "common/smoothing_curve.hlsli"

#endif
