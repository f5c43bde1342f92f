// Encoded block paths: escaping, counting, searching, encoding, decoding, normal paths, model
// levels and model names, in every text variant, with round trips and allocation failures.
#include "px_utility/core_util/block_path_util.hpp"

#include "support/block_path_model.hpp"
#include "support/block_path_peer.hpp"
#include "support/fault_injection.hpp"
#include "support/wide_units.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "pxsv/ut_deleter.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using pxu::BlockPathUtil;
using Peer = pxu::BlockPathUtilPeer;
using Sep = BlockPathUtil::PathSeparator;
using Narrow = std::unique_ptr<char, TUtDeleter>;
using Wide = std::unique_ptr<wchar_t, TUtDeleter>;

// These short names keep the tables below readable. In the search tables kNone is paired with
// index -1. In the decode tables it means no unescaped separator was found, and as an argument to
// encodePath it leaves out the separator character.
constexpr Sep kAt = BlockPathUtil::AtSeparator;
constexpr Sep kBar = BlockPathUtil::BarSeparator;
constexpr Sep kNone = BlockPathUtil::NoSeparator;

using pxu::testing::escapedModel;
using pxu::testing::narrowed;
using pxu::testing::normalPathModel;
using pxu::testing::unescapedModel;

// Byte-for-unit widening: the tables are ASCII, so the narrow, wide and pxsvString variants must
// agree on them character for character.
std::wstring W(std::string_view s) {
    return pxu::testing::widened(s);
}
// Goes through the wide helper, so a pxsvString and a wide text made from the same table row hold
// the same units.
pxsvString P(std::string_view s) {
    return pxsvString(W(s));
}
std::string N(wchar_t const* w) {
    return narrowed(w);
}
std::string N(std::wstring const& w) {
    return narrowed(w);
}
// The view is built from the string's own length, not from its terminator, so a result with a
// wrong length or with extra units behind an embedded null shows up as a mismatch.
std::string N(pxsvString const& p) {
    return narrowed(std::wstring_view(p.c_str(), p.length()));
}
// A nullable host text as an optional for EXPECT_EQ.
std::optional<std::string> opt(char const* s) {
    // Keeps null and the empty text apart, which several tests below depend on. The text is
    // copied, so a caller may pass the pointer of a temporary owner that frees the buffer at the
    // end of the same statement.
    return s == nullptr ? std::nullopt : std::optional<std::string>(s);
}
std::optional<std::string> opt(wchar_t const* s) {
    return s == nullptr ? std::nullopt : std::optional<std::string>(N(s));
}

// ---- Counting and searching --------------------------------------------------------------------

TEST(BlockPathSearch, CountsAndSeparatorsInEveryVariant) {
    // Positions are indexes into the encoded text, tildes included. For "a~~~~@b|c" the four
    // tildes pair up into two escapes, so the "@" at 5 and the "|" at 7 are both in force: first
    // 5, last 7, separated 2.
    struct Case {
        char const* text;
        int first;
        Sep firstSep;
        int last;
        Sep lastSep;
        // Counts each "@", "|" and "~" in the raw text, whether escaped or not: "a~|b" gives 2
        // although its bar is escaped. It equals the number of tildes that escaping this text
        // would add.
        std::size_t specials; // numUnescapedPathSeparators
        int escapes;          // numEscapedPathSeparators
        int separated;        // numSeparatedBlocksInPath
    };
    Case const cases[] = {
        {"", -1, kNone, -1, kNone, 0, 0, 0},
        {"plain/path", -1, kNone, -1, kNone, 0, 0, 0},
        {"|x", 0, kBar, -1, kNone, 1, 0, 1}, // the last search never looks at index 0
        {"@", 0, kAt, -1, kNone, 1, 0, 1},
        {"a~|b", -1, kNone, -1, kNone, 2, 1, 0},
        {"a|b@c", 1, kBar, 3, kAt, 2, 0, 2},
        {"ab@", 2, kAt, 2, kAt, 1, 0, 1},
        {"a|b~", 1, kBar, 1, kBar, 2, 1, 1},
        // An escaped tilde before a separator leaves the separator in force.
        {"a~~|b", 3, kBar, 3, kBar, 3, 1, 1},
        {"a~~~|b", -1, kNone, -1, kNone, 4, 2, 0},
        {"a~~~~@b|c", 5, kAt, 7, kBar, 6, 2, 2},
        // A lone trailing tilde escapes nothing and is still an escape.
        {"~", -1, kNone, -1, kNone, 1, 1, 0},
        {"x~", -1, kNone, -1, kNone, 1, 1, 0},
        {"a|x~", 1, kBar, 1, kBar, 2, 1, 1},
        {"~@", -1, kNone, -1, kNone, 2, 1, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        std::wstring const w = W(c.text);
        pxsvString const p = P(c.text);
        // Preset to a real separator so that a search which finds nothing has to write kNone
        // itself. It is set again before each variant, as otherwise the value left by the previous
        // call could hide an output that was never written.
        Sep sep = kAt;
        {
            SCOPED_TRACE("findFirstSeparatedBlock narrow");
            EXPECT_EQ(Peer::findFirstSeparatedBlock(c.text, &sep), c.first);
            EXPECT_EQ(sep, c.firstSep);
        }
        {
            SCOPED_TRACE("findFirstSeparatedBlock wide");
            sep = kAt;
            EXPECT_EQ(Peer::findFirstSeparatedBlock(w.c_str(), &sep), c.first);
            EXPECT_EQ(sep, c.firstSep);
        }
        {
            SCOPED_TRACE("findFirstSeparatedBlock pxsvString");
            sep = kAt;
            EXPECT_EQ(Peer::findFirstSeparatedBlock(p, &sep), c.first);
            EXPECT_EQ(sep, c.firstSep);
        }
        {
            SCOPED_TRACE("findLastSeparatedBlock narrow");
            sep = kAt;
            EXPECT_EQ(BlockPathUtil::findLastSeparatedBlock(c.text, &sep), c.last);
            EXPECT_EQ(sep, c.lastSep);
        }
        {
            SCOPED_TRACE("findLastSeparatedBlock pxsvString");
            sep = kAt;
            EXPECT_EQ(BlockPathUtil::findLastSeparatedBlock(p, &sep), c.last);
            EXPECT_EQ(sep, c.lastSep);
        }
        EXPECT_EQ(BlockPathUtil::numUnescapedPathSeparators(c.text), c.specials);
        EXPECT_EQ(BlockPathUtil::numUnescapedPathSeparators(p), c.specials);
        EXPECT_EQ(Peer::numEscapedPathSeparators(c.text), c.escapes);
        EXPECT_EQ(Peer::numEscapedPathSeparators(w.c_str()), c.escapes);
        EXPECT_EQ(Peer::numSeparatedBlocksInPath(c.text), c.separated);
        EXPECT_EQ(Peer::numSeparatedBlocksInPath(p), c.separated);
    }
}

// A null text acts as one without separators: the searches return -1 and still write kNone, and
// the counters return 0. The separator output is optional, so a null pointer there must not change
// the index returned.
TEST(BlockPathSearch, NullTextsAndNullSeparatorOutputs) {
    Sep sep = kAt;
    EXPECT_EQ(Peer::findFirstSeparatedBlock(static_cast<char const*>(nullptr), &sep), -1);
    EXPECT_EQ(sep, kNone);
    sep = kAt;
    EXPECT_EQ(BlockPathUtil::findLastSeparatedBlock(static_cast<char const*>(nullptr), &sep), -1);
    EXPECT_EQ(sep, kNone);
    EXPECT_EQ(Peer::findFirstSeparatedBlock("a|b", nullptr), 1);
    EXPECT_EQ(BlockPathUtil::findLastSeparatedBlock("a|b", nullptr), 1);
    EXPECT_EQ(BlockPathUtil::numUnescapedPathSeparators(static_cast<char const*>(nullptr)), 0u);
    EXPECT_EQ(Peer::numEscapedPathSeparators(static_cast<char const*>(nullptr)), 0);
    EXPECT_EQ(Peer::numEscapedPathSeparators(static_cast<wchar_t const*>(nullptr)), 0);
    EXPECT_EQ(Peer::numSeparatedBlocksInPath(static_cast<char const*>(nullptr)), 0);
}

// Calls visit(text) for every text of up to maxLength characters over alphabet; returns how many.
template <class Visit>
std::size_t forEachShortText(std::string_view alphabet, std::size_t maxLength, Visit&& visit) {
    // One buffer is reused for all texts, so visit gets a reference that is valid only during its
    // call and has to copy the text to keep it.
    std::string text;
    std::size_t visited = 0;
    for (std::size_t length = 0; length <= maxLength; ++length) {
        // Ends up as the alphabet size raised to the length. For length 0 the inner loop does not
        // run and the value stays 1, so the empty text is visited exactly once.
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i) {
            combinations *= alphabet.size();
        }
        for (std::size_t code = 0; code < combinations; ++code) {
            text.clear();
            // Reads code as a number in base alphabet.size(), lowest digit first, so distinct
            // codes of one length give distinct texts. With "a~@|/" and length 2, code 7 gives
            // digit 2, then digit 1, which is the text "@~".
            for (std::size_t i = 0, k = code; i < length; ++i, k /= alphabet.size()) {
                text.push_back(alphabet[k % alphabet.size()]);
            }
            visit(text);
            ++visited;
        }
    }
    return visited;
}

