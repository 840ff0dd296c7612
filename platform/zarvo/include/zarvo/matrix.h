/// 4 x 4 transforms for row vectors: the translation is in the last row, and `a.multiply(b)` applies `a` first.
#pragma once

#include <zarvo/counted.h>
#include <zarvo/values.h>

#include <array>
#include <optional>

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
