// Draws on Direct3D 11. The immediate context is shared with the user, so every draw binds all it needs, whatever it
// finds bound: input assembly, programs, constant buffers, textures, samplers and states. It leaves them bound after
// it, as the user leaves its own: each binds what its draws read, since reading the context back and putting it back
// took three times the commands of the draw itself. It leaves the targets alone: the user's per-pixel transparency
// buffers are bound beside them, and rebinding the targets would unbind those.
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

    /// One state for equal descriptions, kept for as long as the device lives; null when the runtime refuses it.
    ID3D11BlendState* BlendState(const BlendDesc& desc);
    ID3D11RasterizerState* RasterizerState(const RasterizerDesc& desc);
    ID3D11DepthStencilState* DepthStencilState(const DepthStencilDesc& desc);

private:
    using LayoutKey = std::pair<uint64_t, std::vector<InputElement>>;

    ID3D11InputLayout* InputLayout(const DrawCall& call);
    /// A dynamic buffer holding `bytes`, one per register and size. It is written only when the bytes differ from
    /// what it holds: the buffer is the drawer's own, so nothing else changes them.
    ID3D11Buffer* ConstantBuffer(const ConstantData& data);
    /// One sampler for equal descriptions; null when the runtime refuses it.
    ID3D11SamplerState* Sampler(const SamplerDesc& desc);

    struct UploadedConstants {
        Microsoft::WRL::ComPtr<ID3D11Buffer> buffer;
        std::vector<std::byte> bytes;  ///< What the buffer holds; empty until the first write.
    };

    Microsoft::WRL::ComPtr<ID3D11Device> m_device;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> m_context;
    std::map<LayoutKey, Microsoft::WRL::ComPtr<ID3D11InputLayout>> m_layouts;
    std::map<std::pair<StageSlots, uint32_t>, UploadedConstants> m_constantBuffers;
    std::map<SamplerDesc, Microsoft::WRL::ComPtr<ID3D11SamplerState>> m_samplers;
    // A state that the runtime made anew for each draw or binding was destroyed again as soon as another state took
    // its place, so the drawer keeps one of each.
    std::map<BlendDesc, Microsoft::WRL::ComPtr<ID3D11BlendState>> m_blendStates;
    std::map<RasterizerDesc, Microsoft::WRL::ComPtr<ID3D11RasterizerState>> m_rasterizerStates;
    std::map<DepthStencilDesc, Microsoft::WRL::ComPtr<ID3D11DepthStencilState>> m_depthStencilStates;
};

}  // namespace QRN::Devices
