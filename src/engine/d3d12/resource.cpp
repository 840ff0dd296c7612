/*
 * Records a native resource and its state in a holder that several objects can share, and passes
 * the state through callbacks where another user keeps it.
 */
#include "engine/d3d12/resource.h"

namespace Brivant::Graphics::Engine {

GIResourceD3D12::GIResourceD3D12(ID3D12Resource* resource, D3D12_RESOURCE_STATES state)
    : m_holder(MakeRef<GIDeviceResourceD3D12>()) {
    SetResource(resource);
    SetState(state);
}

void GIResourceD3D12::SetResource(ID3D12Resource* resource) {
    m_holder->native = resource;
    if (!resource)
        return;
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    // Worked out anew for each non-null resource, so a Fixed rule has to be set after this call.
    const bool decays = desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER ||
                        (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_SIMULTANEOUS_ACCESS);
    m_holder->rule = decays ? GIStateRule::Decaying : GIStateRule::Texture;
}

D3D12_RESOURCE_STATES GIResourceD3D12::GetState() const {
    if (m_holder->rule == GIStateRule::Fixed || !m_holder->getState)
        return m_holder->state;
    return static_cast<D3D12_RESOURCE_STATES>(m_holder->getState());
}

void GIResourceD3D12::SetState(D3D12_RESOURCE_STATES state) {
    if (m_holder->rule == GIStateRule::Fixed)
        return;
    if (m_holder->setState)
        m_holder->setState(state);
    m_holder->state = state;
    // A noted state counts as reached by a barrier, so an earlier promotion is forgotten.
    m_holder->promoted = false;
}

}  // namespace Brivant::Graphics::Engine