// Every text of up to five characters over the characters that matter, against a reference that
// scans forward with the escape rule (a "~" consumes the character after it).
TEST(BlockPathSearch, ExhaustiveShortTextsAgreeWithTheEscapeRule) {
    // The lambda computes all expected values in one forward scan and then compares them with the
    // searches, the counters and the decoder. A failing ASSERT inside it leaves only the current
    // call, so the remaining texts are still visited and counted.
    std::size_t const checked = forEachShortText("a~@|/", 5, [](std::string const& text) {
        int first = -1;
        int last = -1;
        int separated = 0;
        int escapes = 0;
        std::string unescaped;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The tilde is dropped and the character after it is kept and skipped over, so it
            // can't count as a separator or as a new tilde. A tilde at the very end still counts
            // as an escape but adds nothing. For "a~|b|" this gives one escape, the unescaped text
            // "a|b|" and a single separator at index 4.
            if (text[i] == '~') {
                ++escapes;
                if (i + 1 < text.size()) {
                    unescaped.push_back(text[++i]);
                }
                continue;
            }
            unescaped.push_back(text[i]);
            if (text[i] == '@' || text[i] == '|') {
                ++separated;
                // The first position is set once, while the last is overwritten by each later
                // separator. Index 0 is left out for the last one only, so "|a" expects first 0
                // but last -1, matching the rows of the table test above.
                first = first < 0 ? static_cast<int>(i) : first;
                last = i > 0 ? static_cast<int>(i) : last;
            }
        }
        SCOPED_TRACE("text '" + text + "'");
        pxsvString const p = P(text);
        EXPECT_EQ(Peer::findFirstSeparatedBlock(text.c_str(), nullptr), first);
        EXPECT_EQ(BlockPathUtil::findLastSeparatedBlock(text.c_str(), nullptr), last);
        EXPECT_EQ(BlockPathUtil::findLastSeparatedBlock(p, nullptr), last);
        EXPECT_EQ(Peer::numSeparatedBlocksInPath(p), separated);
        EXPECT_EQ(Peer::numEscapedPathSeparators(text.c_str()), escapes);
        char* decoded = nullptr;
        ASSERT_EQ(Peer::createDecodedString(text.c_str(), &decoded), nullptr);
        EXPECT_EQ(opt(Narrow(decoded).get()), unescaped);
    });
    // The sum of the powers of 5 from 0 to 5, 3906 texts in all. Without this check an enumeration
    // that stopped early would pass without having tested the rest.
    EXPECT_EQ(checked, 1u + 5 + 25 + 125 + 625 + 3125);
}

// ---- Escaping
// ------------------------------------------------------------------------------------

