/*
 * Describes vertex layouts as lists of fields whose offsets and sizes are counted in words. A
 * layout can be built from format bits, reduced back to such bits, measured per stream or split by
 * stream.
 */
#include <qrn/vertex_format.h>

#include <algorithm>

namespace QRN::Devices {

uint32_t VertexField::Words() const {
    switch (type) {
        case FieldType::kWord2: return 2;
        case FieldType::kWord3: return 3;
        case FieldType::kWord4: return 4;
        // Other types, packed bytes among them, take one word.
        default: return 1;
    }
}

Ref<VertexFormat> VertexFormat::Clone() const {
    return Objects::MakeRef<VertexFormat>(m_fields);
}

uint32_t VertexFormat::FormatBits(bool firstStreamOnly) const {
    uint32_t bits = 0;
    uint32_t textureSets = 0;
    for (const VertexField& field : m_fields) {
        if (firstStreamOnly && field.stream != 0)
            continue;
        switch (field.usage) {
            case FieldUsage::kPosition: bits |= FormatBit::kPosition; break;
            case FieldUsage::kNormal: bits |= FormatBit::kNormal; break;
            case FieldUsage::kTangent: bits |= FormatBit::kTangent; break;
            case FieldUsage::kBitangent: bits |= FormatBit::kBitangent; break;
            case FieldUsage::kColor: bits |= FormatBit::kColor; break;
            case FieldUsage::kTexCoord:
                // The running number goes up for each texture coordinate field that is not
                // skipped, whether or not its set gets a bit. The range test also keeps the shift
                // within the bits meant for sets.
                if (const uint32_t set = field.TextureSet(textureSets++); set < FormatBit::kTexCoordSets)
                    bits |= FormatBit::kTexCoord0 << set;
                break;
            default: break;
        }
    }
    return bits;
}

uint32_t VertexFormat::WordsPerVertex(uint32_t stream) const {
    uint32_t words = 0;
    // The furthest field end counts, not the sum, so gaps are included: three words at offset 0
    // and two at offset 4 give 6. A stream without fields gives 0.
    for (const VertexField& field : m_fields)
        if (field.stream == stream)
            words = std::max(words, field.offset + field.Words());
    return words;
}

Ref<VertexFormat> VertexFormat::StreamFormat(uint32_t stream) const {
    auto format = Objects::MakeRef<VertexFormat>();
    for (const VertexField& field : m_fields)
        if (field.stream == stream)
            format->AddField(field);
    return format;
}

// Fields are packed without gaps in the fixed order below, whatever else the flags contain.
// Position, normal, colour and texture set 0 land at offsets 0, 3, 6 and 7, which makes 9 words.
Ref<VertexFormat> AcquireFormat(uint32_t flags) {
    std::vector<VertexField> fields;
    uint32_t offset = 0;
    const auto add = [&](uint32_t bit, uint32_t type, uint32_t usage, uint32_t set = 0) {
        if (!(flags & bit))
            return;
        const VertexField field{type, usage, offset, 0, set};
        fields.push_back(field);
        offset += field.Words();
    };
    add(FormatBit::kPosition, FieldType::kWord3, FieldUsage::kPosition);
    add(FormatBit::kNormal, FieldType::kWord3, FieldUsage::kNormal);
    add(FormatBit::kTangent, FieldType::kWord3, FieldUsage::kTangent);
    add(FormatBit::kBitangent, FieldType::kWord3, FieldUsage::kBitangent);
    add(FormatBit::kColor, FieldType::kPackedBytes, FieldUsage::kColor);
    for (uint32_t set = 0; set < FormatBit::kTexCoordSets; ++set)
        add(FormatBit::kTexCoord0 << set, FieldType::kWord2, FieldUsage::kTexCoord, set);
    return Objects::MakeRef<VertexFormat>(std::move(fields));
}

}  // namespace QRN::Devices
