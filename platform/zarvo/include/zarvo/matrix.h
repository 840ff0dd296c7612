/// 4 x 4 transforms for row vectors: the translation is in the last row, and `a.multiply(b)` applies `a` first.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/values.h>

#include <array>
#include <optional>
#include <type_traits>

template <class T>
using ZT_Matrix_Elements = std::array<std::array<T, 4>, 4>;

/// What the two precisions share.
template <class T>
struct ZT_Basic_Matrix_Data : ZT_Counted {
    ZT_Matrix_Elements<T> elements{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    /// The transposed cofactors: the inverse times the determinant, which exists even where the inverse does not.
    /// Computed on first use and kept until it is invalidated.
    const ZT_Matrix_Elements<T>& validate_adjoint() const {
        if (!m_adjoint) {
            m_adjoint.emplace();
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < 4; ++column)
                    (*m_adjoint)[column][row] = cofactor(row, column);
            }
        }
        return *m_adjoint;
    }

    /// Divides by w, unless that is 0.
    ZT_Basic_Point<T> apply(const ZT_Basic_Point<T>& p) const {
        const auto column = [&](int j) {
            return p.x * elements[0][j] + p.y * elements[1][j] + p.z * elements[2][j] + elements[3][j];
        };
        const T w = column(3) != 0 ? column(3) : 1;
        return {column(0) / w, column(1) / w, column(2) / w};
    }

    /// Loads new elements; the adjoint is made again when it is next asked for.
    void set(const ZT_Matrix_Elements<T>& values) {
        elements = values;
        m_adjoint.reset();
    }

    /// The point through the matrix, as apply() does.
    ZT_Basic_Point<T> transform(const ZT_Basic_Point<T>& p) const { return apply(p); }

    /// A direction, such as a normal: through the upper 3 x 3 block alone, so no translation and no division by w.
    ZT_Basic_Vector<T> transform_direction(const ZT_Basic_Vector<T>& v) const {
        const auto column = [&](int j) { return v.x * elements[0][j] + v.y * elements[1][j] + v.z * elements[2][j]; };
        return {column(0), column(1), column(2)};
    }

    /// The plane through `point` that `normal` points away from, carried through the matrix as a plane: the matrix
    /// applied to its coefficients (a, b, c, d) as a column. Gives the third coefficient of the result. Through the
    /// adjoint of an object-to-projected matrix, whose determinant is negative for a camera over right-handed space,
    /// it is positive exactly when the face looks towards the viewer.
    T transform(const ZT_Basic_Vector<T>& normal, const ZT_Basic_Point<T>& point) const {
        const T d = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
        return elements[2][0] * normal.x + elements[2][1] * normal.y + elements[2][2] * normal.z + elements[2][3] * d;
    }

    /// Of the upper 3 x 3 block: negative when the matrix mirrors.
    T determinant3() const {
        const auto& m = elements;
        return m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]) - m[2][1] * (m[0][0] * m[1][2] - m[0][2] * m[1][0]) +
               m[2][2] * (m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    }

    ZT_Matrix_Elements<T> times(const ZT_Basic_Matrix_Data& other) const {
        ZT_Matrix_Elements<T> product{};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                for (int k = 0; k < 4; ++k)
                    product[i][j] += elements[i][k] * other.elements[k][j];
            }
        }
        return product;
    }

protected:
    mutable std::optional<ZT_Matrix_Elements<T>> m_adjoint;

private:
    T cofactor(int row, int column) const {
        const auto m = [&](int i, int j) { return elements[i + (i >= row)][j + (j >= column)]; };
        const T minor = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                        m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                        m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
        return (row + column) % 2 == 0 ? minor : -minor;
    }
};

struct ZT_Matrix_Single_Data final : ZT_Copyable<ZT_Matrix_Single_Data, ZT_Basic_Matrix_Data<float>> {
    ZARVO_HELPER void invalidate_adjoint() { m_adjoint.reset(); }
};

struct ZT_Matrix_Double_Data final : ZT_Copyable<ZT_Matrix_Double_Data, ZT_Basic_Matrix_Data<double>> {
    ZARVO_HELPER void invalidate_adjoint() { m_adjoint.reset(); }
};

/// A matrix as a value; a new one is the identity.
template <class Data>
class ZT_Basic_Matrix : public ZT_SharedAttribute<Data> {
public:
    using Elements = decltype(Data::elements);

    ZT_Basic_Matrix() : ZT_SharedAttribute<Data>(new Data) {}
    explicit ZT_Basic_Matrix(const Elements& elements) : ZT_Basic_Matrix() { set(elements); }

    void set(const Elements& elements) {
        Data& data = this->Detach();
        data.elements = elements;
        data.invalidate_adjoint();
    }

    void multiply(const ZT_Basic_Matrix& other) { set(this->get()->times(*other)); }
};

class ZT_Matrix_Single : public ZT_Basic_Matrix<ZT_Matrix_Single_Data> {
public:
    using ZT_Basic_Matrix::ZT_Basic_Matrix;

    ZARVO_HELPER ZT_Point transform(const ZT_Point& point) const { return get()->apply(point); }
};

class ZT_Matrix_Double : public ZT_Basic_Matrix<ZT_Matrix_Double_Data> {
public:
    using ZT_Basic_Matrix::ZT_Basic_Matrix;

    ZARVO_HELPER ZT_Point_D transform(const ZT_Point_D& point) const { return get()->apply(point); }
};

enum class ZT_Precision : int32_t { Single = 0, Double = 1 };

/// A matrix in either precision, or none, which acts as the identity. A value, as the two typed matrices are.
class ZARVO_API ZT_Matrix : public ZT_CountedHandle {
public:
    ZT_Matrix() = default;
    ZT_Matrix(const ZT_Matrix_Single& matrix) : ZT_CountedHandle(matrix) {}
    ZT_Matrix(const ZT_Matrix_Double& matrix) : ZT_CountedHandle(matrix) {}
    ZT_Matrix(const ZT_Matrix_Elements<double>& elements, ZT_Precision precision);

    /// Null unless the matrix holds data of that precision.
    const ZT_Matrix_Single_Data* single_data() const;
    const ZT_Matrix_Double_Data* double_data() const;
    bool is_double() const { return double_data() != nullptr; }

    /// Gives an empty handle the identity in the precision asked for; a matrix that has data keeps it.
    void allocate(ZT_Precision precision = ZT_Precision::Single);

    /// The identity when empty.
    ZT_Matrix_Elements<double> elements() const;
    void set(const ZT_Matrix_Elements<double>& elements);

    /// Each in the matrix's own precision, widened or narrowed at the ends.
    ZT_Point transform(const ZT_Point& point) const;
    ZT_Point_D transform(const ZT_Point_D& point) const;
    /// Through the upper 3 x 3 block: for directions and normals, which have no position and no w.
    ZT_Vector transform_direction(const ZT_Vector& vector) const;
    ZT_Vector_D transform_direction(const ZT_Vector_D& vector) const;

    /// Applies `other` after this matrix, in double precision unless both are single. An empty matrix is the identity.
    void multiply(const ZT_Matrix& other);
    /// A new matrix of the same precision holding the transposed cofactors; empty for an empty matrix.
    ZT_Matrix adjoint() const;
    /// Of the upper 3 x 3 block; 1 for an empty matrix.
    double determinant3() const;
    bool is_mirroring() const { return determinant3() < 0; }
};
