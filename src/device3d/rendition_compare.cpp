/*
 * Decides whether strips drawn under two renditions can be merged, and supplies the matrix
 * arithmetic for carrying them between modelling spaces. The merge test goes through null handles,
 * handedness and invertibility before it compares the remaining attributes; invertibility rests on
 * the determinant.
 */
#include "device3d/rendition_compare.h"

#include <cmath>

#include "device3d/view_bridge.h"

namespace Brivant::Graphics {

bool IsMatrixMirroring(const ZT_Matrix& matrix) {
    return matrix.is_mirroring();
}

bool AreRenditionsConsolidatable(const ZT_Rendition& a, const ZT_Rendition& b) {
    if (!a || !b)
        return false;
    // The check below does not cover this: scales of 1 and -1 along one axis both have a non-zero
    // determinant.
    if (IsMatrixMirroring(a.modelling_matrix()) != IsMatrixMirroring(b.modelling_matrix()))
        return false;
    if (!CanCarryBetween(a.modelling_matrix(), b.modelling_matrix()))
        return false;
    // Clip regions and textures count by identity there, every other attribute by its value.
    return a.draws_like(b);
}

bool CanCarryBetween(const ZT_Matrix& a, const ZT_Matrix& b) {
    if (IsSameMatrix(a, b))
        return true;
    const auto invertible = [](const ZT_Matrix& matrix) {
        const double determinant = Determinant(MakeDevMatrix(matrix.elements()));
        // NaN compares unequal to 0, so without the finite test it would pass as invertible.
        return std::isfinite(determinant) && determinant != 0;
    };
    return invertible(a) && invertible(b);
}

ZT_Matrix MatrixAdjoint(const ZT_Matrix& matrix) {
    ZT_Matrix allocated = matrix;
    allocated.allocate(ZT_Precision::Single);
    return allocated.adjoint();
}

ZT_Matrix MatrixProduct(const ZT_Matrix& a, const ZT_Matrix& b) {
    ZT_Matrix product = a;
    product.multiply(b);
    return product;
}

double Determinant(const QRN::Objects::ADevMatrix& matrix) {
    const auto minor = [&](int skip) {
        // The remaining columns in ascending order: skip = 1 leaves 0, 2, 3.
        int c[3];
        for (int k = 0, column = 0; column < 4; ++column) {
            if (column != skip)
                c[k++] = column;
        }
        const auto& m = matrix.m;
        return double{m[1][c[0]]} * (double{m[2][c[1]]} * m[3][c[2]] - double{m[2][c[2]]} * m[3][c[1]]) -
               double{m[1][c[1]]} * (double{m[2][c[0]]} * m[3][c[2]] - double{m[2][c[2]]} * m[3][c[0]]) +
               double{m[1][c[2]]} * (double{m[2][c[0]]} * m[3][c[1]] - double{m[2][c[1]]} * m[3][c[0]]);
    };
    const auto& row = matrix.m[0];
    // For diagonal 2, 3, 4, 1 only the first term counts: 2 * minor(0) = 2 * 12 = 24.
    return row[0] * minor(0) - row[1] * minor(1) + row[2] * minor(2) - row[3] * minor(3);
}

}  // namespace Brivant::Graphics
