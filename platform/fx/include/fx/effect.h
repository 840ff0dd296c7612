// A small Direct3D 11 effects runtime: techniques, passes and state blocks come from effect source text, the stages
// from the shader compiler and the variables from shader reflection.
//
// An effect owns its techniques, passes and variables; pointers to them are valid for as long as it lives.
#pragma once

#include <d3d11.h>
#include <d3dcommon.h>

#include <cstddef>

#ifdef FX_BUILD
#define FX_API __declspec(dllexport)
#else
#define FX_API __declspec(dllimport)
#endif

struct D3DX11_EFFECT_TYPE_DESC {
    D3D_SHADER_VARIABLE_CLASS Class = D3D_SVC_OBJECT;
    D3D_SHADER_VARIABLE_TYPE Type = D3D_SVT_VOID;
    UINT Rows = 0;
    UINT Columns = 0;
    UINT Elements = 0;      ///< 0 unless the variable is an array.
    UINT UnpackedSize = 0;  ///< Bytes in a constant buffer, padding included; 0 for an object.
};

struct D3DX11_EFFECT_VARIABLE_DESC {
    const char* Name = nullptr;
    const char* Semantic = nullptr;  ///< Null when the variable has none.
    D3DX11_EFFECT_TYPE_DESC Type;
};

struct D3DX11_PASS_DESC {
    const void* pIAInputSignature = nullptr;  ///< For CreateInputLayout; null without a vertex shader.
    size_t IAInputSignatureSize = 0;
    bool HasComputeShader = false;
};

/// A global variable. Values reach the device when a pass is applied.
struct ID3DX11EffectVariable {
    virtual D3DX11_EFFECT_VARIABLE_DESC GetDesc() const = 0;
    /// Bytes in constant-buffer layout. A range that passes the variable's end is refused with E_INVALIDARG.
    virtual HRESULT GetRawValue(void* data, UINT offset, UINT byteCount) const = 0;
    virtual HRESULT SetRawValue(const void* data, UINT offset, UINT byteCount) = 0;
    /// The view that a pass binds where its shaders read the variable, or write it. Null unbinds.
    virtual void SetResource(ID3D11ShaderResourceView* view) = 0;
    virtual void SetUnorderedAccessView(ID3D11UnorderedAccessView* view) = 0;

protected:
    ~ID3DX11EffectVariable() = default;
};

struct ID3DX11EffectPass {
    virtual D3DX11_PASS_DESC GetDesc() const = 0;
    /// Binds the states and shaders that the pass sets, with the constants, samplers and views of those shaders.
    virtual void Apply(ID3D11DeviceContext* context) = 0;

protected:
    ~ID3DX11EffectPass() = default;
};

struct ID3DX11EffectTechnique {
    /// Null past the last pass.
    virtual ID3DX11EffectPass* GetPassByIndex(UINT index) = 0;

protected:
    ~ID3DX11EffectTechnique() = default;
};

/// Reference counted in the manner of COM.
struct ID3DX11Effect {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    /// Null when there is no such technique.
    virtual ID3DX11EffectTechnique* GetTechniqueByName(const char* name) = 0;
    /// The variables that reflection reports for the shaders of all passes; null past the last.
    virtual ID3DX11EffectVariable* GetVariableByIndex(UINT index) = 0;

protected:
    ~ID3DX11Effect() = default;
};

/// Makes an effect, holding one reference, from source text; `macros` ends with a pair of nulls and may be null.
/// Answers E_NOTIMPL for a compiled effect, whose format this runtime does not read, and E_FAIL for faulty source.
extern "C" FX_API HRESULT D3DX11CreateEffectFromMemory(const void* data, size_t byteCount,
                                                       const D3D_SHADER_MACRO* macros, ID3D11Device* device,
                                                       ID3DX11Effect** effect);
