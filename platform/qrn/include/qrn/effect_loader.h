// How the engine reads effect sources that live outside it. Their owner derives from `BGEffectLoader` and answers by
// name; the acquisitions then compile what it answers through the device's effect cache.
#pragma once

#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/ref_counted.h>
#include <qrn/strings.h>

#include <cstddef>
#include <cstdint>

namespace QRN::Devices {

class AVirtualDevice;

/// Counted; the engine keeps the number of loaders alive, so that a test can see that none is left behind.
class QRN_API BGEffectLoader : public Objects::ARefCounted {
public:
    static std::size_t LiveCount();

    /// This loader for the name "BGEffectLoader", else null.
    virtual void* GetInterface(Objects::UString name);
    /// "BGEffectLoader".
    virtual Objects::UString ClassName() const;

    /// The effect text of that name; false when there is none.
    virtual bool LoadEffectText(Objects::UString name, Objects::KStringA& text) = 0;
    /// A copy of the bytes, with a NUL after the `size` of them, for the caller to `delete[]`; false when there are
    /// none.
    virtual bool LoadEffectData(Objects::UString name, char*& data, std::size_t& size) = 0;

    // Effects compiled from an effect file, whose technique is the key, on the loader's device. Null when the loader
    // has no device, there is no such source, or it does not compile.

    Ref<IRenderEffect> AcquireFromText(const Objects::KStringA& text, const ShaderMacro* macros, uint32_t macroCount,
                                       Objects::UString key);
    Ref<IRenderEffect> AcquireFromData(const void* data, std::size_t size, const ShaderMacro* macros,
                                       uint32_t macroCount, Objects::UString key);
    Ref<IRenderEffect> AcquireByName(Objects::UString name, Objects::UString key, const ShaderMacro* macros,
                                     uint32_t macroCount);
    Ref<IRenderEffect> AcquireDataByName(Objects::UString name, Objects::UString key, const ShaderMacro* macros,
                                         uint32_t macroCount);
    /// `secondName` is accepted for callers that pass it.
    Ref<IRenderEffect> AcquireFromFile(Objects::UString key, const Objects::KString& path, Objects::UString secondName,
                                       const ShaderMacro* macros, uint32_t macroCount);

protected:
    BGEffectLoader();
    ~BGEffectLoader() override;

    /// Whose effect cache the acquisitions use; null when there is none.
    virtual AVirtualDevice* LoaderDevice() const = 0;
};

}  // namespace QRN::Devices
