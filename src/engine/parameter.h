// Shader constants and shader resources travel as parameters: named, typed cells in ordered sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/name.h"
#include "engine/ref_counted.h"

namespace Brivant::Graphics::Engine {

enum class GIBaseType : uint32_t { Bool, Uint, Int, Float, Double, Half };
enum class GITypeClass : uint32_t { Scalar, Vector, Matrix, Block, Object };
enum class GIObjectKind : uint32_t { None, Texture, TypedBuffer, RWBuffer, StructuredBuffer, Sampler };

/// The type of a parameter, packed in 32 bits:
///
///     31-28 object kind | 27-24 class | 23-20 base type | 19-12 array length | 11-8 second | 7-4 first dimension
///
/// A block keeps its byte size in bits 11-4. An array length of 0 means a single element.
struct GITypeCode {
    uint32_t bits = 0;

    static constexpr GITypeCode Numeric(GITypeClass typeClass, GIBaseType base, uint32_t first = 0, uint32_t second = 0,
                                        uint32_t elements = 0) {
        return {uint32_t(typeClass) << 24 | uint32_t(base) << 20 | (elements & 0xFF) << 12 | (second & 0xF) << 8 |
                (first & 0xF) << 4};
    }
    static constexpr GITypeCode Block(uint32_t byteSize) {
        return {Numeric(GITypeClass::Block, GIBaseType::Float).bits | (byteSize & 0xFF) << 4};
    }
    static constexpr GITypeCode Object(GIObjectKind kind, uint32_t elements = 0) {
        return {uint32_t(kind) << 28 | Numeric(GITypeClass::Object, GIBaseType::Float, 0, 0, elements).bits};
    }

    constexpr GIObjectKind ObjectKind() const { return GIObjectKind(bits >> 28); }
    constexpr bool IsObject() const { return ObjectKind() != GIObjectKind::None; }
    constexpr GITypeClass Class() const { return GITypeClass(bits >> 24 & 0xF); }
    constexpr GIBaseType BaseType() const { return GIBaseType(bits >> 20 & 0xF); }
    constexpr uint32_t ArrayLength() const { return bits >> 12 & 0xFF; }
    constexpr GITypeCode ArrayOf(uint32_t elements) const { return {(bits & ~0xFF000u) | (elements & 0xFF) << 12}; }

    /// The size of the value, without padding: a bool takes one byte. An object takes a pointer's 8.
    uint32_t ByteSize() const;

    constexpr bool operator==(const GITypeCode&) const = default;
};

namespace GIType {
inline constexpr GITypeCode kBool = GITypeCode::Numeric(GITypeClass::Scalar, GIBaseType::Bool);
inline constexpr GITypeCode kUint = GITypeCode::Numeric(GITypeClass::Scalar, GIBaseType::Uint);
inline constexpr GITypeCode kInt = GITypeCode::Numeric(GITypeClass::Scalar, GIBaseType::Int);
inline constexpr GITypeCode kFloat = GITypeCode::Numeric(GITypeClass::Scalar, GIBaseType::Float);
inline constexpr GITypeCode kFloat2 = GITypeCode::Numeric(GITypeClass::Vector, GIBaseType::Float, 2);
inline constexpr GITypeCode kFloat3 = GITypeCode::Numeric(GITypeClass::Vector, GIBaseType::Float, 3);
inline constexpr GITypeCode kFloat4 = GITypeCode::Numeric(GITypeClass::Vector, GIBaseType::Float, 4);
inline constexpr GITypeCode kFloat4x4 = GITypeCode::Numeric(GITypeClass::Matrix, GIBaseType::Float, 4, 4);
inline constexpr GITypeCode kTexture = GITypeCode::Object(GIObjectKind::Texture);
inline constexpr GITypeCode kTypedBuffer = GITypeCode::Object(GIObjectKind::TypedBuffer);
inline constexpr GITypeCode kRWBuffer = GITypeCode::Object(GIObjectKind::RWBuffer);
inline constexpr GITypeCode kStructuredBuffer = GITypeCode::Object(GIObjectKind::StructuredBuffer);
inline constexpr GITypeCode kSampler = GITypeCode::Object(GIObjectKind::Sampler);
/// What a structured-buffer parameter becomes once a read-write buffer has been bound to it.
inline constexpr GITypeCode kBoundRWBuffer = {uint32_t(GIObjectKind::RWBuffer) << 28};
/// A variable whose type has no code.
inline constexpr GITypeCode kUnrepresentable = {0xFFFFFFFF};
}  // namespace GIType

/// One named value: bytes for a numeric type, a back-end object for an object type. Writers mark it dirty only when
/// they change it; the effect clears the mark when it has consumed the value.
class GIParameter final : public GIRefCounted {
public:
    /// Starts dirty, holding `type.ByteSize()` bytes from `initialValue`, or zeros.
    GIParameter(GIName name, GITypeCode type, GIName semantic = nullptr, const void* initialValue = nullptr);