TEST(BlockPathEscape, EveryByteAndEveryUtf16UnitPassesOrGetsOneTilde) {
    // Starts at 1 because a zero byte would end the C text. The cast turns values above 127 into
    // negative ones where char is signed, so those bytes are covered as ordinary characters too.
    for (int b = 1; b < 256; ++b) {
        char const c = static_cast<char>(b);
        bool const special = c == '@' || c == '|' || c == '~';
        SCOPED_TRACE("byte " + std::to_string(b));
        char const in[] = {'x', c, 'y', '\0'};
        char out[8] = {};
        // The return value is the number of characters written without the terminator: 3 for an
        // ordinary byte and 4 for a special one, so the buffer of 8 has room to spare. The result
        // string is built from that count, which checks the count along with the characters.
        std::size_t const n = Peer::escapePathSeparators(in, out);
        EXPECT_EQ(std::string(out, n), special ? std::string({'x', '~', c, 'y'}) : std::string(in));
        // Unescaping gives the text back, and a tilde before any byte keeps just that byte.
        char back[8] = {};
        // A copy that is sure to be terminated for the unescaping call, so the round trip does not
        // depend on whether escaping wrote a terminator into out.
        std::string const escaped(out, n);
        // The unescaping call is an argument of the string constructor, so it has filled back
        // before the constructor reads it. The same buffer serves the next check, where only the
        // returned length decides how much of it counts.
        EXPECT_EQ(std::string(back, Peer::unescapePathSeparators(escaped.c_str(), back)), in);
        char const tilded[] = {'~', c, '\0'};
        EXPECT_EQ(std::string(back, Peer::unescapePathSeparators(tilded, back)), std::string(1, c));
    }
    // Goes through each 16-bit unit on its own, lone surrogates included, which must pass through
    // as ordinary units. ASSERT is used with the unit number as message, so a general failure
    // stops at the first unit instead of reporting up to 65535 of them.
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        wchar_t const c = static_cast<wchar_t>(u);
        bool const special = c == L'@' || c == L'|' || c == L'~';
        wchar_t const in[] = {c, L'\0'};
        pxsvString escaped;
        Peer::escapePathSeparators(pxsvString(in), escaped);
        ASSERT_EQ(escaped.str(), special ? std::wstring({L'~', c}) : std::wstring(in)) << u;
        pxsvString back;
        Peer::unescapePathSeparators(escaped, back);
        ASSERT_EQ(back.str(), std::wstring(in)) << u;
        wchar_t const tilded[] = {L'~', c, L'\0'};
        // Room for one unit and a terminator, which is the most that a tilde followed by one unit
        // can decode to. This holds for the tilde itself as well: "~~" becomes a single "~".
        wchar_t out[2] = {};
        ASSERT_EQ(Peer::unescapePathSeparators(tilded, out), 1u) << u;
        ASSERT_EQ(out[0], c) << u;
    }
}

// Equal handles show that a text with nothing to escape is handed on as the same string value
// instead of being rebuilt. An implementation that always builds a new string would still give
// equal text but fail here.
TEST(BlockPathEscape, TextWithoutSpecialsComesBackAsTheSameValue) {
    pxsvString const in = P("model/sub/blk");
    pxsvString out;
    Peer::escapePathSeparators(in, out);
    EXPECT_EQ(out.handle(), in.handle());
    pxsvString same = P("a|b");
    // Input and output are the same object, so the escaped text has to be complete before the
    // output is replaced. Clearing the output first would lose the input.
    Peer::escapePathSeparators(same, same);
    EXPECT_EQ(N(same), "a~|b");
}

// Decoding drops each tilde that acts as an escape and keeps the character after it, whatever it
// is: "~x~y" becomes "xy". A trailing tilde simply disappears, and separators without a tilde stay
// as they are, so "|@" is unchanged.
TEST(BlockPathEscape, CreateDecodedStringInEveryVariant) {
    struct Case {
        char const* in;
        char const* out;
    };
    Case const cases[] = {
        {"", ""},    {"abc", "abc"}, {"~~", "~"},  {"a~|b~@c", "a|b@c"}, {"~x~y", "xy"},
        {"x~", "x"}, {"~", ""},      {"~~~", "~"}, {"|@", "|@"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("in '") + c.in + "'");
        // A non-null marker that is never dereferenced. It makes an output the call forgot to set
        // differ from a null result. The owner built on the next lines frees the pointer, so the
        // ASSERT on the call has to come first.
        char* narrow = reinterpret_cast<char*>(1);
        ASSERT_EQ(Peer::createDecodedString(c.in, &narrow), nullptr);
        EXPECT_EQ(opt(Narrow(narrow).get()), c.out);
        wchar_t* wide = reinterpret_cast<wchar_t*>(1);
        std::wstring const w = W(c.in);
        ASSERT_EQ(Peer::createDecodedString(w.c_str(), &wide), nullptr);
        EXPECT_EQ(opt(Wide(wide).get()), c.out);
        pxsvString p = P("stale");
        ASSERT_EQ(Peer::createDecodedString(P(c.in), p), nullptr);
        EXPECT_EQ(N(p), c.out);
        EXPECT_EQ(p.empty(), std::string(c.out).empty());
    }
    // A null text decodes to a null pointer and no diagnostic, whereas the empty text in the table
    // gives an allocated empty result. Callers can tell the two apart only through the pointer.
    char* narrow = reinterpret_cast<char*>(1);
    EXPECT_EQ(Peer::createDecodedString(static_cast<char const*>(nullptr), &narrow), nullptr);
    EXPECT_EQ(narrow, nullptr);
    wchar_t* wide = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(Peer::createDecodedString(static_cast<wchar_t const*>(nullptr), &wide), nullptr);
    EXPECT_EQ(wide, nullptr);
}

// ---- encodePath
// ----------------------------------------------------------------------------------

TEST(BlockPathEncode, LayoutInBothVariants) {
    // The layout is the escaped first part, the separator, the escaped second part, a slash and
    // the third part unchanged. The slash goes with the second part, so "a" with only "x/y" gives
    // "a|x/y". With both later parts empty no separator is written either, and with kNone just the
    // separator is missing: "a", "m" and "x/y" give "am/x/y".
    struct Case {
        char const* first;
        char const* second;
        char const* third;
        Sep sep;
        char const* expected;
    };
    // Empty second and third parts are passed to the narrow variant as null (absent).
    Case const cases[] = {
        {"a|b", "m", "x/y", kBar, "a~|b|m/x/y"},
        {"a|b", "m", "x/y", kAt, "a~|b@m/x/y"},
        {"a|b", "", "", kBar, "a~|b"},
        {"a|b", "", "", kAt, "a~|b"},
        {"a|b", "", "", kNone, "a~|b"},
        {"a|b", "m", "", kNone, "a~|bm"},
        {"a|b", "m", "", kAt, "a~|b@m"},
        {"a", "", "x/y", kBar, "a|x/y"},
        {"a", "m", "x/y", kNone, "am/x/y"},
        {"t~p", "m@1", "r|s~", kBar, "t~~p|m~@1/r|s~"}, // the third part is left as it is
        {"", "m", "x", kBar, "|m/x"},
        {"", "", "", kBar, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second + " / " + c.third + " sep " +
                     std::to_string(c.sep));
        pxsvString out = P("stale");
        EXPECT_EQ(BlockPathUtil::encodePath(P(c.first), P(c.second), P(c.third), out, c.sep),
                  nullptr);
        EXPECT_EQ(N(out), c.expected);
        char* narrow = reinterpret_cast<char*>(1);
        EXPECT_EQ(BlockPathUtil::encodePath(c.first, *c.second ? c.second : nullptr,
                                            *c.third ? c.third : nullptr, &narrow, c.sep),
                  nullptr);
        EXPECT_EQ(opt(Narrow(narrow).get()), c.expected);
    }
}

