// The application's font engine, through which the statistics overlay draws its text. Header only.
#pragma once

#include <zarvo/rendition.h>
#include <zarvo/values.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Brivant::Graphics {

struct BrFontDescriptorImp {
    /// The bits of `fieldsSet`.
    static constexpr uint32_t kFaceName = 0x1;
    static constexpr uint32_t kBold = 0x2;
    static constexpr uint32_t kPitch = 0x20;
    static constexpr uint32_t kSize = 0x80;

    std::wstring faceName;
    float size = 0;
    bool bold = false;
    bool italic = false;
    uint8_t characterSet = 0;
    uint64_t styleFlags = 0;
    int32_t pitch = -1;
    uint32_t fieldsSet = 0;
};

struct BrFontDescriptor {
    std::unique_ptr<BrFontDescriptorImp> imp = std::make_unique<BrFontDescriptorImp>();
};

/// Text is drawn in the rendition's font and colour, by calling the actions of the driver that the engine serves.
class VX_FontEngine {
public:
    /// A handle, or 0 when there is no such font. `result` receives the engine's own code for what happened.
    virtual uint64_t AcquireFont(const BrFontDescriptor& descriptor, uint64_t* result) = 0;
    virtual void ReleaseFont(uint64_t font) = 0;
    /// One line, from the left end of its baseline at `position`: window coordinates, y upwards, as the driver's
    /// records in device coordinates take them.
    virtual void DrawString(const ZT_Rendition& rendition, const ZT_DCI_Point& position, std::wstring_view text) = 0;
    /// The corners of the text's box, in order round it.
    virtual std::array<ZT_Point, 4> MeasureString(const ZT_Rendition& rendition, const ZT_DCI_Point& position,
                                                  std::wstring_view text) = 0;

protected:
    ~VX_FontEngine() = default;
};

/// What the option "Font Engine" points to. The engine must outlive the driver.
struct VX_FontEngineHolder {
    VX_FontEngine* engine = nullptr;
};

}  // namespace Brivant::Graphics
