#pragma once

#include <qrn/virtual_device.h>
#include <windows.h>
#include <zarvo/device.h>

#include <string>
#include <string_view>

#include "base/rect.h"
#include "device3d/font_engine.h"

#undef DrawText

namespace Brivant::Graphics {

/// Lists the fonts with the engine, which owns the one instance and destroys it with its device.
class FontCache final : public QRN::Devices::ResourceCache {
public:
    /// Null while there is none.
    static FontCache* Current() { return s_current; }
    /// Makes the instance unless it exists.
    static FontCache& On(QRN::Devices::AVirtualDevice& device);
    ~FontCache() override { s_current = nullptr; }

private:
    FontCache() { s_current = this; }

    static inline FontCache* s_current = nullptr;
};

/// The text object of the statistics overlay, as the engine sees it.
class FontResource : public QRN::Devices::IDeviceResource {
public:
    const std::string& Title() const { return m_title; }
    /// "VX/" and the name of the graphics API.
    const std::string& Path() const { return m_path; }
    uint64_t MemorySize() const override;

    /// Sets the right and bottom edges to those of the text at the rectangle's top left corner.
    virtual void MeasureText(std::wstring_view text, ZT_Int_Rectangle& rectangle) const = 0;
    /// Each line feed starts a line further down.
    virtual void DrawText(std::wstring_view text, IntPoint position, uint32_t argb) const = 0;

protected:
    FontResource(QRN::Devices::AVirtualDevice& device, const ZT_Renderer_Data& driver, std::string_view name);
    ~FontResource() override;

    const ZT_Renderer_Data& m_driver;

private:
    std::string m_title;
    std::string m_path;
};

/// Draws through the application's font engine. Without one, or without the font, it measures and draws nothing.
class FontResourceGDI final : public FontResource {
public:
    FontResourceGDI(QRN::Devices::AVirtualDevice& device, const ZT_Renderer_Data& driver, std::string_view name,
                    const VX_FontEngineHolder* fontEngine);

    void MeasureText(std::wstring_view text, ZT_Int_Rectangle& rectangle) const override;
    void DrawText(std::wstring_view text, IntPoint position, uint32_t argb) const override;

private:
    ~FontResourceGDI() override;
    ZT_Rendition RenditionWithFont() const;

    VX_FontEngine* m_engine;
    uint64_t m_font = 0;
};

}  // namespace Brivant::Graphics
