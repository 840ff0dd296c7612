// Draws on Direct3D 11. The immediate context is shared with the user, so every draw binds all it needs and puts
// back what it changed: input assembly, programs, constant buffers, textures, samplers and states. It leaves the
// targets alone: the user's per-pixel transparency buffers are bound beside them, and rebinding the targets would
// unbind those.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "../draw_call.h"

namespace QRN::Devices {

class DrawerD3D11 {
public:
    DrawerD3D11(ID3D11Device& device, ID3D11DeviceContext& context) : m_device(&device), m_context(&context) {}

    std::unique_ptr<NativeProgram> CreateProgram(const ProgramCode& code);
    void Draw(const DrawCall& call);

private:
    using LayoutKey = std::pair<uint64_t, std::vector<InputElement>>;

    ID3D11InputLayout* InputLayout(const DrawCall& call);
    /// A dynamic buffer holding `bytes`, one per register and size. It is written only when the bytes differ from
    /// what it holds: the buffer is the drawer's own, so nothing else changes them.
    ID3D11Buffer* ConstantBuffer(const ConstantData& data);
    /// One state for equal descriptions; null when the runtime refuses it.
    ID3D11SamplerState* Sampler(const SamplerDesc& desc);
    ID3D11BlendState* BlendState(const BlendDesc& desc);
    ID3D11RasterizerState* RasterizerState(const RasterizerDesc& desc);
    ID3D11DepthStencilState* DepthStencilState(const DepthStencilDesc& desc);

    struct UploadedConstants {
        Microsoft::WRL::ComPtr<ID3D11Buffer> buffer;
        std::vector<std::byte> bytes;  ///< What the buffer holds; empty until the first write.
    };

    Microsoft::WRL::ComPtr<ID3D11Device> m_device;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> m_context;
    std::map<LayoutKey, Microsoft::WRL::ComPtr<ID3D11InputLayout>> m_layouts;
    std::map<std::pair<StageSlots, uint32_t>, UploadedConstants> m_constantBuffers;
    std::map<SamplerDesc, Microsoft::WRL::ComPtr<ID3D11SamplerState>> m_samplers;
    // A state the runtime made anew for each draw was destroyed again when the draw put back the user's states, so
    // the drawer keeps one of each for as long as the device lives.
    std::map<BlendDesc, Microsoft::WRL::ComPtr<ID3D11BlendState>> m_blendStates;
    std::map<RasterizerDesc, Microsoft::WRL::ComPtr<ID3D11RasterizerState>> m_rasterizerStates;
    std::map<DepthStencilDesc, Microsoft::WRL::ComPtr<ID3D11DepthStencilState>> m_depthStencilStates;
};

}  // namespace QRN::Devices
