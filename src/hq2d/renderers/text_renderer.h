// Text that the host has laid out. Each character is one `HQGlyphRecord` and one instance of two triangles. The record
// carries the string's transform, so strings of any size, slant and colour share a draw as long as they share a glyph
// page. The programs exist for Direct3D 12 only: on Direct3D 11 the records are written and the passes draw nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "hq2d/family_renderer.h"
#include "hq2d/glyph_pages.h"
#include "hq2d/renderer_set.h"

namespace Brivant::Graphics::HQ2D {

enum class HQTextPassKind : uint32_t {
    Opaque,
    Transparent,  ///< Also highlighted text.
};

/// The part of a string's matrix that is not the identity, as a glyph record stores it.
struct HQTextTransform {
    std::array<float, 4> linear{1, 0, 0, 1};  ///< Row by row, for column vectors.
    std::array<uint32_t, 2> translation{};    ///< The position words as the host gave them.
};

class HQTextRenderer final : public HQFamilyRenderer {
public:
    static constexpr HQFamily kFamily = HQFamily::Text;
    /// The glyphs that a batch holds in each stream.
    static constexpr uint32_t kBatchSize = 16384;

    struct Streams {
        RecordStream<HQGlyphRecord>& records;
        IndexStream& indices;
    };

    /// Whether the process wants this renderer: `FONTENGINETYPE` is 2. Read once.
    static bool IsSelected();

    /// Scales, then slants, then rotates.
    static HQTextTransform BuildTextTransform(const Vornhelm::Brivant::PAL::TextParameters& parameters);

    HQTextRenderer(Engine::BGDeviceInterface* device, HQContext* context);

    void CreateResources(Table& table) override;

    /// The font and placement of the strings that follow. It stays the host's.
    void SetTextObject(TextObject& text) { m_text = &text; }
    const TextObject* CurrentTextObject() const { return m_text; }

    /// Gets the string's glyphs onto one page, and makes that the draw page. The batch so far still samples the page
    /// bound before, and must be drawn before `LayoutGlyphs` if the two differ. False without a text object.
    bool PrepareGlyphs(std::span<const wchar_t> characters, Table& table, bool generate);

    /// Binds the draw page and answers each character's layer on it, or `HQGlyphPages::kNoLayer`. Valid until the next
    /// call. There is a text object.
    std::span<const int32_t> LayoutGlyphs(std::span<const wchar_t> characters, Table& table);

    const HQGlyphPages& Pages() const { return m_pages; }
    Streams StreamsFor(const HQTriangleStyle& style) const;

private:
    RecordStream<HQGlyphRecord>& AddGlyphStream(const HQSlotDesc& slot);

    RecordStream<HQGlyphRecord>& m_opaqueGlyphs;
    RecordStream<HQGlyphRecord>& m_transparentGlyphs;
    RecordStream<HQGlyphRecord>& m_glowGlyphs;

    HQGlyphPages m_pages;
    TextObject* m_text = nullptr;
    std::vector<int32_t> m_layout;
};

}  // namespace Brivant::Graphics::HQ2D