// In the narrow variant a part counts as present when its pointer is not null, even if its text is
// empty. The separator appears when the second or third part is present, the slash only when both
// are: "" with "x" gives "a|/x", but null with "x" gives "a|x". The pxsvString variant has no null
// and treats empty as absent.
TEST(BlockPathEncode, NarrowEmptyPartsThatAreNotNullStillGetTheirSeparators) {
    struct Case {
        char const* second;
        char const* third;
        char const* expected;
    };
    Case const cases[] = {
        {"", nullptr, "a|"}, {"", "x", "a|/x"},   {nullptr, "x", "a|x"},
        {"", "", "a|/"},     {nullptr, "", "a|"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        char* out = nullptr;
        ASSERT_EQ(BlockPathUtil::encodePath("a", c.second, c.third, &out, kBar), nullptr);
        EXPECT_EQ(opt(Narrow(out).get()), c.expected);
    }
    // A null first part counts as the empty text.
    char* out = nullptr;
    ASSERT_EQ(BlockPathUtil::encodePath(nullptr, "m", "x", &out, kAt), nullptr);
    EXPECT_EQ(opt(Narrow(out).get()), "@m/x");
}

// The first part is also the output. The result must be put together from the old value before it
// is assigned, or "a|b" would be gone or half replaced when it is read.
TEST(BlockPathEncode, OutputMayBeAnInput) {
    pxsvString a = P("a|b");
    pxsvString const m = P("m");
    pxsvString const t = P("x/y");
    ASSERT_EQ(BlockPathUtil::encodePath(a, m, t, a, kBar), nullptr);
    EXPECT_EQ(N(a), "a~|b|m/x/y");
}

// ---- decodePath
// ----------------------------------------------------------------------------------

struct DecodeCase {
    char const* in;
    // When true, the text after the first separator in force is not split: it goes unchanged into
    // the third part and the second stays empty. "a~|b|m/x/y" then gives "a|b", "" and "m/x/y",
    // instead of "a|b", "m" and "x/y".
    bool whole;
    char const* first;
    char const* second;
    char const* third;
    Sep sep;
};

// Shared by the pxsvString, narrow and wide decoding tests and by the allocation failure test,
// which works out its expected number of allocations from each row. A new row therefore takes part
// in all of them. Expected parts are written as empty texts here, and the helpers below turn them
// into null where the pointer variants differ.
DecodeCase const kDecodeCases[] = {
    {"a~|b|m/x/y", false, "a|b", "m", "x/y", kBar},
    {"a~|b|m/x/y", true, "a|b", "", "m/x/y", kBar},
    {"a~|b@m/x/y", false, "a|b", "m", "x/y", kAt},
    {"plain/path", false, "plain/path", "", "", kNone},
    {"plain/path", true, "plain/path", "", "", kNone},
    {"~~", false, "~", "", "", kNone},
    {"", false, "", "", "", kNone},
    {"", true, "", "", "", kNone},
    {"a|", false, "a", "", "", kBar},
    {"a|", true, "a", "", "", kBar},
    {"a@m", false, "a", "m", "", kAt},
    {"a|m", true, "a", "", "m", kBar},
    {"a|/t", false, "a", "", "t", kBar},
    {"|m/t", false, "", "m", "t", kBar},
    // The model name ends at the first slash that no backslash makes ordinary.
    {"a@m\\/x/y", false, "a", "m\\/x", "y", kAt},
    {"a|m\\", false, "a", "m\\", "", kBar},
    // The model name is unescaped, the third part is left as it is.
    {"a|m~|n/t|u~@", false, "a", "m|n", "t|u~@", kBar},
    {"a~~|m/t", false, "a~", "m", "t", kBar},
    {"x~", false, "x", "", "", kNone},
    {"x~", true, "x", "", "", kNone},
};

TEST(BlockPathDecode, PxsvStringVariant) {
    for (DecodeCase const& c : kDecodeCases) {
        SCOPED_TRACE(std::string("in '") + c.in + "' whole " + std::to_string(c.whole));
        // Three different old values, so an output that is left untouched can be told from one
        // that was cleared, and the message shows which one it was.
        pxsvString f = P("stale1");
        pxsvString s = P("stale2");
        pxsvString t = P("stale3");
        Sep sep = kAt;
        ASSERT_EQ(BlockPathUtil::decodePath(P(c.in), c.whole, f, s, t, &sep), nullptr);
        EXPECT_EQ(N(f), c.first);
        EXPECT_EQ(N(s), c.second);
        EXPECT_EQ(N(t), c.third);
        EXPECT_EQ(sep, c.sep);
    }
}

// In the character-pointer variants an empty second part is null, and so is an empty third part
// unless the whole remainder was asked for and a separator was found.
std::optional<std::string> expectedSecond(DecodeCase const& c) {
    return *c.second ? std::optional<std::string>(c.second) : std::nullopt;
}
std::optional<std::string> expectedThird(DecodeCase const& c) {
    // With whole set, "a|" keeps an empty third part, because the separator was there and the
    // remainder is known to be empty. "plain/path" has no separator, so its third part is null
    // even with whole set.
    bool const kept = *c.third || (c.whole && c.sep != kNone);
    return kept ? std::optional<std::string>(c.third) : std::nullopt;
}

// decodePath of c through the character-pointer variant of C (in is c.in in that type).
template <class C> void expectDecoded(DecodeCase const& c, C const* in) {
    C* f = nullptr;
    C* s = nullptr;
    C* t = nullptr;
    Sep sep = kAt;
    ASSERT_EQ(BlockPathUtil::decodePath(in, c.whole, &f, &s, &t, &sep), nullptr);
    // The owners take over directly after the call, so the three buffers are freed on all paths
    // that follow. They accept null, which is normal for the second and third part.
    std::unique_ptr<C, TUtDeleter> const hf(f), hs(s), ht(t);
    // The first part is compared without a helper because it is not null even when empty: the rows
    // for "" and "|m/t" expect an allocated empty text.
    EXPECT_EQ(opt(f), c.first);
    EXPECT_EQ(opt(s), expectedSecond(c));
    EXPECT_EQ(opt(t), expectedThird(c));
    EXPECT_EQ(sep, c.sep);
}

TEST(BlockPathDecode, NarrowAndWideVariants) {
    for (DecodeCase const& c : kDecodeCases) {
        SCOPED_TRACE(std::string("in '") + c.in + "' whole " + std::to_string(c.whole));
        {
            SCOPED_TRACE("narrow");
            expectDecoded(c, c.in);
        }
        {
            SCOPED_TRACE("wide");
            // The temporary wide string lives until the whole call expression ends, so the pointer
            // stays valid throughout expectDecoded. Storing the pointer in a variable first would
            // leave it dangling.
            expectDecoded(c, W(c.in).c_str());
        }
    }
}

// The input is also the first output, so writing "a|b" to it must not disturb the reading of the
// model name and the rest. The null separator output is accepted here too.
TEST(BlockPathDecode, OutputsMayBeTheInput) {
    pxsvString in = P("a~|b|m/x/y");
    pxsvString s;
    pxsvString t;
    ASSERT_EQ(BlockPathUtil::decodePath(in, false, in, s, t, nullptr), nullptr);
    EXPECT_EQ(N(in), "a|b");
    EXPECT_EQ(N(s), "m");
    EXPECT_EQ(N(t), "x/y");
}

// ---- encodedToNormalPath
// -------------------------------------------------------------------------

TEST(BlockPathNormal, BothVariants) {
    // The normal path keeps the block path of each level and drops the separators and model names.
    // In "a|m|q/b" the model name runs up to the slash, so the second bar belongs to it and the
    // result is "a/b". For "a|m/|n/c" the middle level is empty: the pxsvString variant skips it
    // and gives "a/c", the narrow one keeps it and gives "a//c".
    struct Case {
        char const* in;
        char const* pxsv;   // empty parts skipped
        char const* narrow; // empty parts below the top kept as empty names
    };
    Case const cases[] = {
        {"top/Ref|child/sub/blk", "top/Ref/sub/blk", "top/Ref/sub/blk"},
        {"top/Ref@child/sub/blk", "top/Ref/sub/blk", "top/Ref/sub/blk"},
        {"a/R1|m1/b/R2|m2/c", "a/R1/b/R2/c", "a/R1/b/R2/c"},
        {"a/R1@m1/b/R2|m2/c", "a/R1/b/R2/c", "a/R1/b/R2/c"},
        {"a/R1|m1/b/R2@m2/c", "a/R1/b/R2/c", "a/R1/b/R2/c"},
        {"plain~|text", "plain|text", "plain|text"},
        {"", "", ""},
        {"a|m", "a", "a"},
        {"|m/x", "x", "/x"},
        {"a|m/|n/c", "a/c", "a//c"},
        {"a|m/x~|y", "a/x|y", "a/x|y"},
        // A tilde in a model name does not reach across the slash that ends it.
        {"a|m~/x|n/c", "a/x/c", "a/x/c"},
        {"a|m|q/b", "a/b", "a/b"},
        {"x~", "x", "x"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("in '") + c.in + "'");
        pxsvString out = P("stale");
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(P(c.in), out), nullptr);
        EXPECT_EQ(N(out), c.pxsv);
        char* narrow = reinterpret_cast<char*>(1);
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(c.in, &narrow), nullptr);
        EXPECT_EQ(opt(Narrow(narrow).get()), c.narrow);
    }
    // Here a null text gives an allocated empty result, not null as createDecodedString does, so
    // the caller has a buffer to free in this case as well.
    char* narrow = nullptr;
    ASSERT_EQ(BlockPathUtil::encodedToNormalPath(static_cast<char const*>(nullptr), &narrow),
              nullptr);
    EXPECT_EQ(opt(Narrow(narrow).get()), "");
}

