#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <span>

#include "host/picture.h"
#include "workload.h"

namespace Brivant::Bench {

/// The least that Direct3D 11 can do for the driver's picture of thin smooth lines: one instanced draw, with the same
/// quads, coverage, blending and depth test, from a buffer filled beforehand.
class Floor {
public:
    /// Throws std::runtime_error when Direct3D refuses something.
    explicit Floor(std::span<const Segment> segments);

    /// Clears, draws and reads back.
    Host::Picture Frame();

private:
    template <class T>
    using ComPtr = Microsoft::WRL::ComPtr<T>;

    void BindTargets();
    void BindPrograms();
    void BindStates();
    void BindSegments(std::span<const Segment> segments);

    UINT m_count;
    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;
    ComPtr<ID3D11Texture2D> m_target;
    ComPtr<ID3D11Texture2D> m_staging;
    ComPtr<ID3D11RenderTargetView> m_targetView;
    ComPtr<ID3D11DepthStencilView> m_depthView;
};

}  // namespace Brivant::Bench
