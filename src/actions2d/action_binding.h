/// Writing draw actions into a device's action table: the thunks, which have the host's signatures, turn the record's
/// object back into the device and add what the host leaves unsaid. Both devices' installers bind through these.
#pragma once

#include <zarvo/actions.h>
#include <zarvo/device.h>

#include <type_traits>

#include "base/standard_draw_table.h"

namespace Brivant::Graphics {

/// The thunk of an action that takes the host's arguments as they come.
template <class Device, auto Action, class... Arguments>
void Forward(ZT_Renderer_Data& renderer, Arguments... arguments) {
    Action(static_cast<Device&>(renderer), arguments...);
}

/// The thunk of an action that may hand its primitive back, and so needs the host's routines for the record's space.
template <class Device, auto Action, ZT_Space Space, class... Arguments>
void ForwardWithTable(ZT_Renderer_Data& renderer, Arguments... arguments) {
    Action(static_cast<Device&>(renderer), arguments..., StandardDrawTableOf<Space>());
}

/// Binds the records of one device to its actions.
template <class Device>
class ActionBinder {
public:
    explicit ActionBinder(Device& device) : m_device(device) {}

    template <class Signature>
    void BindThunk(ZT_Action<Signature> record, std::type_identity_t<Signature>* thunk) const {
        m_device.actions().bind(record, m_device, thunk);
    }

    template <auto Action, class... Arguments>
    void Bind(ZT_Action<void(ZT_Renderer_Data&, Arguments...)> record) const {
        BindThunk(record, Forward<Device, Action, Arguments...>);
    }

    template <auto Action, ZT_Space Space, class... Arguments>
    void BindWithTable(ZT_Action<void(ZT_Renderer_Data&, Arguments...)> record) const {
        BindThunk(record, ForwardWithTable<Device, Action, Space, Arguments...>);
    }

    Device& Target() const { return m_device; }

private:
    Device& m_device;
};

}  // namespace Brivant::Graphics
