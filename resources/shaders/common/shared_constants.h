// Numbers on which the record writers (C++) and the GPU programs (HLSL) must agree. Both languages compile this file.
#ifndef VX_SHARED_CONSTANTS_H
#define VX_SHARED_CONSTANTS_H

#ifdef __cplusplus
#include <cstdint>
#define VX_SHARED inline constexpr
namespace Brivant::Graphics::Shaders {
using uint = std::uint32_t;
#else
#define VX_SHARED static const
#endif

/// Data textures are a power of two wide, so that a mask and a shift turn an element number into a column and a row.
VX_SHARED uint kDataTextureWidthLog2 = 10;
VX_SHARED uint kDataTextureWidth = 1u << kDataTextureWidthLog2;

/// A draw key is the draw-order depth as float bits. The depth is never negative, which frees the sign bit to mark
/// records whose coordinates are logical integers rather than pixel floats.
VX_SHARED uint kDrawKeyLogicalBit = 0x80000000u;
VX_SHARED uint kDrawKeyDepthMask = 0x7FFFFFFFu;

/// The ellipse-distance table: a column for each step of a quarter turn, a row for each hundredth of axis ratio from 1.
VX_SHARED uint kEllipseTableColumns = 4096;
VX_SHARED uint kEllipseTableRows = 1024;
VX_SHARED uint kEllipseTableRowsPerRatio = 100;

/// Texels that one record takes in its data texture.
VX_SHARED uint kFlatTriangleTexels = 2;
VX_SHARED uint kGouraudTriangleTexels = 3;
VX_SHARED uint kTexturedTriangleTexels = 3;
VX_SHARED uint kGlowPointTexels = 2;

#ifdef __cplusplus
}  // namespace Brivant::Graphics::Shaders
#endif
#undef VX_SHARED

#endif