// Both variants against the model for every text of up to six characters over the characters
// that matter (separators, escapes, slashes, backslashes and one ordinary letter): the normal
// path is written in one pass, and this walks every way a level can end.
TEST(BlockPathNormal, ExhaustiveShortTextsAgreeWithTheModel) {
    forEachShortText("a~@|/\\", 6, [](std::string const& text) {
        SCOPED_TRACE("text '" + text + "'");
        char* narrow = nullptr;
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(text.c_str(), &narrow), nullptr);
        // The second argument of the model says whether empty levels are skipped: false matches
        // the narrow variant, true the pxsvString one. Swapping them would fail on texts such as
        // "|a/~a", where the top level is empty.
        ASSERT_EQ(opt(Narrow(narrow).get()), normalPathModel<char>(text, false));
        pxsvString out;
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(P(text), out), nullptr);
        ASSERT_EQ(N(out), normalPathModel<char>(text, true));
    });
}

// Every byte in every role (a block name, an escaped character, a model name, a last level)
// through the one-pass normal path, unescaping and escaping, against the models.
TEST(BlockPathNormal, EveryByteInEveryRoleAgreesWithTheModels) {
    for (int b = 1; b < 256; ++b) {
        char const c = static_cast<char>(b);
        SCOPED_TRACE("byte " + std::to_string(b));
        // For an ordinary byte b this reads "xb~b|mb/yb@b/b~": two levels that end in a separator,
        // two model names and a last level with a trailing tilde. When the byte is itself a
        // separator, tilde, slash or backslash, the level limits move, which is why the expected
        // values come from the models and not from fixed texts.
        std::string const text =
            std::string("x") + c + "~" + c + "|m" + c + "/y" + c + "@" + c + "/" + c + "~";
        char* narrow = nullptr;
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(text.c_str(), &narrow), nullptr);
        EXPECT_EQ(opt(Narrow(narrow).get()), normalPathModel<char>(text, false));
        pxsvString out;
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(P(text), out), nullptr);
        EXPECT_EQ(N(out), normalPathModel<char>(text, true));
        char* decoded = nullptr;
        ASSERT_EQ(Peer::createDecodedString(text.c_str(), &decoded), nullptr);
        EXPECT_EQ(opt(Narrow(decoded).get()), unescapedModel<char>(text));
        char* encoded = nullptr;
        // With null second and third parts encodePath adds no separator, so the result is the
        // escaped first part alone and can be compared with the escaping model.
        ASSERT_EQ(BlockPathUtil::encodePath(text.c_str(), nullptr, nullptr, &encoded, kBar),
                  nullptr);
        EXPECT_EQ(opt(Narrow(encoded).get()), escapedModel(text));
    }
}

// ---- decodeBlockPath
// -----------------------------------------------------------------------------

