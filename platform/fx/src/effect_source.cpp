/*
 * Splits effect text into plain HLSL and the parts that only the effect layer understands. The
 * parser holds one token at a time: the keyword that opens a declaration picks the method to parse
 * it, and a declaration that no keyword claims is copied to the HLSL. Techniques, shader variables
 * and state blocks become expressions and assignments in one EffectSource, which is filled along
 * the way and moved out at the end. An empty token means the end of the text, and malformed effect
 * syntax throws EffectError.
 */
#include <fx/effect_source.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace Fx {
namespace {

// The cast is needed because std::isalnum is undefined for negative char values. Counting the dot
// as a word character keeps 0.5 in one token.
bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> keywords) {
    return std::ranges::any_of(keywords, [&](std::string_view keyword) { return EqualsIgnoringCase(word, keyword); });
}

/// Reads words, strings and single punctuation marks, and passes over the preprocessor's line directives.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) { Advance(); }

    EffectSource Parse() {
        while (!m_token.empty()) {
            if (IsOneOf(m_token, {"technique", "technique10", "technique11"}))
                ParseTechnique();
            else if (IsOneOf(m_token, {"VertexShader", "GeometryShader", "PixelShader", "ComputeShader"}))
                ParseShaderVariable();
            else if (IsOneOf(m_token, {"BlendState", "DepthStencilState", "RasterizerState"}))
                ParseState();
            else
                CopyDeclaration();
        }
        return std::move(m_source);
    }

