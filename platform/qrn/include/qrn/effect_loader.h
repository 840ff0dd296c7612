// How the engine reads effect sources that live outside it. Their owner derives from `BGEffectLoader` and answers by
// name.
#pragma once

#include <qrn/effects.h>
#include <qrn/export.h>
#include <qrn/ref_counted.h>
#include <qrn/shader_macro.h>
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

    // Acquisitions from the device's effect cache, as the loader's users ask for them. Each answers null when its
    // source cannot be had or does not compile.

    Ref<IRenderEffect> AcquireFromText(const Objects::KStringA& text, const ShaderMacro* macros, uint32_t macroCount,
                                       Objects::UString key);
    Ref<IRenderEffect> AcquireFromData(const void* data, std::size_t size, const ShaderMacro* macros,
                                       uint32_t macroCount, Objects::UString key);
    /// `LoadEffectText`, then as `AcquireFromText`.
    Ref<IRenderEffect> AcquireByName(Objects::UString name, Objects::UString key, const ShaderMacro* macros,
                                     uint32_t macroCount);
    /// `LoadEffectData`, then as `AcquireFromData`.
    Ref<IRenderEffect> AcquireDataByName(Objects::UString name, Objects::UString key, const ShaderMacro* macros,
                                         uint32_t macroCount);
    /// The effect file at `path`. `secondName` is accepted for callers that pass it.
    Ref<IRenderEffect> AcquireFromFile(Objects::UString key, const Objects::KString& path, Objects::UString secondName,
                                       const ShaderMacro* macros, uint32_t macroCount);

    /// What the first live loader of `device` that has an effect of that name acquires by it; the effect cache asks
    /// this for names it has nothing under. The device holds no loader: each loader holds its device.
    static Ref<IRenderEffect> AcquireThroughLoaders(AVirtualDevice& device, Objects::UString name);
    /// The text that the first live loader of `device` that has one gives for the name; false when none has.
    static bool LoadThroughLoaders(AVirtualDevice& device, Objects::UString name, Objects::KStringA& text);

protected:
    BGEffectLoader();
    ~BGEffectLoader() override;

    /// The device that the loader serves; null when there is none.
    virtual AVirtualDevice* LoaderDevice() const = 0;
};

}  // namespace QRN::Devices
