/*
 * Stores effect parameters as raw bytes sized by their type code, and searches ordered sets of
 * them. The setters report whether the value changed and mark the parameter dirty only then, so
 * setting an equal value again costs no update.
 */
#include "engine/parameter.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace Brivant::Graphics::Engine {
namespace {

uint32_t ScalarSize(GIBaseType type) {
    switch (type) {
        case GIBaseType::Bool: return 1;
        case GIBaseType::Half: return 2;
        case GIBaseType::Uint:
        case GIBaseType::Int:
        case GIBaseType::Float: return 4;
        case GIBaseType::Double: return 8;
    }
    return 0;
}

// A linear search that gives the first match. Entries can be null, so a predicate that reads the
// entry must test it first.
template <typename Predicate>
uint32_t IndexWhere(const GIParameterSet& set, Predicate matches) {
    for (uint32_t index = 0; index < set.Count(); ++index) {
        if (matches(set.At(index)))
            return index;
    }
    return GIParameterSet::kNotFound;
}

}  // namespace

// Vectors and matrices keep their dimensions in bits 4 to 7 and 8 to 11; a block uses all eight
// bits as its size in bytes. An array length of 0 counts as one element. An array of 2 float
// matrices with dimensions 3 and 4 takes 2 * 4 * 3 * 4 = 96 bytes.
uint32_t GITypeCode::ByteSize() const {
    if (IsObject())
        return sizeof(GIRefCounted*);

    const uint32_t elements = std::max(ArrayLength(), 1u);
    const uint32_t first = bits >> 4 & 0xF;
    const uint32_t second = bits >> 8 & 0xF;
    switch (Class()) {
        case GITypeClass::Scalar: return elements * ScalarSize(BaseType());
        case GITypeClass::Vector: return elements * ScalarSize(BaseType()) * first;
        case GITypeClass::Matrix: return elements * ScalarSize(BaseType()) * first * second;
        case GITypeClass::Block: return elements * (bits >> 4 & 0xFF);
        default: return 0;
    }
}

// The type alone sets how much is copied, so `initialValue` must point at no fewer than
// `ByteSize()` bytes.
GIParameter::GIParameter(GIName name, GITypeCode type, GIName semantic, const void* initialValue)
    : m_name(name), m_semantic(semantic), m_type(type), m_value(type.ByteSize()) {
    if (initialValue && HasValue())
        std::memcpy(m_value.data(), initialValue, m_value.size());
}

// Input beyond the parameter's size is ignored, and short input is filled up with zeros: 4 bytes
// given to a 16-byte value clear the other 12. The comparison covers that tail too, so stale bytes
// there count as a change.
bool GIParameter::SetBytes(std::span<const std::byte> bytes) {
    const size_t given = std::min(bytes.size(), m_value.size());
    const std::span head = std::span(m_value).first(given);
    const std::span tail = std::span(m_value).subspan(given);
    if (std::ranges::equal(head, bytes.first(given)) &&
        std::ranges::all_of(tail, [](std::byte byte) { return byte == std::byte{}; }))
        return false;

    std::ranges::copy(bytes.first(given), head.begin());
    std::ranges::fill(tail, std::byte{});
    m_dirty = true;
    return true;
}

bool GIParameter::SetObject(GIRefCounted* object) {
    if (object == m_object)
        return false;
    m_object = object;
    Set(object);
    m_dirty = true;
    return true;
}

void GIParameterSet::AddAll(const GIParameterSet& other) {
    // By index and with the count taken first, since `other` may be this set.
    for (uint32_t index = 0, count = other.Count(); index < count; ++index)
        Add(other.At(index));
}

bool GIParameterSet::AddIfMissing(GIParameter* parameter) {
    if (Contains(parameter))
        return false;
    Add(parameter);
    return true;
}

void GIParameterSet::AddMissing(const GIParameterSet& other) {
    for (uint32_t index = 0, count = other.Count(); index < count; ++index)
        AddIfMissing(other.At(index));
}

bool GIParameterSet::RemoveAt(uint32_t index) {
    if (index >= Count())
        return false;
    m_parameters.erase(m_parameters.begin() + IndexOf(At(index)));
    return true;
}

GIParameter* GIParameterSet::Find(GIName name) const {
    const uint32_t index = IndexOfName(name);
    return index != kNotFound ? At(index) : nullptr;
}

// Compares identity, while `IndexOfParameter` also accepts another object of the same name.
uint32_t GIParameterSet::IndexOf(const GIParameter* parameter) const {
    return IndexWhere(*this, [parameter](const GIParameter* entry) { return entry == parameter; });
}

uint32_t GIParameterSet::IndexOfParameter(const GIParameter* parameter) const {
    return parameter ? IndexOfName(parameter->Name()) : kNotFound;
}

uint32_t GIParameterSet::IndexOfName(GIName name) const {
    return IndexWhere(*this, [name](const GIParameter* entry) { return entry && entry->Name() == name; });
}

// Unlike names, semantics are compared by their letters, ignoring case: "COLOR0" finds "color0".
uint32_t GIParameterSet::IndexOfSemantic(GIName semantic) const {
    if (!semantic)
        return kNotFound;
    const auto sameLetter = [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); };
    return IndexWhere(*this, [&](const GIParameter* entry) {
        return entry && entry->Semantic() &&
               std::ranges::equal(entry->Semantic()->Text(), semantic->Text(), sameLetter);
    });
}

}  // namespace Brivant::Graphics::Engine
