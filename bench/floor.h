#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <span>
#include <string_view>

#include "host/picture.h"
#include "workload.h"

namespace Brivant::Bench {

/// A Direct3D 11 device with a colour and depth target of the benchmarks' size, the same as the driver draws into,
/// and their read-back. Throws std::runtime_error when Direct3D refuses something.
class FloorDevice {
public:
    FloorDevice();

protected:
    template <class T>
    using ComPtr = Microsoft::WRL::ComPtr<T>;

    /// Vertex and pixel programs `VertexMain` and `PixelMain` of `source`, with the vertex input `elements`.
    void BindPrograms(std::string_view source, std::span<const D3D11_INPUT_ELEMENT_DESC> elements);
    void BindStates(bool blend);
    /// A buffer that the GPU only reads, filled from `bytes`.
    ComPtr<ID3D11Buffer> MakeBuffer(std::span<const std::byte> bytes, UINT bindFlags);
    void Clear();
    Host::Picture ReadBack();

    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;

private:
    ComPtr<ID3D11Texture2D> m_target;
    ComPtr<ID3D11Texture2D> m_staging;
    ComPtr<ID3D11RenderTargetView> m_targetView;
    ComPtr<ID3D11DepthStencilView> m_depthView;
};

/// The least that Direct3D 11 can do for the driver's picture of thin smooth lines: one instanced draw, with the same
/// quads, coverage, blending and depth test, from a buffer filled beforehand.
class Floor : FloorDevice {
public:
    explicit Floor(std::span<const Segment> segments);

    /// Clears, draws and reads back.
    Host::Picture Frame();

private:
    UINT m_count;
};

/// One point of a shell as the floor of shells draws it.
struct ShellVertex {
    float x, y, z;
    float nx, ny, nz;
};

/// The least for the driver's picture of lit shells: one indexed draw of all their triangles, lit at every pixel by
/// one distant light as the driver lights them there, depth-tested, from buffers filled beforehand.
class ShellFloor : FloorDevice {
public:
    ShellFloor(std::span<const ShellVertex> vertices, std::span<const uint32_t> indices);

    Host::Picture Frame();

private:
    UINT m_indexCount;
};

}  // namespace Brivant::Bench