TEST(BlockPathLevels, OneElementPerModelLevel) {
    // The text is split only at bars in force, and each piece is then unescaped. An "@" does not
    // start a new element: "a@b|c@d|e" gives three elements, not five. Empty pieces are kept, so
    // "a|" gives two elements and the empty text gives one.
    struct Case {
        char const* in;
        std::vector<std::string> expected;
    };
    Case const cases[] = {
        {"a/R1|m1/b", {"a/R1", "m1/b"}},
        {"a/R1@m1/b", {"a/R1@m1/b"}},
        {"", {""}},
        {"a|", {"a", ""}},
        {"a@", {"a@"}},
        {"|", {"", ""}},
        {"a~|b|c", {"a|b", "c"}},
        {"a@b|c@d|e", {"a@b", "c@d", "e"}},
        {"a~~|b", {"a~", "b"}},
        {"x~", {"x"}},
        {"x~@y|z~", {"x@y", "z"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("in '") + c.in + "'");
        pxu::FullBlkPathToTopMdl levels;
        // An element put in beforehand shows that decodeBlockPath adds to the list. The results
        // therefore start at index 1, and the expected size is one larger than the row's.
        levels.paths.push_back(P("kept"));
        BlockPathUtil::decodeBlockPath(W(c.in), levels);
        ASSERT_EQ(levels.paths.size(), c.expected.size() + 1);
        EXPECT_EQ(N(levels.paths[0]), "kept"); // appends, never clears
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(N(levels.paths[i + 1]), c.expected[i]) << "element " << i;
        }
    }
}

// ---- Model name of a plain path
// ------------------------------------------------------------------

TEST(BlockPathModel, ModelNameAndRestInEveryVariant) {
    // The model name ends at the first slash that is not escaped by a backslash, and that slash
    // belongs to neither part. Backslashes pair up: one before the slash keeps it in the name, two
    // leave it in force, so two backslashes followed by "/b" still split off "b". The backslashes
    // remain in the returned name.
    struct Case {
        char const* in;
        char const* model;
        char const* rest;
    };
    Case const cases[] = {
        {"m/a/b", "m", "a/b"},     {"m", "m", ""},
        {"m\\/x/y", "m\\/x", "y"}, {"m\\", "m\\", ""},
        {"m\\/", "m\\/", ""},      {"", "", ""},
        {"/a", "", "a"},           {"a\\\\/b", "a\\\\", "b"},
        {"m//a", "m", "/a"},       {"m/", "m", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("in '") + c.in + "'");
        std::wstring const w = W(c.in);
        EXPECT_EQ(BlockPathUtil::getModelFromPath(c.in), c.model);
        EXPECT_EQ(N(BlockPathUtil::getModelFromPath(w.c_str())), c.model);
        EXPECT_EQ(N(BlockPathUtil::getModelFromUPath(w.c_str())), c.model);
        EXPECT_EQ(BlockPathUtil::stripModelNameFromPath(c.in), c.rest);
        EXPECT_EQ(N(BlockPathUtil::stripModelNameFromPath(w.c_str())), c.rest);
        // This variant returns an allocated text that the caller must free, hence the owner. For
        // "m" it is an allocated empty text, not null, because opt would otherwise give no value.
        EXPECT_EQ(opt(Wide(BlockPathUtil::stripModelNameFromUPath(w.c_str())).get()), c.rest);
    }
    EXPECT_EQ(BlockPathUtil::getModelFromPath(static_cast<char const*>(nullptr)), "");
    EXPECT_TRUE(BlockPathUtil::getModelFromPath(static_cast<wchar_t const*>(nullptr)).empty());
    EXPECT_EQ(BlockPathUtil::getModelFromUPath(nullptr), L"");
    EXPECT_EQ(BlockPathUtil::stripModelNameFromPath(static_cast<char const*>(nullptr)), "");
    EXPECT_TRUE(
        BlockPathUtil::stripModelNameFromPath(static_cast<wchar_t const*>(nullptr)).empty());
    // Null in gives null out, unlike the string-returning variants above, which turn null into an
    // empty string.
    EXPECT_EQ(BlockPathUtil::stripModelNameFromUPath(nullptr), nullptr);
}

// ---- Round trips on random texts
// -----------------------------------------------------------------

class RandomTexts {
public:
    // A fixed seed makes a failure repeatable within one build. The standard fixes the numbers of
    // the engine but not the way the distributions use them, so another standard library may
    // produce different texts from the same seed.
    explicit RandomTexts(unsigned seed) : rng_(seed) {}
    // Up to maxLength characters from the given alphabet.
    std::string text(std::string_view alphabet, std::size_t maxLength) {
        std::size_t const n = std::uniform_int_distribution<std::size_t>(0, maxLength)(rng_);
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            s.push_back(
                alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng_)]);
        }
        return s;
    }
    // Gives a value from 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

private:
    std::mt19937 rng_;
};

// The tilde fills three of the ten places, so runs of tildes and escapes next to separators come
// up often enough to test the pairing rule.
constexpr std::string_view kAnyChars = "ab/\\~@|~~ ";
// A slash would end the model name early in decodePath, and a backslash at its end would make the
// following slash an ordinary character. Either way the parts would not come back as they went in.
constexpr std::string_view kModelChars = "mn~@| "; // no slash, no backslash

TEST(BlockPathRoundTrip, EncodeThenDecodeGivesThePartsBack) {
    RandomTexts random(20240501);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string const f = random.text(kAnyChars, 12);
        std::string m = random.text(kModelChars, 6);
        // An empty model name would decode to null in the pointer variants, so it could not be
        // compared with the original text.
        if (m.empty()) {
            m = "m";
        }
        std::string const t = random.text(kAnyChars, 12);
        Sep const sep = random.below(2) == 0 ? kAt : kBar;
        SCOPED_TRACE("first '" + f + "' model '" + m + "' third '" + t + "' sep " +
                     std::to_string(sep));

        char* encoded = nullptr;
        ASSERT_EQ(BlockPathUtil::encodePath(f.c_str(), m.c_str(), t.c_str(), &encoded, sep),
                  nullptr);
        Narrow const owned(encoded);
        pxsvString wide;
        ASSERT_EQ(BlockPathUtil::encodePath(P(f), P(m), P(t), wide, sep), nullptr);
        // For an empty third part the narrow variant sees a present but empty text and writes the
        // slash, giving "a|m/", while the pxsvString variant gives "a|m". Only a non-empty third
        // part makes the two results equal.
        if (!t.empty()) {
            EXPECT_EQ(N(wide), encoded); // the variants agree when no part is empty-but-present
        }
        // Each special character in the first part is escaped, so the first separator in force is
        // the one encodePath wrote, directly after the escaped part. For "a|b" that part is "a~|b"
        // and the index is 4.
        EXPECT_EQ(Peer::findFirstSeparatedBlock(encoded, nullptr),
                  static_cast<int>(escapedModel(f).size()));

        char* parts[3] = {};
        Sep found = kNone;
        ASSERT_EQ(
            BlockPathUtil::decodePath(encoded, false, &parts[0], &parts[1], &parts[2], &found),
            nullptr);
        Narrow const p0(parts[0]), p1(parts[1]), p2(parts[2]);
        EXPECT_EQ(opt(parts[0]), f);
        EXPECT_EQ(opt(parts[1]), m);
        // The narrow encoding wrote a slash for the empty third part; it decodes to null.
        EXPECT_EQ(opt(parts[2]), t.empty() ? std::nullopt : std::optional<std::string>(t));
        EXPECT_EQ(found, sep);

        pxsvString pf, ps, pt;
        ASSERT_EQ(BlockPathUtil::decodePath(P(encoded), true, pf, ps, pt, &found), nullptr);
        EXPECT_EQ(N(pf), f);
        EXPECT_TRUE(ps.empty());
        // With whole set the remainder is returned as encoded, so the model name still has its
        // tildes. The slash is there even for an empty third part because the text decoded here
        // came from the narrow variant.
        EXPECT_EQ(N(pt), escapedModel(m) + "/" + t);

        // Escape and unescape are inverse on any text.
        pxsvString escaped, back;
        Peer::escapePathSeparators(P(f), escaped);
        EXPECT_EQ(N(escaped), escapedModel(f));
        Peer::unescapePathSeparators(escaped, back);
        EXPECT_EQ(N(back), f);
    }
}

