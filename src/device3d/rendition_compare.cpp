#include "device3d/rendition_compare.h"

namespace Brivant::Graphics {

bool IsMatrixMirroring(const ZT_Matrix& matrix) {
    return matrix.is_mirroring();
}

bool AreRenditionsConsolidatable(const ZT_Rendition& a, const ZT_Rendition& b) {
    if (!a || !b)
        return false;
    if (IsMatrixMirroring(a.modelling_matrix()) != IsMatrixMirroring(b.modelling_matrix()))
        return false;
    // Clip regions and textures count by identity there, every other attribute by its value.
    return a.draws_like(b);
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

}  // namespace Brivant::Graphics
