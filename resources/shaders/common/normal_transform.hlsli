// How the lit effects carry a normal into the world, for any finite modelling matrix under which normals are defined.
#ifndef VX_NORMAL_TRANSFORM_HLSLI
#define VX_NORMAL_TRANSFORM_HLSLI

/// 2 to the power `exponent`, made from a float's bits so that it is exact; 0 below the smallest normal float.
float PowerOfTwo(int exponent)
{
    return asfloat(uint(clamp(exponent + 127, 0, 254)) << 23);
}

/// The exponent of the largest magnitude in `v`: 2 to it is at most that magnitude and more than half of it; -127 for
/// a vector of zeros.
int LargestExponent(float3 v)
{
    return int(asuint(max(max(abs(v.x), abs(v.y)), abs(v.z))) >> 23) - 127;
}

/// A normal carried as the surface is by `m`: through the inverse transpose of its upper 3 x 3, of which the cofactors
/// are a multiple that normalising removes. The determinant's sign keeps a mirroring matrix's normals on their side.
///
/// A cofactor is a product of two entries, so a matrix that scales by more than about 1e19 (or less than 1e-19) would
/// give infinities (or zeros) and no direction. So each row is first brought to between 2 and 4 by its own power of
/// two, m = D m', and since n (D m')^-T = (n D^-1) m'^-T, each component of the normal is divided by its row's power,
/// taken relative to the middle of the rows' powers so that it stays in range however far apart they lie. These
/// factors come from the matrix alone, and powers of two are exact: the normals of one draw keep their lengths relative
/// to each other as they blend across a face, and for a matrix that needed none of this they are the plain products
/// times one power of two, which normalising removes too. Only rows many orders of magnitude apart leave a normal far
/// from 1, where normalising it would overflow or underflow: such a normal alone is brought back near 1.
float3 NormalThrough(float4x4 m, float3 normal)
{
    const int3 rows = int3(LargestExponent(m[0].xyz), LargestExponent(m[1].xyz), LargestExponent(m[2].xyz));
    const float3 x = m[0].xyz * PowerOfTwo(1 - rows.x);
    const float3 y = m[1].xyz * PowerOfTwo(1 - rows.y);
    const float3 z = m[2].xyz * PowerOfTwo(1 - rows.z);
    const int middle = (max(max(rows.x, rows.y), rows.z) + min(min(rows.x, rows.y), rows.z)) / 2;
    const float3 divided =
        normal * float3(PowerOfTwo(middle - rows.x), PowerOfTwo(middle - rows.y), PowerOfTwo(middle - rows.z));
    const float3x3 cofactors = float3x3(cross(y, z), cross(z, x), cross(x, y));
    const float3 carried = (dot(x, cross(y, z)) < 0 ? -1.0 : 1.0) * mul(divided, cofactors);
    const int size = LargestExponent(carried);
    return abs(size) > 32 ? carried * PowerOfTwo(1 - size) : carried;
}

#endif
