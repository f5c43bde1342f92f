// The kps lexer: transpose or quote, comments, continuations, block comments, numbers,
// element breaks, every single byte and unit, and the token literals.
#include "kps/kps_lexer.hpp"
#include "support/kps_trees.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

struct Comment {
    std::uint16_t code;
    std::uint32_t position;
    std::string text;
    bool operator==(Comment const& o) const {
        return std::tie(code, position, text) == std::tie(o.code, o.position, o.text);
    }
};

template <class C>
void collect(void* user, C const* text, std::uint32_t count, std::uint16_t code,
             std::uint32_t position) {
    static_cast<std::vector<Comment>*>(user)->push_back(
        Comment{code, position, pxu::testing::kpsAscii(text, count)});
}

// The tokens of a text as "literal" for fixed tokens and "literal:text" for the others,
// with "^" after a token that breaks an element and "_" before one with a blank before it
// when asked; lexing stops after the end or an error ("error:kind@pos").
struct Lexed {
    std::vector<std::string> tokens;
    std::vector<Comment> comments;
};

std::string kindName(kps::ErrorKind k) {
    switch (k) {
    case kps::ErrorKind::character_literal_not_closed:
        return "char_open";
    case kps::ErrorKind::string_literal_not_closed:
        return "string_open";
    case kps::ErrorKind::block_comment_not_closed:
        return "block_open";
    case kps::ErrorKind::invalid_character:
        return "invalid";
    case kps::ErrorKind::malformed_number:
        return "number";
    case kps::ErrorKind::interrupted:
        return "interrupted";
    case kps::ErrorKind::text_too_long:
        return "too_long";
    default:
        return "other";
    }
}

template <class C> Lexed lexWith(std::basic_string<C> const& text, bool flags) {
    LEXER_T<C> lexer;
    Lexed out;
    lexer.set_comment_fcn(&collect<C>, &out.comments);
    lexer.reset(text.data(), text.size());
    for (int guard = 0; guard < 10000; ++guard) {
        kps::Token t = lexer.next();
        if (t.code == kps::tok_end_of_input) {
            break;
        }
        if (t.code == kps::tok_error) {
            out.tokens.push_back("error:" + kindName(lexer.error().kind) + "@" +
                                 std::to_string(lexer.error().position));
            break;
        }
        std::string s = flags && t.has(kps::flag_space_before) ? "_" : "";
        std::string const lit = pxu::testing::kpsAscii(
            LEXER_T<C>::tokenStringLiteral(t.code),
            std::char_traits<C>::length(LEXER_T<C>::tokenStringLiteral(t.code)));
        std::string const body = pxu::testing::kpsAscii(text.data() + t.start, t.end - t.start);
        if (t.code == kps::tok_line_end) {
            s += "NL";
        } else if (lit == body) {
            s += lit;
        } else {
            s += lit + ":" + body;
        }
        if (flags && t.has(kps::flag_element_break)) {
            s += "^";
        }
        out.tokens.push_back(s);
    }
    return out;
}

Lexed lex(std::string const& text, bool flags = false) {
    return lexWith<char>(text, flags);
}

using Tokens = std::vector<std::string>;

