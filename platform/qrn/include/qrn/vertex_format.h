// How the words of a vertex are laid out in its streams, and what each field feeds in the programs.
#pragma once

#include <qrn/export.h>
#include <qrn/ref_counted.h>

#include <compare>
#include <cstdint>
#include <vector>

namespace QRN::Devices {

using Objects::Ref;

/// What a field holds. The packed bytes are one word, read as four unsigned normalised bytes by a `float4` input and
/// as the whole word by a `uint` input.
namespace FieldType {
inline constexpr uint32_t kWord = 0;  ///< One 32-bit float or integer.
inline constexpr uint32_t kWord2 = 1;
inline constexpr uint32_t kWord3 = 2;
inline constexpr uint32_t kWord4 = 3;
inline constexpr uint32_t kPackedBytes = 4;
}  // namespace FieldType

/// What a field is for: the program input of the matching semantic reads it.
namespace FieldUsage {
inline constexpr uint32_t kPosition = 0;   ///< POSITION
inline constexpr uint32_t kNormal = 1;     ///< NORMAL
inline constexpr uint32_t kTexCoord = 2;   ///< TEXCOORD n: the field's set, or its order among the texture fields
inline constexpr uint32_t kTangent = 3;    ///< TANGENT
inline constexpr uint32_t kBitangent = 4;  ///< BINORMAL
inline constexpr uint32_t kColor = 7;      ///< COLOR
}  // namespace FieldUsage

/// Bits of `VertexFormat::FormatBits`, and of the flags that `AcquireFormat` takes.
namespace FormatBit {
inline constexpr uint32_t kPosition = 1u << 0;
inline constexpr uint32_t kNormal = 1u << 1;
inline constexpr uint32_t kTangent = 1u << 3;
inline constexpr uint32_t kBitangent = 1u << 4;
inline constexpr uint32_t kColor = 1u << 7;
inline constexpr uint32_t kTexCoord0 = 1u << 16;  ///< Sets 1 and 2 are the next two bits.
inline constexpr uint32_t kTexCoordSets = 3;
}  // namespace FormatBit

/// One field, in the order in which callers write its descriptor: {type, usage, offset in words, stream}.
struct VertexField {
    uint32_t type = FieldType::kWord3;
    uint32_t usage = FieldUsage::kPosition;
    uint32_t offset = 0;  ///< In 32-bit words from the start of the vertex in its stream.
    uint32_t stream = 0;
    /// For a texture field, the set that `AcquireFormat` made it for: a format of set 1 alone feeds TEXCOORD1. A field
    /// of set 0 takes its order among the texture fields, as descriptors written by hand do.
    uint32_t set = 0;

    uint32_t Words() const;
    /// The n of the TEXCOORD n that a texture field feeds, `order` being its place among the texture fields.
    uint32_t TextureSet(uint32_t order) const { return set > order ? set : order; }
    auto operator<=>(const VertexField&) const = default;
};

/// The fields of a vertex in up to two streams; stream 1 advances once per instance.
class QRN_API VertexFormat : public Objects::ARefCounted {
public:
    static constexpr uint32_t kMaxStreams = 2;

    VertexFormat() = default;
    explicit VertexFormat(std::vector<VertexField> fields) : m_fields(std::move(fields)) {}

    /// A new format with the same fields, which the caller may change.
    Ref<VertexFormat> Clone() const;
    void ClearFields() { m_fields.clear(); }
    void AddField(const VertexField& field) { m_fields.push_back(field); }
    const std::vector<VertexField>& Fields() const { return m_fields; }

    /// The `FormatBit` set of the fields: of stream 0 alone when `firstStreamOnly`, else of every stream. Each texture
    /// field takes the next texture-set bit.
    uint32_t FormatBits(bool firstStreamOnly) const;
    /// The words of one vertex in `stream`: up to the end of its last field; 0 for a stream without fields.
    uint32_t WordsPerVertex(uint32_t stream) const;
    bool HasStream(uint32_t stream) const { return WordsPerVertex(stream) != 0; }
    /// The fields of one stream alone, as a new format; they keep their stream number.
    Ref<VertexFormat> StreamFormat(uint32_t stream) const;

    bool operator==(const VertexFormat& other) const { return m_fields == other.m_fields; }

private:
    std::vector<VertexField> m_fields;
};

/// A format for a set of `FormatBit` flags, all in stream 0, in the order position, normal, tangent, bitangent (three
/// floats each), colour (packed bytes), texture sets (two floats each). Unknown bits are ignored. Formats compare by
/// their fields, so each call may make a new one.
QRN_API Ref<VertexFormat> AcquireFormat(uint32_t flags);

}  // namespace QRN::Devices
