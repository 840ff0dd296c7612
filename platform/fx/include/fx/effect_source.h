// Separates the effect syntax of a source text (techniques, state blocks, shader variables) from its plain HLSL.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fx/effect.h>

namespace Fx {

/// Raised wherever an effect cannot be made; the runtime's entry point turns it into a result code.
struct EffectError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// A literal, a name, or a call such as `CompileShader(vs_5_0, Main())` or `float4(0, 0, 0, 1)`.
struct Expression {
    std::string text;
    std::vector<Expression> arguments;
};

/// `Field = value;` or `Field[index] = value;`
struct StateAssignment {
    std::string field;
    unsigned index = 0;
    Expression value;
};

using StateBlock = std::vector<StateAssignment>;
/// The calls of a pass, such as `SetPixelShader(...)`.
using PassSource = std::vector<Expression>;

template <class T>
using ByName = std::map<std::string, T, std::less<>>;

struct EffectSource {
    std::string hlsl;  ///< What is left for the shader compiler.
    ByName<std::vector<PassSource>> techniques;
    ByName<StateBlock> stateBlocks;
    ByName<Expression> shaderVariables;
    ByName<std::string> semantics;      ///< Of global variables; reflection does not report them.
    ByName<std::string> declaredTypes;  ///< The word before a global variable's name.
};

/// Parses preprocessed text. Throws EffectError on faulty effect syntax.
FX_API EffectSource ParseEffectSource(std::string_view text);

/// Keywords, state names and state values are matched without regard to case.
FX_API bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace Fx
