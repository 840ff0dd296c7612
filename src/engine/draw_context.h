#pragma once

#include "engine/device_interface.h"

namespace Brivant::Graphics::Engine {

class BGResourceTable;

/// The per-frame state on which stages run. The renderers derive theirs from it.
class BGDrawContext : public GIRefCounted {
public:
    explicit BGDrawContext(BGDeviceInterface* device) : m_device(device) {}

    BGDeviceInterface* Device() const { return m_device; }

    /// Readies the frame's targets and constants.
    virtual void PrepareFrame(BGResourceTable&) {}
    /// Forgets the tracked values.
    virtual void ResetValues() {}

private:
    GIAutoPtrT<BGDeviceInterface> m_device;
};

}  // namespace Brivant::Graphics::Engine
