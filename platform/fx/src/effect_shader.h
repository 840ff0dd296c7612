// One compiled stage of a pass, and the variables that feed it.
#pragma once

#include <d3d11shader.h>
#include <wrl/client.h>

#include <deque>
#include <vector>

#include <fx/effect.h>

#include <fx/effect_source.h>

namespace Fx {

using Microsoft::WRL::ComPtr;

/// Throws EffectError for a failed call.
void Check(HRESULT result, const char* what);

struct Variable final : ID3DX11EffectVariable {
    D3DX11_EFFECT_VARIABLE_DESC GetDesc() const override;
    HRESULT GetRawValue(void* data, UINT offset, UINT byteCount) const override;
    HRESULT SetRawValue(const void* data, UINT offset, UINT byteCount) override;
    void SetResource(ID3D11ShaderResourceView* view) override { readView = view; }
    void SetUnorderedAccessView(ID3D11UnorderedAccessView* view) override { writeView = view; }

    std::string name;
    std::string semantic;
    D3DX11_EFFECT_TYPE_DESC type;
    std::vector<std::byte> value;
    ComPtr<ID3D11ShaderResourceView> readView;
    ComPtr<ID3D11UnorderedAccessView> writeView;
};

/// What the shaders of an effect are made from, and the variables they share.
struct BuildContext {
    ID3D11Device& device;
    const EffectSource& source;
    std::deque<Variable>& variables;
};

enum class Stage { Vertex, Geometry, Pixel, Compute };

class EffectShader {
public:
    /// `shader` is a CompileShader call, the name of a shader variable, or NULL, which empties the stage.
    EffectShader(const BuildContext& build, Stage stage, const Expression& shader);

    void Apply(ID3D11DeviceContext& context);

    [[nodiscard]] Stage GetStage() const { return m_stage; }
    /// Null for an empty stage.
    [[nodiscard]] ID3DBlob* GetCode() const { return m_code.Get(); }

private:
    template <class T>
    struct Placed {
        UINT position;  ///< A register, or a byte offset in a constant buffer.
        T item;
    };
    struct ConstantBuffer {
        ComPtr<ID3D11Buffer> buffer;
        std::vector<std::byte> bytes;
        std::vector<Placed<const Variable*>> variables;
        bool uploaded = false;  ///< Whether `buffer` holds `bytes`.
    };

    void CreateNativeShader(ID3D11Device& device);
    void Reflect(const BuildContext& build);
    void SetNativeShader(ID3D11DeviceContext& context) const;
    static ConstantBuffer MakeConstantBuffer(const BuildContext& build, ID3D11ShaderReflectionConstantBuffer& layout);

    Stage m_stage;
    ComPtr<ID3DBlob> m_code;
    ComPtr<ID3D11DeviceChild> m_shader;
    std::vector<Placed<ConstantBuffer>> m_constantBuffers;
    std::vector<Placed<ComPtr<ID3D11SamplerState>>> m_samplers;
    std::vector<Placed<const Variable*>> m_readViews;
    std::vector<Placed<const Variable*>> m_writeViews;
};

}  // namespace Fx