private:
    static constexpr int kMaxNesting = 16;

    /// Moves to the next token and answers the one just left.
    std::string_view Advance() {
        size_t begin = m_next;
        // Blanks and # lines may alternate, so both are skipped until a token begins. If a # line
        // has no newline after it, begin becomes npos, and the clamp below turns that into an
        // empty token at the end of the text.
        while ((begin = m_text.find_first_not_of(" \t\r\n", begin)) < m_text.size() && m_text[begin] == '#')
            begin = m_text.find('\n', begin);
        begin = std::min(begin, m_text.size());

        size_t end = begin;
        while (end < m_text.size() && IsWordCharacter(m_text[end]))
            ++end;
        // A string token includes both quotes. Without a closing quote, find gives npos and the
        // token runs to the end of the text.
        if (end == begin && begin < m_text.size())
            end = m_text[begin] == '"' ? std::min(m_text.find('"', begin + 1), m_text.size() - 1) + 1 : begin + 1;

        const std::string_view left = m_token;
        m_token = m_text.substr(begin, end - begin);
        // Starts at the old m_next, so it includes the blanks and # lines before the token.
        // CopyToken relies on this to keep words apart and line directives in place in the HLSL.
        m_tokenWithSpace = m_text.substr(m_next, end - m_next);
        m_next = end;
        return left;
    }

    bool Accept(std::string_view token) {
        if (!EqualsIgnoringCase(m_token, token))
            return false;
        Advance();
        return true;
    }

    void Expect(std::string_view token) {
        if (!Accept(token))
            throw EffectError("expected " + std::string(token));
    }

    std::string ExpectWord() {
        if (m_token.empty() || !IsWordCharacter(m_token.front()))
            throw EffectError("expected a name or a number");
        return std::string(Advance());
    }

    /// The optional name and annotations of a technique or pass, and its opening brace.
    std::string ParseBlockHead() {
        std::string name = m_token == "{" || m_token == "<" ? std::string() : ExpectWord();
        if (Accept("<"))
            SkipAnnotations();
        Expect("{");
        return name;
    }

    void SkipAnnotations() {
        while (!m_token.empty() && m_token != ">")
            Advance();
        Expect(">");
    }

    Expression ParseExpression(int depth = 0) {
        // Bounds the recursion, so that nested text cannot exhaust the stack: depth 16 still
        // parses, depth 17 throws.
        if (depth > kMaxNesting)
            throw EffectError("expression nested too deeply");
        Expression expression;
        // The sign is a token of its own, so -0.5 arrives in two pieces and is joined here.
        expression.text = Accept("-") ? "-" : "";
        expression.text += ExpectWord();
        // CompileShader(vs_5_0, VS()) gives the text CompileShader with the arguments vs_5_0 and
        // VS. The second Accept lets VS() through with no arguments.
        if (Accept("(") && !Accept(")")) {
            do {
                expression.arguments.push_back(ParseExpression(depth + 1));
            } while (Accept(","));
            Expect(")");
        }
        return expression;
    }

    void ParseTechnique() {
        Advance();
        std::string name = ParseBlockHead();
        std::vector<PassSource> passes;
        while (Accept("pass")) {
            ParseBlockHead();
            // The reference stays valid because nothing is added to passes until this loop ends.
            // Each statement needs its semicolon, the last one too.
            for (PassSource& pass = passes.emplace_back(); !Accept("}"); Expect(";"))
                pass.push_back(ParseExpression());
            Accept(";");
        }
        Expect("}");
        Accept(";");
        m_source.techniques.emplace(std::move(name), std::move(passes));
    }

    void ParseShaderVariable() {
        Advance();
        std::string name = ExpectWord();
        Expect("=");
        m_source.shaderVariables.emplace(std::move(name), ParseExpression());
        Expect(";");
    }

    void ParseState() {
        Advance();
        ParseStateBlock(ExpectWord());
        Expect(";");
    }

    // Stops just after the closing brace and leaves the semicolon to the caller: ParseState drops
    // it, while CopyDeclaration copies it.
    void ParseStateBlock(const std::string& name) {
        Expect("{");
        for (StateBlock& block = m_source.stateBlocks[name]; !Accept("}"); Expect(";")) {
            StateAssignment& assignment = block.emplace_back();
            assignment.field = ExpectWord();
            if (Accept("[")) {
                assignment.index = std::strtoul(ExpectWord().c_str(), nullptr, 0);
                Expect("]");
            }
            Expect("=");
            assignment.value = ParseExpression();
        }
    }

    std::string_view CopyToken() {
        m_source.hlsl += m_tokenWithSpace;
        return Advance();
    }

    /// Copies up to and including the bracket that closes the current one.
    void CopyBracketed() {
        // The current token must be an opening bracket, which takes depth from 0 to 1; with
        // another token the loop would stop after copying just that one.
        int depth = 0;
        do {
            const std::string_view token = CopyToken();
            depth += (token == "{" || token == "(" || token == "[") - (token == "}" || token == ")" || token == "]");
        } while (depth > 0 && !m_token.empty());
    }

    /// Copies one HLSL declaration, noting a variable's semantic and taking out a sampler's state block. The members
    /// of a constant buffer are global variables too, so its braces end a declaration as a semicolon does.
    void CopyDeclaration() {
        const bool isSampler = IsOneOf(m_token, {"sampler", "SamplerState", "SamplerComparisonState"});
        const bool isConstantBuffer = m_token == "cbuffer";
        bool isFunction = false;
        std::string name;
        while (!m_token.empty()) {
            if (m_token == ";" || m_token == "}" || (isConstantBuffer && m_token == "{")) {
                CopyToken();
                return;
            }
            // The block is parsed instead of copied, so "SamplerState S { Filter = ANISOTROPIC;
            // };" leaves "SamplerState S;" in the HLSL and files the assignment under S.
            if (m_token == "{" && isSampler) {
                ParseStateBlock(name);
            } else if (m_token == "{") {
                CopyBracketed();
                return;
            } else if (m_token == "(" || m_token == "[") {
                isFunction |= m_token == "(";
                CopyBracketed();
            } else if (m_token == ":") {
                CopyToken();
                // This view points into the source text, not into the parser, so it stays valid
                // once CopyToken has moved on to the token tested below.
                const std::string_view semantic = CopyToken();
                if (!isFunction && m_token != "(")  // register(...) and packoffset(...) are not semantics.
                    m_source.semantics.emplace(name, semantic);
            } else {
                // For "float4x4 World : WORLD", name is first float4x4 and then World, which is
                // filed with the type float4x4. The colon then finds World still in name and files
                // WORLD as its semantic.
                const std::string previous = std::exchange(name, CopyToken());
                m_source.declaredTypes.emplace(name, previous);
            }
        }
    }

    std::string_view m_text;
    std::string_view m_token;
    std::string_view m_tokenWithSpace;
    size_t m_next = 0;
    EffectSource m_source;
};

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

EffectSource ParseEffectSource(std::string_view text) {
    return Parser(text).Parse();
}

}  // namespace Fx
