// The fixed-function code that every effect source names instead of containing: user clip planes and the alpha test.
//
// A source writes the macro's name alone on a line, inside a block that tests whether it is defined:
//
//     #ifdef DX10_CLIPPING_CODE
//     DX10_CLIPPING_CODE
//     #endif
//
// An effect compiled with the macro defined gets the declarations and functions there. The specialization effects
// get the same text written in front of their source instead, which is why each definition is a run of lines joined
// by line continuations: it must read the same as one macro and as plain text. No definition holds a `//` comment,
// since after the joining it would swallow the rest of the code.
//
// What the definitions offer the sources:
//
//     void computeClipDistances(float4 worldPosition, out float4 clip0, out float4 clip1)
//         clip0 gets planes 0-3 and clip1 planes 4-7, each component 1.0 beyond the plane count.
//     bool alphaTest(float alpha)
//         true when the fragment fails the test, and is to be discarded.
//
// The engine binds the planes and the test by the semantics ClippingPlanes, ClippingPlaneCount, AlphaTestFunction and
// AlphaTestReference, and on Direct3D 12 by the buffers QRN_GroupClipping_Params (b1) and
// QRN_GroupAlphaTest_GlobalParams (b2).
#pragma once

#include <qrn/shader_macro.h>

#include <span>
#include <string>

namespace Brivant::Graphics {

/// One macro and its definition, made once for the process.
struct ShaderMacroPair {
    QRN::Objects::KStringA name;
    QRN::Objects::KStringA definition;
};

/// The four definitions, in this order.
enum class FixedFunctionCode { Dx10Clipping, Dx10AlphaTest, Dx12Clipping, Dx12AlphaTest };

/// The process's pair for that code, made on first use.
const ShaderMacroPair& FixedFunctionMacro(FixedFunctionCode code);

/// A set of macros for one effect acquisition: the general ones, which every API gets, and those of each API. A
/// Direct3D 11 acquisition takes the Direct3D 10 run and then the Direct3D 11 one.
class ShaderPreProcessor {
public:
    using Macros = std::span<const QRN::Devices::ShaderMacro>;

    ShaderPreProcessor() = default;
    ShaderPreProcessor(const ShaderPreProcessor&) = delete;
    ShaderPreProcessor& operator=(const ShaderPreProcessor&) = delete;
    virtual ~ShaderPreProcessor() = default;

    /// Appends the definitions of the API's macros, as the source text to put in front of a body.
    virtual void WriteDx10Code(std::string& text) const = 0;
    virtual void WriteDx11Code(std::string& text) const = 0;
    virtual void WriteDx12Code(std::string& text) const = 0;

    virtual Macros GeneralMacros() const = 0;
    virtual Macros Dx10Macros() const = 0;
    virtual Macros Dx11Macros() const = 0;
    virtual Macros Dx12Macros() const = 0;
};

/// The set of every legacy effect: the clip planes and the alpha test of Direct3D 10 (which Direct3D 11 shares) and of
/// Direct3D 12, and nothing else. It owns nothing but references to the process's pairs.
class BasicShaderMacros : public ShaderPreProcessor {
public:
    BasicShaderMacros();

    void WriteDx10Code(std::string& text) const override;
    void WriteDx11Code(std::string& /*text*/) const override {}
    void WriteDx12Code(std::string& text) const override;

    Macros GeneralMacros() const override { return {}; }
    Macros Dx10Macros() const override { return Macros(m_macros).first(2); }
    Macros Dx11Macros() const override { return {}; }
    Macros Dx12Macros() const override { return Macros(m_macros).last(2); }

private:
    QRN::Devices::ShaderMacro m_macros[4];
};

}  // namespace Brivant::Graphics
