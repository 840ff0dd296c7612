// How the engine reads effect sources that live outside it. Their owner derives from `BGEffectLoader` and answers by
// name.
#pragma once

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

protected:
    BGEffectLoader();
    ~BGEffectLoader() override;

    /// The device that the loader serves; null when there is none.
    virtual AVirtualDevice* LoaderDevice() const = 0;
};

}  // namespace QRN::Devices
