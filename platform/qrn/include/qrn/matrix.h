#pragma once

#include <qrn/export.h>
#include <qrn/ref_counted.h>

namespace QRN::Objects {

/// A 4 x 4 matrix for row vectors: the translation is `m[3][0]` to `m[3][2]`. Starts as the identity.
struct QRN_API ADevMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    /// Becomes the transform that applies `first`, then `second`. Either may be this matrix.
    void SetMultiply(const ADevMatrix& first, const ADevMatrix& second);
    void Transpose();
    /// Answers false, and changes nothing, when the matrix is singular.
    bool Invert();

    bool operator==(const ADevMatrix&) const = default;
};

/// A matrix that several engine objects can refer to.
class SharedMatrix final : public ARefCounted, public ADevMatrix {
public:
    explicit SharedMatrix(const ADevMatrix& matrix = {}) : ADevMatrix(matrix) {}
};

}  // namespace QRN::Objects
