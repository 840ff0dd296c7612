// When two renditions draw host geometry alike, so that strips of both may be drawn as one with the first's rendition,
// and the matrix arithmetic that carries a strip into another's modelling space.
#pragma once

#include <qrn/matrix.h>
#include <zarvo/matrix.h>
#include <zarvo/rendition.h>

namespace Brivant::Graphics {

/// Alike in everything but their modelling matrices, which must still agree in handedness and be carried one into the
/// other.
bool AreRenditionsConsolidatable(const ZT_Rendition& a, const ZT_Rendition& b);
/// Whether a strip drawn by one of the two matrices can be carried into the other's modelling space: always for the
/// same matrix object, which needs no carrying; otherwise only when both are invertible in single precision, since a
/// carried point goes through the adjoint of one and a carried normal through the inverse of their product. A
/// flattening matrix (a scale of 0) would put every carried point at w = 0 and leave its normals without direction.
bool CanCarryBetween(const ZT_Matrix& a, const ZT_Matrix& b);
/// An empty matrix is the identity, which does not mirror.
bool IsMatrixMirroring(const ZT_Matrix& matrix);
/// The transposed cofactors; the identity for an empty matrix.
ZT_Matrix MatrixAdjoint(const ZT_Matrix& matrix);
/// `a` applied first, then `b`.
ZT_Matrix MatrixProduct(const ZT_Matrix& a, const ZT_Matrix& b);
/// The 4 x 4 determinant, by expansion along the first row.
double Determinant(const QRN::Objects::ADevMatrix& matrix);
/// The same matrix object: what strips that need no carrying share.
inline bool IsSameMatrix(const ZT_Matrix& a, const ZT_Matrix& b) {
    return a.object() == b.object();
}

}  // namespace Brivant::Graphics