TEST(KpsLexer, TransposeOrQuote) {
    struct Case {
        char const* text;
        Tokens tokens;
    };
    Case const cases[] = {
        {"a'", {"identifier:a", "'"}},
        {"a''", {"identifier:a", "'", "'"}},
        {"'a'", {"character literal:'a'"}},
        {"'a'''", {"character literal:'a'''"}},
        {"a 'b'", {"identifier:a", "'", "identifier:b", "'"}},
        {"[a 'b']", {"[", "identifier:a", "character literal:'b'", "]"}},
        {"[a' 'b']", {"[", "identifier:a", "'", "character literal:'b'", "]"}},
        {"[a'']", {"[", "identifier:a", "'", "'", "]"}},
        {"{a 'x'}", {"{", "identifier:a", "character literal:'x'", "}"}},
        {"[c{1} 'x']", {"[", "identifier:c", "{", "number:1", "}", "character literal:'x'", "]"}},
        {"[f(a ')]", {"[", "identifier:f", "(", "identifier:a", "'", ")", "]"}},
        {"c{a '}", {"identifier:c", "{", "identifier:a", "'", "}"}},
        {"x.''", {"identifier:x", ".'", "'"}},
        {"x.'", {"identifier:x", ".'"}},
        {"(a)'", {"(", "identifier:a", ")", "'"}},
        {"[1]'", {"[", "number:1", "]", "'"}},
        {"{1}'", {"{", "number:1", "}", "'"}},
        {"\"s\"'", {"string literal:\"s\"", "'"}},
        {"1'", {"number:1", "'"}},
        {"1i'", {"imaginary number:1i", "'"}},
        {"end'", {"end", "'"}},
        {"= 'x'", {"=", "character literal:'x'"}},
        {"('x')", {"(", "character literal:'x'", ")"}},
        {"a\n'x'", {"identifier:a", "NL", "character literal:'x'"}},
        {"a,'x'", {"identifier:a", ",", "character literal:'x'"}},
        {"['a''b']", {"[", "character literal:'a''b'", "]"}},
        {"'%not a comment'", {"character literal:'%not a comment'"}},
        {"\"...\"", {"string literal:\"...\""}},
        {"'a\nb'", {"error:char_open@0"}},
        {"\"ab", {"error:string_open@0"}},
        {"[a '", {"[", "identifier:a", "error:char_open@3"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lex(c.text).tokens, c.tokens);
    }
}

TEST(KpsLexer, CommentsContinuationsAndBlockComments) {
    struct Case {
        char const* text;
        Tokens tokens;
        std::vector<Comment> comments;
    };
    Case const cases[] = {
        {"a % c", {"identifier:a"}, {{72, 2, "% c"}}},
        {"% c\nb", {"NL", "identifier:b"}, {{72, 0, "% c"}}},
        {"a%b\r\nc", {"identifier:a", "NL", "identifier:c"}, {{72, 1, "%b"}}},
        {"%{\nx\n%}\ny", {"NL", "identifier:y"}, {{72, 0, "%{\nx\n%}"}}},
        {"  %{  \nx\n  %}  \nz", {"NL", "identifier:z"}, {{72, 2, "%{  \nx\n  %}  "}}},
        {"%{\n%{\n%}\nstill\n%}\nz", {"NL", "identifier:z"}, {{72, 0, "%{\n%{\n%}\nstill\n%}"}}},
        {"%{\r\nx\r\n%}\r\ny", {"NL", "identifier:y"}, {{72, 0, "%{\r\nx\r\n%}"}}},
        {"a\n%{\nb\n%}", {"identifier:a", "NL"}, {{72, 2, "%{\nb\n%}"}}},
        {"a %{\nb", {"identifier:a", "NL", "identifier:b"}, {{72, 2, "%{"}}},
        {"%{ x\nb", {"NL", "identifier:b"}, {{72, 0, "%{ x"}}},
        {"%}\nb", {"NL", "identifier:b"}, {{72, 0, "%}"}}},
        {"%{\n%} x\n%}\nb", {"NL", "identifier:b"}, {{72, 0, "%{\n%} x\n%}"}}},
        {"%{\nnever", {"error:block_open@0"}, {}},
        {"a ...comment\n+ b", {"identifier:a", "+", "identifier:b"}, {{73, 2, "...comment"}}},
        {"a...\nb", {"identifier:a", "identifier:b"}, {{73, 1, "..."}}},
        {"a ... % c\r\nb", {"identifier:a", "identifier:b"}, {{73, 2, "... % c"}}},
        {"a ...", {"identifier:a"}, {{73, 2, "..."}}},
        {"x ...\n%{\nc\n%}\n+y",
         {"identifier:x", "NL", "+", "identifier:y"},
         {{73, 2, "..."}, {72, 6, "%{\nc\n%}"}}},
        {"a\rb", {"identifier:a", "NL", "identifier:b"}, {}},
        {"a\n\n", {"identifier:a", "NL", "NL"}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Lexed l = lex(c.text);
        EXPECT_EQ(l.tokens, c.tokens);
        EXPECT_EQ(l.comments, c.comments);
    }
}

TEST(KpsLexer, NumbersAndOperators) {
    struct Case {
        char const* text;
        Tokens tokens;
    };
    Case const cases[] = {
        {"1 1.5 .5 1. 1e3 1E+3 1.5e-3",
         {"number:1", "number:1.5", "number:.5", "number:1.", "number:1e3", "number:1E+3",
          "number:1.5e-3"}},
        {"3i 2.5j 1e3I .5J",
         {"imaginary number:3i", "imaginary number:2.5j", "imaginary number:1e3I",
          "imaginary number:.5J"}},
        {"1.*2", {"number:1", ".*", "number:2"}},
        {"1./2", {"number:1", "./", "number:2"}},
        {"1.\\2", {"number:1", ".\\", "number:2"}},
        {"1.^2", {"number:1", ".^", "number:2"}},
        {"1.'", {"number:1", ".'"}},
        {"1...\n2", {"number:1", "number:2"}},
        {"1..2", {"number:1", ".", "number:.2"}},
        {"1.e5", {"number:1.e5"}},
        {"2x", {"error:number@0"}},
        {"1e", {"error:number@0"}},
        {"1e+", {"error:number@0"}},
        {"3ii", {"error:number@0"}},
        {"1_", {"error:number@0"}},
        {"|| && | & == ~= != < <= > >= : + - * / \\ ^ ~ ! = @ . , ;",
         {"||", "&&", "|", "&",  "==", "~=", "!=", "<", "<=", ">", ">=", ":", "+",
          "-",  "*",  "/", "\\", "^",  "~",  "!",  "=", "@",  ".", ",",  ";"}},
        {"a_1 end if ends endx",
         {"identifier:a_1", "end", "keyword:if", "identifier:ends", "identifier:endx"}},
        {"while persistent otherwise",
         {"keyword:while", "keyword:persistent", "keyword:otherwise"}},
        {"x#", {"identifier:x", "error:invalid@1"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lex(c.text).tokens, c.tokens);
    }
}

TEST(KpsLexer, ElementBreakFlags) {
    struct Case {
        char const* text;
        Tokens tokens;
    };
    Case const cases[] = {
        {"[1 -2]", {"[", "number:1", "_-^", "number:2", "]"}},
        {"[1 - 2]", {"[", "number:1", "_-", "_number:2", "]"}},
        {"1 -2", {"number:1", "_-", "number:2"}},
        {"[a (1)]", {"[", "identifier:a", "_(^", "number:1", ")", "]"}},
        {"[a(1)]", {"[", "identifier:a", "(", "number:1", ")", "]"}},
        {"[(a (1))]", {"[", "(", "identifier:a", "_(", "number:1", ")", ")", "]"}},
        {"[a, b]", {"[", "identifier:a", ",", "_identifier:b", "]"}},
        {"[a b]", {"[", "identifier:a", "_identifier:b^", "]"}},
        {"[a ~b]", {"[", "identifier:a", "_~^", "identifier:b", "]"}},
        {"[a ~=b]", {"[", "identifier:a", "_~=", "identifier:b", "]"}},
        {"[a @f]", {"[", "identifier:a", "_@^", "identifier:f", "]"}},
        {"[a .5]", {"[", "identifier:a", "_number:.5^", "]"}},
        {"[a .b]", {"[", "identifier:a", "_.", "identifier:b", "]"}},
        {"{a {1}}", {"{", "identifier:a", "_{^", "number:1", "}", "}"}},
        {"[1 -...\n2]", {"[", "number:1", "_-", "_number:2", "]"}},
        {"[1 -%c\n2]", {"[", "number:1", "_-", "_NL", "number:2", "]"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lex(c.text, true).tokens, c.tokens);
    }
}

// Every byte alone, and every UTF-16 unit alone, lexes as the one token its class gives.
TEST(KpsLexer, EverySingleByteAndUnit) {
    auto expected = [](std::uint32_t u) -> std::string {
        if ((u | 0x20) - 'a' < 26) {
            return "word";
        }
        if (u - '0' < 10) {
            return "number";
        }
        if (u == ' ' || u == '\t' || u == '\f' || u == '\v' || u == 0 || u == '%') {
            return "nothing";
        }
        if (u == '\n' || u == '\r') {
            return "line_end";
        }
        if (u == '\'') {
            return "char_open";
        }
        if (u == '"') {
            return "string_open";
        }
        if (std::string("|&=~!<>:+-*/\\^,;@()[]{}.").find(static_cast<char>(u)) !=
                std::string::npos &&
            u < 0x80) {
            return "operator";
        }
        return "invalid";
    };
    auto classify = [](auto const& lexer, kps::Token t) -> std::string {
        switch (t.code) {
        case kps::tok_end_of_input:
            return "nothing";
        case kps::tok_identifier:
            return "word";
        case kps::tok_number:
            return "number";
        case kps::tok_line_end:
            return "line_end";
        case kps::tok_error:
            switch (lexer.error().kind) {
            case kps::ErrorKind::character_literal_not_closed:
                return "char_open";
            case kps::ErrorKind::string_literal_not_closed:
                return "string_open";
            case kps::ErrorKind::invalid_character:
                return "invalid";
            default:
                return "other error";
            }
        default:
            return t.code < kps::tok_line_end ? "operator" : "other";
        }
    };
    for (std::uint32_t b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        char const c = static_cast<char>(b);
        LEXER_T<char> lexer;
        lexer.reset(&c, 1);
        kps::Token const t = lexer.next();
        EXPECT_EQ(classify(lexer, t), expected(b));
        if (t.code != kps::tok_error) {
            EXPECT_LE(t.end, 1u);
            EXPECT_EQ(lexer.next().code, kps::tok_end_of_input);
        }
    }
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        wchar_t const c = static_cast<wchar_t>(u);
        LEXER_T<wchar_t> lexer;
        lexer.reset(&c, 1);
        kps::Token const t = lexer.next();
        std::string const got = classify(lexer, t);
        if (got != expected(u)) {
            ADD_FAILURE() << "unit " << u << ": " << got;
        }
    }
}

// The lexer never reads past the given length: texts cut anywhere lex the same as their
// copies in exactly sized blocks (ASan checks the reads).
TEST(KpsLexer, StaysInsideTheText) {
    std::string const text = "[a' 'b' 1.5e-3i ...\n%{\n%}\n\"s\"\"\" x.^2 %c\n@(q) q{end}]";
    for (std::size_t n = 0; n <= text.size(); ++n) {
        std::vector<char> exact(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        LEXER_T<char> lexer;
        lexer.reset(exact.data(), exact.size());
        for (int i = 0; i < 100; ++i) {
            kps::Token t = lexer.next();
            ASSERT_LE(t.start, t.end);
            ASSERT_LE(t.end, n);
            if (t.code == kps::tok_end_of_input || t.code == kps::tok_error) {
                break;
            }
        }
    }
}

TEST(KpsLexer, TextEndsAtItsFirstNull) {
    std::string const text("ab\0cd", 5);
    Lexed l = lexWith<char>(text, false);
    EXPECT_EQ(l.tokens, Tokens{"identifier:ab"});
    std::wstring const wide(L"x\0y", 3);
    LEXER_T<wchar_t> lexer;
    lexer.reset(wide.data(), wide.size());
    EXPECT_EQ(lexer.length(), 1u);
    LEXER_T<char> empty;
    empty.reset(nullptr, 10);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.next().code, kps::tok_end_of_input);
}

int stopAt(void* user, std::uint32_t position) {
    auto* calls = static_cast<std::vector<std::uint32_t>*>(user);
    calls->push_back(position);
    return calls->size() >= 3 ? 1 : 0;
}

TEST(KpsLexer, PollIsAskedEvery4096TokensAndCanStop) {
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        text += "a ";
    }
    std::vector<std::uint32_t> calls;
    LEXER_T<char> lexer;
    lexer.set_poll_fcn(&stopAt, &calls);
    lexer.reset(text.data(), text.size());
    std::size_t tokens = 0;
    kps::Token t;
    while ((t = lexer.next()).code == kps::tok_identifier) {
        ++tokens;
    }
    EXPECT_EQ(tokens, 8192u);
    EXPECT_EQ(t.code, kps::tok_error);
    EXPECT_EQ(lexer.error().kind, kps::ErrorKind::interrupted);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{0, 8192, 16384}));
    // The error sticks.
    EXPECT_EQ(lexer.next().code, kps::tok_error);
}

TEST(KpsLexer, TokenLiterals) {
    struct Case {
        std::uint16_t code;
        char const* literal;
    };
    Case const cases[] = {{0, ""},     {5, "=="},   {23, "'"},          {24, ".'"},
                          {38, "\n"},  {39, "end"}, {40, "identifier"}, {72, "%"},
                          {73, "..."}, {46, ""},    {1000, ""},         {0xffff, ""}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(LEXER_T<char>::tokenStringLiteral(c.code), c.literal);
    }
    for (std::uint32_t code = 0; code < 0x10000; ++code) {
        auto const k = static_cast<std::uint16_t>(code);
        std::string const narrow = LEXER_T<char>::tokenStringLiteral(k);
        std::wstring const wide = LEXER_T<wchar_t>::tokenStringLiteral(k);
        if (pxu::testing::kpsWiden(narrow) != wide) {
            ADD_FAILURE() << "code " << code;
        }
    }
}

} // namespace