TEST(BlockPathRoundTrip, NestedEncodingsGiveTheirLevelsAndNormalPaths) {
    RandomTexts random(77);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        std::size_t const depth = 1 + random.below(5);
        std::vector<std::string> firsts(depth);
        std::vector<std::string> models(depth);
        for (std::size_t i = 0; i < depth; ++i) {
            firsts[i] = random.text(kAnyChars, 8);
            models[i] = "m" + random.text(kModelChars, 4);
        }
        // Innermost level: just its escaped path; each outer level encodes the one below.
        std::string encoded = escapedModel(firsts[depth - 1]);
        // Runs from the last but one level down to 0. The test comes before the decrement, so the
        // unsigned index is never used after wrapping, and for depth 1 the body does not run at
        // all.
        for (std::size_t i = depth - 1; i-- > 0;) {
            char* out = nullptr;
            // An empty inner text is passed as null so that no slash follows the model name. It
            // can only be empty for the innermost level, as the outer ones contain at least a
            // separator and a model name.
            ASSERT_EQ(BlockPathUtil::encodePath(firsts[i].c_str(), models[i].c_str(),
                                                encoded.empty() ? nullptr : encoded.c_str(), &out,
                                                random.below(2) == 0 ? kAt : kBar),
                      nullptr);
            // The owner is a temporary: its text is copied into encoded, and the buffer is freed
            // at the end of the statement.
            encoded = Narrow(out).get();
        }
        SCOPED_TRACE("encoded '" + encoded + "'");
        std::string pxsvNormal;
        std::string narrowNormal;
        for (std::size_t i = 0; i < depth; ++i) {
            // An empty innermost level below the top leaves no trace in the encoding, so the
            // narrow path has no slash for it: levels "a" and "" encode to "a|m" and give "a". An
            // empty level further out is still there, so "a", "" and "c" give "a//c".
            bool const decoded = i == 0 || i + 1 < depth || !firsts[i].empty();
            if (decoded) {
                narrowNormal += (i == 0 ? "" : "/") + firsts[i];
            }
            if (!firsts[i].empty()) {
                pxsvNormal += (pxsvNormal.empty() ? "" : "/") + firsts[i];
            }
        }
        pxsvString normal;
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(P(encoded), normal), nullptr);
        EXPECT_EQ(N(normal), pxsvNormal);
        char* narrow = nullptr;
        ASSERT_EQ(BlockPathUtil::encodedToNormalPath(encoded.c_str(), &narrow), nullptr);
        EXPECT_EQ(opt(Narrow(narrow).get()), narrowNormal);
    }
}

TEST(BlockPathRoundTrip, LevelsJoinedByBarsComeBackFromDecodeBlockPath) {
    RandomTexts random(4242);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        std::size_t const count = 1 + random.below(6);
        std::vector<std::string> levels(count);
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) {
            levels[i] = random.text(kAnyChars, 10);
            // Escaping each level first leaves the joining bars as the only ones in force, so the
            // split must find exactly count elements, empty ones included. Slashes and backslashes
            // are not escaped and must not affect the split.
            joined += (i == 0 ? "" : "|") + escapedModel(levels[i]);
        }
        SCOPED_TRACE("joined '" + joined + "'");
        pxu::FullBlkPathToTopMdl out;
        BlockPathUtil::decodeBlockPath(W(joined), out);
        ASSERT_EQ(out.paths.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(N(out.paths[i]), levels[i]);
        }
    }
}

// ---- Allocation failures
// -------------------------------------------------------------------------

TEST(BlockPathAllocationFailure, NarrowAndWideOutputsAreNullAndReleased) {
    // One allocation each: the narrow result.
    struct Case {
        char const* what;
        std::function<pxsvDiagnosticImpl*(char** out)> call;
        char const* result;
    } const cases[] = {
        {"encodePath",
         [](char** out) { return BlockPathUtil::encodePath("a|b", "m", "x/y", out, kBar); },
         "a~|b|m/x/y"},
        {"encodedToNormalPath",
         [](char** out) { return BlockPathUtil::encodedToNormalPath("a/R1|m1/b/R2|m2/c", out); },
         "a/R1/b/R2/c"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
            // The marker has to be replaced on both paths, by null after a failure or by the
            // result otherwise, because utFree below is given whatever the pointer holds.
            char* out = reinterpret_cast<char*>(1);
            pxsvDiagnosticImpl* d = pxu::testing::withCxxFailures([&] { return c.call(&out); });
            if (ut::fault::fired()) {
                EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
                EXPECT_EQ(out, nullptr);
            } else {
                EXPECT_EQ(d, nullptr);
                EXPECT_EQ(opt(out), c.result);
            }
            pxsvDiscardDiagnostic(d);
            utFree(out);
        });
        // Exactly one failure means that the call makes a single allocation, the result itself. A
        // temporary buffer added to either function would raise the number and fail here.
        EXPECT_EQ(fired, 1u);
    }

    std::size_t fired = pxu::testing::forEachAllocationFailure([] {
        char* out = reinterpret_cast<char*>(1);
        wchar_t* wout = reinterpret_cast<wchar_t*>(1);
        pxsvDiagnosticImpl* d = nullptr;
        pxsvDiagnosticImpl* wd = nullptr;
        pxu::testing::withCxxFailures([&] {
            d = Peer::createDecodedString("a~|b", &out);
            // The wide call is made only if the narrow one succeeded, so that its allocation is
            // the second one. If the narrow call failed, wout still holds the marker, which is why
            // it is compared with the marker before it is freed.
            wd = d != nullptr ? nullptr : Peer::createDecodedString(L"a~@b", &wout);
        });
        if (ut::fault::fired()) {
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d) || pxsvIsOutOfMemoryDiagnostic(wd));
            // Only the output of the call that failed is null. If the wide call fails, out already
            // holds the decoded narrow text, and it is freed below like any other result.
            EXPECT_TRUE(out == nullptr || wout == nullptr);
        } else {
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(wd, nullptr);
            EXPECT_EQ(opt(out), "a|b");
            EXPECT_EQ(opt(wout), "a@b");
        }
        pxsvDiscardDiagnostic(d);
        pxsvDiscardDiagnostic(wd);
        utFree(out);
        if (wout != reinterpret_cast<wchar_t*>(1)) {
            utFree(wout);
        }
    });
    EXPECT_EQ(fired, 2u);

    fired = pxu::testing::forEachAllocationFailure([] {
        // This function has no diagnostic to return, so null is how it reports exhaustion. For a
        // text that is not null, a null result therefore means that the allocation failed.
        wchar_t* out = pxu::testing::withCxxFailures(
            [] { return BlockPathUtil::stripModelNameFromUPath(L"m/a/b"); });
        if (ut::fault::fired()) {
            EXPECT_EQ(out, nullptr);
        } else {
            EXPECT_EQ(opt(out), "a/b");
        }
        utFree(out);
    });
    EXPECT_GE(fired, 1u);
}

