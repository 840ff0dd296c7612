// The constant block that every HQ2D program begins with. The order of declaration is its layout:
//
//      0  gClipMode, gRetainMode, gNoAAMode, gListRowWidth*
//     16  gScreenSize, gInvScreenSize
//     32  gFragmentBufferSize*, gFrameFlag*, gOpaque*, gGlowWidth            * transparency variants only
//     48  gLCSMatrix
//    112  gLCSCenterX, gLCSCenterY, gGaussTheta, gGaussSigma
//    128  what the family declares after including this file
#ifndef VX_GLOBALS_HLSLI
#define VX_GLOBALS_HLSLI

// The shared pieces are put together here, in layout order, rather than by their own includes.
#define OIT_HEADER_STRING 1

#include "common/shared_constants.h"
#include "common/math.h"
#include "common/color.h"

#if VX_OIT
int gListRowWidth;  // The width of the screen, by which the resolve finds the headers; gScreenSize is the viewport's.
#define OIT_ROW_WIDTH gListRowWidth
#endif

#include "common/screen.h"

#if VX_OIT
// The shader compiler lacks the keyword. Nothing depends on it: within a pass, fragments meet only through atomics.
#define OIT_COHERENT
#include "common/oit_base.h"
#include "common/oit_frag.h"
bool gOpaque;  // The pass holds opaque content, which bypasses the lists whatever its alpha.
#endif

float gGlowWidth;  // Pixels.

column_major float4x4 gLCSMatrix;  // Takes the row vector (x - gLCSCenterX, y - gLCSCenterY, 0, 1) to clip space.
int gLCSCenterX;
int gLCSCenterY;

float gGaussTheta;  // How far the smoothing kernel's peak exceeds 1, in per cent.
float gGaussSigma;  // The kernel's width, in fiftieths of a pixel.

#endif
