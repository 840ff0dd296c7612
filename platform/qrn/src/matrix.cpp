/*
 * Multiplies, transposes and inverts 4 by 4 float matrices in place. Multiplication and inversion
 * work on a local copy and write the result back at the end.
 */
#include <qrn/matrix.h>

#include <array>
#include <cmath>
#include <utility>

namespace QRN::Objects {

void ADevMatrix::SetMultiply(const ADevMatrix& first, const ADevMatrix& second) {
    // A separate result lets first or second be this same matrix, whose elements are still being
    // read.
    ADevMatrix product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += first.m[row][k] * second.m[k][column];
            product.m[row][column] = sum;
        }
    }
    *this = product;
}

void ADevMatrix::Transpose() {
    for (int row = 1; row < 4; ++row) {
        // Visits just the elements below the diagonal; going over the full row would swap each
        // pair back.
        for (int column = 0; column < row; ++column)
            std::swap(m[row][column], m[column][row]);
    }
}

bool ADevMatrix::Invert() {
    // Gauss-Jordan elimination of [M | I] with partial pivoting, in double precision.
    std::array<std::array<double, 8>, 4> rows{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            rows[row][column] = m[row][column];
        rows[row][4 + row] = 1.0;
    }

    for (int column = 0; column < 4; ++column) {
        for (int row = column + 1; row < 4; ++row) {
            // Brings the largest element of the column, from the diagonal down, to the diagonal.
            if (std::abs(rows[row][column]) > std::abs(rows[column][column]))
                std::swap(rows[row], rows[column]);
        }
        const double pivot = rows[column][column];
        // Refuses zero, subnormal, infinite and NaN pivots. The matrix is still unchanged then, as
        // it is written only after the elimination.
        if (!std::isnormal(pivot))
            return false;
        for (double& element : rows[column])
            element /= pivot;
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            // Copied first, because the loop overwrites this element when k reaches column.
            const double factor = rows[row][column];
            for (int k = 0; k < 8; ++k)
                rows[row][k] -= factor * rows[column][k];
        }
    }

    for (int row = 0; row < 4; ++row) {
        // The left half is now the identity and the right half the inverse: a diagonal of 2 gives
        // 0.5 there.
        for (int column = 0; column < 4; ++column)
            m[row][column] = static_cast<float>(rows[row][4 + column]);
    }
    return true;
}

}  // namespace QRN::Objects
