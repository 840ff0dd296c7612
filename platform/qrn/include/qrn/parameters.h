// The values that effects draw with: a parameter set describes them, parameter values hold one instance's.
//
// Values are addressed by their index in the set. Index -1 stands for a parameter that a lookup did not find: writes
// to it are ignored and reads give the type's zero.
#pragma once

#include <qrn/export.h>
#include <qrn/matrix.h>
#include <qrn/ref_counted.h>
#include <qrn/states.h>
#include <qrn/strings.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QRN::Devices {

using Objects::Ref;

class TextureInstance;

enum class EParameterType : uint32_t {
    Bool = 2,
    Int = 3,
    Float = 5,
    Float2 = 6,
    Float3 = 7,
    Float4 = 8,
    Matrix = 9,  ///< 4 x 4 floats, row vectors.
    Color = 11,  ///< Three floats.
    Texture = 14,
    Sampler = 17,
    Int2 = 41,
};

/// Bytes of one element of a parameter of that type; 0 for textures and samplers, which are held as objects.
QRN_API uint32_t ElementSize(EParameterType type);

/// Flag bits that callers may set on a parameter; the engine keeps them and reads none.
inline constexpr uint32_t kParameterHasDefault = 0x10000040;

/// One parameter of an effect: its name, the semantic that the engine feeds it by, its type and its default.
class QRN_API AParameter : public Objects::ARefCounted {
public:
    /// `elements` above 1 makes an array.
    AParameter(Objects::UString name, EParameterType type, uint32_t elements = 1);
    /// A float with its default and the range that an editor would offer.
    AParameter(Objects::UString name, float defaultValue, float minimum, float maximum, float step, bool visible,
               bool animated);

    Objects::UString Name() const { return m_name; }
    Objects::UString Semantic() const { return m_semantic; }
    void Semantic(Objects::UString semantic) { m_semantic = semantic; }
    EParameterType Type() const { return m_type; }
    uint32_t Elements() const { return m_elements; }
    uint32_t ByteSize() const { return ElementSize(m_type) * m_elements; }
    uint32_t Flags() const { return m_flags; }
    void Flags(uint32_t flags) { m_flags = flags; }

    /// The bytes a new instance starts with; zero unless set.
    const std::vector<std::byte>& Default() const { return m_default; }
    void Default(const void* bytes, std::size_t byteCount);
    void DefaultBool(bool value);
    void DefaultInt(int32_t value);
    void DefaultFloat(float value);
    std::array<float, 3> Range() const { return {m_minimum, m_maximum, m_step}; }

private:
    Objects::UString m_name = nullptr;
    Objects::UString m_semantic = nullptr;
    EParameterType m_type = EParameterType::Float;
    uint32_t m_elements = 1;
    uint32_t m_flags = 0;
    std::vector<std::byte> m_default;
    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    float m_step = 0.0f;
};

/// The parameters of an effect, in index order.
class QRN_API ParameterSet {
public:
    /// Answers the new parameter's index.
    int32_t Add(Ref<AParameter> parameter);
    std::size_t Count() const { return m_parameters.size(); }
    /// Null outside the set.
    AParameter* At(int32_t index) const;
    /// -1 when absent. Names and semantics are interned, so they compare by identity.
    int32_t IndexOf(Objects::UString name) const;
    int32_t IndexOfSemantic(Objects::UString semantic) const;

private:
    std::vector<Ref<AParameter>> m_parameters;
};

/// One instance's values of a parameter set, each with a changed mark, and a modified mark for them all. A write that
/// changes a value sets both marks; an equal value changes nothing. `ClearDirty` clears them all.
class QRN_API ParameterValues {
public:
    ParameterValues() = default;
    /// Starts with the defaults, every value marked changed and the whole marked modified.
    explicit ParameterValues(const ParameterSet& parameters);

    std::size_t Count() const { return m_values.size(); }

    void AsBool(int32_t index, bool value);
    void AsInt(int32_t index, int32_t value);
    void AsInt2(int32_t index, int32_t x, int32_t y);
    void AsFloat(int32_t index, float value);
    void AsFloat2(int32_t index, float x, float y);
    void AsFloat3(int32_t index, float x, float y, float z);
    void AsFloat4(int32_t index, float x, float y, float z, float w);
    void AsMatrix(int32_t index, const Objects::ADevMatrix& matrix);
    void AsTexture(int32_t index, TextureInstance* texture);
    void AsSampler(int32_t index, const Ref<ASamplerState>& sampler);
    /// Bytes into an array parameter from element `first` on; what passes the end is dropped.
    void AsArray(int32_t index, uint32_t first, const void* bytes, std::size_t byteCount);

    bool GetBool(int32_t index) const;
    int32_t GetInt(int32_t index) const;
    float GetFloat(int32_t index) const;
    std::array<float, 4> GetFloat4(int32_t index) const;  ///< The first four floats; what the type lacks is 0.
    Objects::ADevMatrix GetMatrix(int32_t index) const;
    TextureInstance* GetTexture(int32_t index) const;
    ASamplerState* GetSampler(int32_t index) const;
    /// The value's bytes; empty for an object or index -1.
    const std::vector<std::byte>& Bytes(int32_t index) const;

    /// Whether the value has changed since the last `ClearDirty`; for a texture, also whether its own changed mark is
    /// set.
    bool IsChanged(int32_t index) const;
    bool IsModified() const { return m_modified; }
    void SetModified() { m_modified = true; }
    void ClearDirty();

    /// Copies one value of another set, marking it changed. Both must have the same type there.
    void CopyFrom(int32_t index, const ParameterValues& source, int32_t sourceIndex);

private:
    struct Value {
        std::vector<std::byte> bytes;
        Ref<Objects::ARefCounted> object;
        uint32_t elementSize = 0;
        bool changed = true;
    };

    Value* At(int32_t index);
    const Value* At(int32_t index) const;
    void Store(int32_t index, const void* bytes, std::size_t byteCount);

    std::vector<Value> m_values;
    bool m_modified = true;
};

}  // namespace QRN::Devices