    GIName Name() const { return m_name; }
    GIName Semantic() const { return m_semantic; }
    GITypeCode Type() const { return m_type; }
    /// Changes an object's kind; the value stays as it is.
    void SetType(GITypeCode type) { m_type = type; }

    bool HasValue() const { return !m_value.empty(); }
    uint32_t ByteSize() const { return static_cast<uint32_t>(m_value.size()); }
    std::span<const std::byte> Value() const { return m_value; }

    /// Stores `bytes`, cut or filled up with zeros to the value's size. True when that changed the value.
    bool SetBytes(std::span<const std::byte> bytes);
    template <typename T>
        requires std::is_trivially_copyable_v<T>
    bool Set(const T& value) {
        return SetBytes(std::as_bytes(std::span(&value, 1)));
    }

    /// Keeps `object` alive while it is bound. True when it differs from the one bound before.
    bool SetObject(GIRefCounted* object);
    /// The bound object if it is a `T`, else null.
    template <typename T = GIRefCounted>
    T* Object() const {
        return dynamic_cast<T*>(m_object.Get());
    }

    bool IsDirty() const { return m_dirty; }
    void MarkDirty() { m_dirty = true; }
    void ClearDirty() { m_dirty = false; }

    /// Whether a buffer's view is bound where the program declares a texture.
    bool HoldsBuffer() const { return m_holdsBuffer; }
    void SetHoldsBuffer(bool holdsBuffer) { m_holdsBuffer = holdsBuffer; }

private:
    GIName m_name;
    GIName m_semantic;
    GITypeCode m_type;
    std::vector<std::byte> m_value;
    GIAutoPtrT<GIRefCounted> m_object;
    bool m_dirty = true;
    bool m_holdsBuffer = false;
};

/// An ordered list of parameters. Membership is by name, whatever the type or value.
class GIParameterSet final : public GIRefCounted {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    /// Appends even a duplicate or null.
    void Add(GIParameter* parameter) { m_parameters.emplace_back(parameter); }
    void AddAll(const GIParameterSet& other);
    bool AddIfMissing(GIParameter* parameter);
    void AddMissing(const GIParameterSet& other);

    /// Removes the first entry that is the object at `index`. False when there is no such index.
    bool RemoveAt(uint32_t index);
    void Remove(const GIParameter* parameter) { RemoveAt(IndexOf(parameter)); }
    void Clear() { m_parameters.clear(); }

    uint32_t Count() const { return static_cast<uint32_t>(m_parameters.size()); }
    GIParameter* At(uint32_t index) const { return m_parameters[index]; }
    auto begin() const { return m_parameters.begin(); }
    auto end() const { return m_parameters.end(); }

    /// The first parameter of that name, or null.
    GIParameter* Find(GIName name) const;
    bool ContainsName(GIName name) const { return IndexOfName(name) != kNotFound; }
    bool Contains(const GIParameter* parameter) const { return IndexOfParameter(parameter) != kNotFound; }

    /// Of this very object.
    uint32_t IndexOf(const GIParameter* parameter) const;
    /// Of the first parameter with its name.
    uint32_t IndexOfParameter(const GIParameter* parameter) const;
    uint32_t IndexOfName(GIName name) const;
    /// Ignores case.
    uint32_t IndexOfSemantic(GIName semantic) const;

private:
    std::vector<GIAutoPtrT<GIParameter>> m_parameters;
};

}  // namespace Brivant::Graphics::Engine
