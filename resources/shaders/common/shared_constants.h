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
VX_SHARED uint kSingleSegmentTexels = 2;
VX_SHARED uint kFlatTriangleTexels = 2;
VX_SHARED uint kGouraudTriangleTexels = 3;
VX_SHARED uint kTexturedTriangleTexels = 3;
VX_SHARED uint kGlowPointTexels = 2;
VX_SHARED uint kArcTexels = 3;
VX_SHARED uint kGlyphTexels = 9;

/// A glyph is two triangles, whose corners are the first texels of its record.
VX_SHARED uint kGlyphCorners = 6;
/// Texels along each side of a glyph's distance field.
VX_SHARED uint kGlyphFieldSize = 64;

/// The flags word of a line or arc style. The two differ only in the bits above the logical-coordinates bit.
VX_SHARED uint kStyleWeightMask = 0xFFFFu;
VX_SHARED uint kStylePatternRowShift = 16;
VX_SHARED uint kStylePatternRowMask = 0x1FFu;
VX_SHARED uint kStyleDottedEndsBit = 1u << 25;
VX_SHARED uint kStyleLogicalBit = 1u << 26;
VX_SHARED uint kStyleShapeMask = 3;  // A cap or join style, once shifted down.
VX_SHARED uint kArcCapShift = 27;
VX_SHARED uint kArcPatternFromEndBit = 1u << 29;
VX_SHARED uint kLineStyleJoinShift = 28;
VX_SHARED uint kLineStyleCapShift = 30;

/// Points and segments of lines are numbered in 16 bits, which leaves the rest of a word for other uses.
VX_SHARED uint kLineIndexBits = 16;
VX_SHARED uint kLineIndexMask = (1u << kLineIndexBits) - 1;

/// The second word of a segment record: the number of its style, and its place in its piece of the polyline.
VX_SHARED uint kSegmentStyleMask = 0x0FFFFFFFu;
VX_SHARED uint kSegmentFirstBit = 1u << 28;
VX_SHARED uint kSegmentLastBit = 1u << 29;
VX_SHARED uint kSegmentPredecessorBit = 1u << 30;
VX_SHARED uint kSegmentSuccessorBit = 1u << 31;

/// What an index entry of a wide line draws of its segment, when not the body.
VX_SHARED uint kWideEntryCapBit = 1u << 16;
VX_SHARED uint kWideEntryJoinBit = 1u << 17;
VX_SHARED uint kWideEntryEndCapBit = 1u << 31;

/// Texels that one period of a line-type pattern takes.
VX_SHARED uint kPatternRowTexels = 256;

/// The 3D device's engine-path lines. Their records live in data textures of four 32-bit words a texel, which the
/// vertex programs read with loads so that integer coordinates and colour words arrive bit for bit.
///
/// A smooth thin line's segment word: the index of its first point record, a mark that it is a segment, whether its
/// points are logical integers, and whether the line goes on from its end with the next segment (which then takes
/// the pixel at that end, so that a translucent line is blended there once). A batch holds 32,768 point records, so
/// the index takes no more than the low 15 bits of its field.
VX_SHARED uint kSmoothSegmentIndexMask = 0x7FFFu;
VX_SHARED uint kSmoothSegmentBit = 1u << 20;
VX_SHARED uint kSmoothSegmentIntegerBit = 1u << 21;
VX_SHARED uint kSmoothSegmentContinuesBit = 1u << 22;
/// Where a line turns by 170 degrees or less between two segments that are long enough, their quads meet on the mitre
/// there: at the segment's end, or its start. Each knows the other's far point, the record after its end or before its
/// start, unless the other's records lie elsewhere (in another fill, at a closed line's other end, in the run of the
/// next dash or underlay piece): then both carry the line through their shared point on which they meet, as a cut
/// code of 1 + the nearest to the bisector of kSmoothSegmentCutDirections directions across a half turn. The end's
/// code is the word's top six bits; the start's has its low five bits above the index and its sixth at bit 25.
VX_SHARED uint kSmoothSegmentMitreAtEndBit = 1u << 23;
VX_SHARED uint kSmoothSegmentMitreAtStartBit = 1u << 24;
VX_SHARED uint kSmoothSegmentEndCutShift = 26;
VX_SHARED uint kSmoothSegmentStartCutLowShift = 15;
VX_SHARED uint kSmoothSegmentStartCutLowMask = 0x1Fu;
VX_SHARED uint kSmoothSegmentStartCutHighBit = 1u << 25;
VX_SHARED uint kSmoothSegmentCutDirections = 63;
/// The point-record texture of smooth thin and wide lines: 256 x 128 texels, one point each.
VX_SHARED uint kLinePointTextureWidthLog2 = 8;
VX_SHARED uint kLinePointTextureWidth = 1u << kLinePointTextureWidthLog2;
VX_SHARED uint kLinePointTextureHeight = 128;

/// A wide line's style word: the first point's index, where the segment lies in its polyline, and its cap and join.
VX_SHARED uint kWideSegmentIndexMask = 0xFFFFFu;
VX_SHARED uint kWideSegmentNoPredecessorBit = 1u << 20;  ///< Also: the segment has a start cap.
VX_SHARED uint kWideSegmentNoSuccessorBit = 1u << 21;    ///< Also: the segment has an end cap.
VX_SHARED uint kWideSegmentSecondBit = 1u << 22;
VX_SHARED uint kWideSegmentLogicalBit = 1u << 23;
VX_SHARED uint kWideSegmentCapShift = 24;  ///< Butt, square, round, diamond: one bit each from here.
VX_SHARED uint kWideSegmentJoinShift = 28;  ///< Miter, bevel, round, diamond.
VX_SHARED uint kWideShapeCodes = 4;

/// A glow record: two texels in one row of a 128-texel texture, addressed by column x 256 + row.
VX_SHARED uint kGlowTextureWidth = 128;
VX_SHARED uint kGlowRecordTexels = 2;
VX_SHARED uint kGlowAddressColumnShift = 8;
VX_SHARED uint kGlowAddressRowMask = 0xFFu;
VX_SHARED uint kGlowKindBody = 0;
VX_SHARED uint kGlowKindCap = 1;
VX_SHARED uint kGlowKindJoin = 2;
VX_SHARED uint kGlowKindSegment = 3;  ///< A cap beyond either end, a body between them.
/// Whole pixels of glow width, and colour channels, share a float with a byte: value x 256 + byte.
VX_SHARED uint kGlowPackShift = 8;

#ifdef __cplusplus
}  // namespace Brivant::Graphics::Shaders
#endif
#undef VX_SHARED

#endif