// Runs decodePath of c (in is c.in as C text) under every allocation failure: the failure is
// reported and all three parts come back null. Returns the number of failures that fired.
template <class C> std::size_t decodeFailures(DecodeCase const& c, C const* in) {
    return pxu::testing::forEachAllocationFailure([&] {
        // All three outputs start as markers, so a failure at any of the parts has to set each of
        // them to null, including parts already allocated and parts not reached yet. The frees
        // below would otherwise be given a marker.
        C* f = reinterpret_cast<C*>(1);
        C* s = f;
        C* t = f;
        pxsvDiagnosticImpl* d = pxu::testing::withCxxFailures(
            [&] { return BlockPathUtil::decodePath(in, c.whole, &f, &s, &t, nullptr); });
        if (ut::fault::fired()) {
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(t, nullptr);
        } else {
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(opt(f), c.first);
        }
        pxsvDiscardDiagnostic(d);
        utFree(f);
        utFree(s);
        utFree(t);
    });
}

// decodePath allocates up to three parts; whichever fails, all three come back null and nothing
// stays allocated.
TEST(BlockPathAllocationFailure, DecodePathReleasesEveryPart) {
    for (DecodeCase const& c : kDecodeCases) {
        SCOPED_TRACE(std::string("in '") + c.in + "' whole " + std::to_string(c.whole));
        // One allocation for the first part, which is never null on success, and one for each
        // further part that is not null. "a~|b|m/x/y" needs 3, the same text with whole set needs
        // 2, and "plain/path" needs 1. The comparison is exact, so a temporary allocation would be
        // noticed.
        std::size_t const allocations =
            1 + (expectedSecond(c) ? 1 : 0) + (expectedThird(c) ? 1 : 0);
        EXPECT_EQ(decodeFailures(c, c.in), allocations);
        EXPECT_EQ(decodeFailures(c, W(c.in).c_str()), allocations);
    }
}

// Out of memory while building the levels is thrown as the host exception carrying the
// out-of-memory diagnostic; the levels appended before stay in the list.
TEST(BlockPathAllocationFailure, DecodeBlockPathThrowsTheOutOfMemoryDiagnostic) {
    // Only the two bars divide this text. The "@" stays inside the second element, so three levels
    // are expected.
    std::wstring const in = L"top/a|m1/b@m2/c|m3/d";
    std::vector<std::wstring> const expected = {L"top/a", L"m1/b@m2/c", L"m3/d"};
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        pxu::FullBlkPathToTopMdl levels;
        try {
            pxu::testing::withCxxFailures([&] { BlockPathUtil::decodeBlockPath(in, levels); });
            // Reached only if nothing was thrown, so a failure that was swallowed on the way is
            // reported here.
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(levels.paths.size(), expected.size());
        } catch (pxsv::DiagnosticException const& e) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(e.diagnostic()));
            // At least the level being built must be missing from the list. This also keeps the
            // index in the loop below within expected, and stops the body if it does not hold.
            ASSERT_LT(levels.paths.size(), expected.size());
        }
        // Runs after success and failure alike: whatever is in the list must be the leading
        // levels, complete and in order, with no half-built element at the end.
        for (std::size_t i = 0; i < levels.paths.size(); ++i) {
            EXPECT_EQ(levels.paths[i].str(), expected[i]);
        }
    });
    EXPECT_GE(fired, 1u);
}

// The pxsvString variants report exhaustion by the host string's exception and leave nothing
// allocated.
TEST(BlockPathAllocationFailure, PxsvStringVariantsThrowAndLeakNothing) {
    // The inputs are built before the failure loop, so the failures hit the calls under test and
    // not the setup.
    pxsvString const first = P("a|b");
    pxsvString const second = P("m~");
    pxsvString const third = P("x/y");
    pxsvString const encoded = P("a~|b|m~~/x/y|n/z");
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            pxsvString out;
            EXPECT_EQ(BlockPathUtil::encodePath(first, second, third, out, kBar), nullptr);
            EXPECT_EQ(N(out), "a~|b|m~~/x/y");
            pxsvString f, s, t;
            EXPECT_EQ(BlockPathUtil::decodePath(encoded, false, f, s, t, nullptr), nullptr);
            // The third part keeps its own bar, as only the first separator in force is used for
            // the split. The tilde pair in "m~~" decodes to the single tilde of the model name.
            EXPECT_EQ(N(f) + "," + N(s) + "," + N(t), "a|b,m~,x/y|n/z");
            // Reuses out, which still holds the encoded path from above, so the normal path must
            // replace it. The levels "a|b", "x/y" and "z" are joined to "a|b/x/y/z", where the bar
            // is part of a block name.
            EXPECT_EQ(BlockPathUtil::encodedToNormalPath(encoded, out), nullptr);
            EXPECT_EQ(N(out), "a|b/x/y/z");
            EXPECT_FALSE(ut::fault::fired());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    // A lower bound only, because the number of allocations depends on how the host string manages
    // its storage. It makes sure that failures really fired and the catch branch was used.
    EXPECT_GE(fired, 3u);
}

} // namespace
