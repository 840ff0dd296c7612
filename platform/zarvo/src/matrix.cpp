/*
 * A matrix handle over data in single or double precision. Most operations go through visit(),
 * which finds the precision in use, so that the arithmetic is written once for both. An empty
 * handle acts as the identity: points pass unchanged and the determinant is 1. Changes install a
 * new data object and do not write into the old one, so other handles that share it keep their
 * values.
 */
#include <zarvo/matrix.h>

#include <type_traits>
#include <utility>

namespace {

template <class To, class From>
ZT_Matrix_Elements<To> convert(const ZT_Matrix_Elements<From>& elements) {
    ZT_Matrix_Elements<To> result{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            result[i][j] = static_cast<To>(elements[i][j]);
    }
    return result;
}

template <class Data>
ZT_Counted* make_data(const ZT_Matrix_Elements<double>& elements) {
    auto* data = new Data;
    // The element type is read from the data's own nested array, which lets one template fill both
    // precisions.
    data->elements = convert<typename decltype(Data::elements)::value_type::value_type>(elements);
    return data;
}

template <class To, class From>
ZT_Basic_Point<To> convert(const ZT_Basic_Point<From>& p) {
    return {static_cast<To>(p.x), static_cast<To>(p.y), static_cast<To>(p.z)};
}

template <class To, class From>
ZT_Basic_Vector<To> convert(const ZT_Basic_Vector<From>& v) {
    return {static_cast<To>(v.x), static_cast<To>(v.y), static_cast<To>(v.z)};
}

/// The coordinate type of a matrix's data.
template <class Data>
using Precision = std::remove_cvref_t<decltype(std::declval<Data>().elements[0][0])>;

/// Calls `work` with the data in its own precision; returns `otherwise` for an empty matrix.
template <class Result, class Work>
Result visit(const ZT_Matrix& matrix, Result otherwise, Work work) {
    // Exactly one of the two casts can succeed for a filled matrix, so the order of the tests does
    // not matter.
    if (const ZT_Matrix_Single_Data* data = matrix.single_data())
        return work(*data);
    if (const ZT_Matrix_Double_Data* data = matrix.double_data())
        return work(*data);
    return otherwise;
}

}  // namespace

ZT_Matrix::ZT_Matrix(const ZT_Matrix_Elements<double>& elements, ZT_Precision precision)
    : ZT_CountedHandle(precision == ZT_Precision::Double ? make_data<ZT_Matrix_Double_Data>(elements)
                                                         : make_data<ZT_Matrix_Single_Data>(elements)) {}

// Null for an empty handle as well as for data of the other precision; callers use it as a test.
const ZT_Matrix_Single_Data* ZT_Matrix::single_data() const {
    return dynamic_cast<const ZT_Matrix_Single_Data*>(object());
}

const ZT_Matrix_Double_Data* ZT_Matrix::double_data() const {
    return dynamic_cast<const ZT_Matrix_Double_Data*>(object());
}

// Fills only an empty handle. A matrix that has data keeps it, even if its precision is not the
// one asked for.
void ZT_Matrix::allocate(ZT_Precision precision) {
    if (!*this)
        *this = ZT_Matrix(ZT_Matrix_Double().get()->elements, precision);
}

ZT_Matrix_Elements<double> ZT_Matrix::elements() const {
    return visit(*this, ZT_Matrix_Double().get()->elements,
                 [](const auto& data) { return convert<double>(data.elements); });
}

// The elements come as doubles, but the matrix keeps its precision, so a single one rounds them.
void ZT_Matrix::set(const ZT_Matrix_Elements<double>& elements) {
    *this = ZT_Matrix(elements, is_double() ? ZT_Precision::Double : ZT_Precision::Single);
}

ZT_Point ZT_Matrix::transform(const ZT_Point& point) const {
    return visit(*this, point, [&](const auto& data) {
        // Through a double matrix the point is worked out in double and rounded only at the end.
        return convert<float>(data.transform(convert<Precision<decltype(data)>>(point)));
    });
}

// The matrix decides the precision, not the point: through a single matrix a coordinate of
// 16777217 goes in as 16777216.
ZT_Point_D ZT_Matrix::transform(const ZT_Point_D& point) const {
    return visit(*this, point, [&](const auto& data) {
        return convert<double>(data.transform(convert<Precision<decltype(data)>>(point)));
    });
}

ZT_Vector ZT_Matrix::transform_direction(const ZT_Vector& vector) const {
    return visit(*this, vector, [&](const auto& data) {
        return convert<float>(data.transform_direction(convert<Precision<decltype(data)>>(vector)));
    });
}

ZT_Vector_D ZT_Matrix::transform_direction(const ZT_Vector_D& vector) const {
    return visit(*this, vector, [&](const auto& data) {
        return convert<double>(data.transform_direction(convert<Precision<decltype(data)>>(vector)));
    });
}

// Forms this times other, in that order, as callers chaining modelling, projection and window
// steps rely on. An empty factor leaves the other one as the result.
void ZT_Matrix::multiply(const ZT_Matrix& other) {
    if (!other)
        return;
    if (!*this) {
        *this = other;
        return;
    }
    // Two single matrices stay single; one double factor is enough to make the product double.
    if (single_data() && other.single_data()) {
        *this = ZT_Matrix(convert<double>(single_data()->times(*other.single_data())), ZT_Precision::Single);
        return;
    }
    ZT_Matrix_Double_Data first;
    first.elements = elements();
    ZT_Matrix_Double_Data second;
    second.elements = other.elements();
    *this = ZT_Matrix(first.times(second), ZT_Precision::Double);
}

// An empty matrix gives an empty one; otherwise the result has the precision of its source.
ZT_Matrix ZT_Matrix::adjoint() const {
    return visit(*this, ZT_Matrix(), [&](const auto& data) {
        return ZT_Matrix(convert<double>(data.validate_adjoint()),
                         is_double() ? ZT_Precision::Double : ZT_Precision::Single);
    });
}

double ZT_Matrix::determinant3() const {
    return visit(*this, 1.0, [](const auto& data) { return static_cast<double>(data.determinant3()); });
}
