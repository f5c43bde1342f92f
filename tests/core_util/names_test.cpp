// Names: C identifiers, valid Korva names, name lists, lookups in text arrays and argument
// counts.
#include "px_utility/core_util/names.hpp"

#include "pxsv/diagnostic.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx_names.hpp"

#include "support/fault_injection.hpp"
#include "support/wide_units.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the name helpers against tables of inputs and answers, against rules written out by hand,
// and against vxIsValidKvName on random text. Tables hold narrow text; where a helper also has a
// wide form, widened() makes the wide twin, so both must give the same answer. Output buffers and
// counters hold a marker before the table calls, which tells a refusal that leaves them alone from
// one that writes. In the argument count tests each diagnostic returned belongs to the test, which
// discards it after the last read.
std::string show(char const* text) {
    return text == nullptr ? "<null>" : "\"" + std::string(text) + "\"";
}

using pxu::testing::widened;

// ---- C identifiers

TEST(CIdentifier, Rules) {
    // Must outlive the table, since the last row keeps only the pointer from c_str().
    std::string const longName(300, 'a'); // no length limit
    // allowRt lifts just the ban on names that begin with lower-case rt: rtModel passes with it,
    // while a null text fails either way. The ban needs both letters, in that case, at the start,
    // so r, rT, Rt and art pass without the flag.
    struct Case {
        char const* text;
        bool allowRt;
        bool valid;
    };
    Case const cases[] = {
        {"x_1", false, true},
        {"_x", false, true},
        {"_", false, true},
        {"Z9", false, true},
        {"1x", false, false},
        {"a-b", false, false},
        {"", false, false},
        {nullptr, false, false},
        {nullptr, true, false},
        {"rtModel", false, false},
        {"rtModel", true, true},
        {"rt", false, false},
        {"r", false, true},
        {"rT", false, true},
        {"Rt", false, true},
        {"art", false, true},
        {"a b", false, false},
        {"end", false, true},
        {longName.c_str(), false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(show(c.text) + (c.allowRt ? " rt allowed" : ""));
        EXPECT_EQ(pxIsValidANSICIdentifier(c.text, c.allowRt), c.valid);
        // A null pointer has no text to widen, so the wide overload gets its null after the loop.
        if (c.text != nullptr) {
            std::wstring const wide = widened(c.text);
            EXPECT_EQ(pxIsValidANSICIdentifier(wide.c_str(), c.allowRt), c.valid);
        }
    }
    // The cast picks the wide overload; a bare nullptr would fit the narrow one equally well and
    // be ambiguous.
    EXPECT_FALSE(pxIsValidANSICIdentifier(static_cast<wchar_t const*>(nullptr), true));
}

// Every byte as the first and as a later character, against the rule written out.
TEST(CIdentifier, AllBytesAndUnits) {
    // Setting bit 0x20 folds upper case onto lower case: A is 0x41 and becomes 0x61. The
    // neighbours stay outside the range, as [ turns from 0x5B into 0x7B, just past z.
    auto const letter = [](unsigned c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    // Starts at 1 because a zero byte would end the text: tail would then be the valid name a,
    // although the rule for later characters says no.
    for (unsigned c = 1; c < 256; ++c) {
        SCOPED_TRACE(c);
        bool const first = letter(c) || c == '_';
        bool const later = first || (c >= '0' && c <= '9');
        char const head[] = {static_cast<char>(c), 'a', '\0'};
        char const tail[] = {'a', static_cast<char>(c), '\0'};
        EXPECT_EQ(pxIsValidANSICIdentifier(head, true), first);
        EXPECT_EQ(pxIsValidANSICIdentifier(tail, true), later);
        wchar_t const wideTail[] = {L'a', static_cast<wchar_t>(c), L'\0'};
        EXPECT_EQ(pxIsValidANSICIdentifier(wideTail, true), later);
    }
    // UTF-16 units that look like ASCII in their low byte are still refused.
    for (wchar_t unit : {L'\u0141', L'\u0161', L'\u0430', L'\uFF41', L'\u015F'}) {
        // A check that cut the unit to one byte would read U+0141 as 0x41, the letter A, and
        // U+0430 as 0x30, the digit 0, and would accept both after the leading a.
        wchar_t const text[] = {L'a', unit, L'\0'};
        EXPECT_FALSE(pxIsValidANSICIdentifier(text, true)) << static_cast<unsigned>(unit);
    }
}

// ---- valid Korva names

TEST(KorvaName, TrimmedCheckedAndCut) {
    // text is a std::string so that a row can hold a zero character. An empty expected means the
    // name is refused, which is unambiguous because an empty name is itself refused.
    struct Case {
        std::string text;
        std::string expected;
    };
    // One letter and 62 more make 63 characters, the longest name accepted. Trimming comes before
    // the length test, so the row with a blank on each side still passes.
    std::string const name63 = "a" + std::string(62, 'b');
    Case const cases[] = {
        {"  abc  ", "abc"},
        {"\tx_1\n", "x_1"},
        {"a b", ""},
        {"   ", ""},
        {"", ""},
        {"1abc", ""},
        {"end", ""}, // a keyword
        {"End", "End"},
        {" " + name63 + " ", name63},     // 63 characters pass
        {name63 + "c", ""},               // 64 are refused by the host's test
        {"a" + std::string(69, 'x'), ""}, // and so are 70
        {std::string("ab\0cd", 5), ""},   // a zero character is no part of a name
        {"caf\xC3\xA9", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(pxGetValidKvName(c.text), c.expected);
        EXPECT_EQ(pxGetValidKvName(widened(c.text)), widened(c.expected));

        // Starts non-empty to show that a refusal clears the wide output. The narrow form differs:
        // it leaves its buffer as it was.
        std::wstring valid = L"previous";
        EXPECT_EQ(pxIsValidKvName(widened(c.text), valid), !c.expected.empty());
        EXPECT_EQ(valid, widened(c.expected));

        char buffer[kPxuMaxKvNameLength + 1];
        // Filling the whole buffer and ending it with a zero gives a marker of full length, so
        // even a partial write by a refused name would show in the comparison with before.
        std::memset(buffer, '#', sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        std::string const before = buffer;
        // The narrow form reads the text up to its first zero character.
        std::string const narrow = pxGetValidKvName(std::string(c.text.c_str()));
        // The row with the embedded zero is refused as a five-character std::string, but c_str()
        // ends it after two characters, so the narrow forms see the valid name ab.
        EXPECT_EQ(narrow, c.text.find('\0') == std::string::npos ? c.expected : "ab");
        EXPECT_EQ(pxIsValidKvName(c.text.c_str(), buffer), !narrow.empty());
        EXPECT_EQ(std::string(buffer), narrow.empty() ? before : narrow);
    }
    EXPECT_EQ(pxGetValidKvName(std::wstring(L"a\u00E9")), L"");
    EXPECT_EQ(pxGetValidKvName(std::wstring(L"\u3000ab\u3000")), L"ab"); // wide white space
    char buffer[kPxuMaxKvNameLength + 1] = "kept";
    EXPECT_FALSE(pxIsValidKvName(nullptr, buffer));
    EXPECT_STREQ(buffer, "kept");
    // A null buffer is allowed and turns the call into a plain yes or no question.
    EXPECT_TRUE(pxIsValidKvName(" ok ", nullptr));
}

// The library's answer is the host's on every trimmed name.
TEST(KorvaName, AgreesWithTheHostOnRandomTexts) {
    // The fixed seed repeats the same texts on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    // Ten of the fourteen characters may stand in a name, the two blanks exercise trimming, and -
    // and . force refusals. The trimming below knows space and tab alone, so other white space
    // added here must be added there too.
    std::string const alphabet = "abcXYZ_019 \t-.";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // Lengths from 0 to 70 take in the empty text and both sides of the 63-character limit.
    std::uniform_int_distribution<int> length(0, 70);
    for (int round = 0; round < 2000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        for (char& ch : text) {
            ch = alphabet[pick(random)];
        }
        SCOPED_TRACE("\"" + text + "\"");
        std::size_t const first = text.find_first_not_of(" \t");
        // A text of blanks alone has no first character to keep, and substr would throw on npos.
        // Otherwise the length counts both ends: with a space, a tab, ab and a space, first is 2
        // and last is 3, giving 3 - 2 + 1 = 2 characters.
        std::string const trimmed =
            first == std::string::npos
                ? std::string()
                : text.substr(first, text.find_last_not_of(" \t") - first + 1);
        std::string const expected = vxIsValidKvName(trimmed.c_str()) ? trimmed : "";
        EXPECT_EQ(pxGetValidKvName(text), expected);
        EXPECT_EQ(pxGetValidKvName(widened(text)), widened(expected));
    }
}

// ---- name lists

TEST(KorvaListField, FieldsOfALists) {
    // waive drops the check of the characters but not those for a blank field or for length: a b
    // is copied with it, while a blank field or one of 64 characters is still invalid. A trailing
    // comma opens one more, empty field, so in "a," index 1 is invalid and index 2 is not found.
    struct Case {
        char const* list;
        unsigned index;
        bool waive;
        GetKorvaListFieldStatus status;
        char const* copied; // null: the buffer is not written
    };
    std::string const field63 = "a" + std::string(62, 'b');
    std::string const field64 = field63 + "c";
    // The blanks around the 63-character field show that its length is measured after trimming.
    std::string const list63 = "x, " + field63 + " ,y";
    std::string const list64 = "x," + field64;
    Case const cases[] = {
        {"a, b ,c", 0, false, pxuListFieldCopied, "a"},
        {"a, b ,c", 1, false, pxuListFieldCopied, "b"},
        {"a, b ,c", 2, false, pxuListFieldCopied, "c"},
        {"a, b ,c", 3, false, pxuListFieldNotFound, nullptr},
        {"a,,c", 1, false, pxuListFieldInvalid, nullptr},
        {"a,  ,c", 1, true, pxuListFieldInvalid, nullptr},
        {"a,", 1, false, pxuListFieldInvalid, nullptr},
        {"a,", 2, false, pxuListFieldNotFound, nullptr},
        {"", 0, false, pxuListFieldInvalid, nullptr},
        {"", 1, false, pxuListFieldNotFound, nullptr},
        {nullptr, 0, true, pxuListFieldInvalid, nullptr},
        {"1x", 0, false, pxuListFieldInvalid, "1x"}, // copied, then refused
        {"1x", 0, true, pxuListFieldCopied, "1x"},
        {"a b", 0, false, pxuListFieldInvalid, "a b"},
        {"a b", 0, true, pxuListFieldCopied, "a b"},
        {" \t name \n", 0, false, pxuListFieldCopied, "name"},
        {list63.c_str(), 1, false, pxuListFieldCopied, field63.c_str()},
        {list64.c_str(), 1, false, pxuListFieldInvalid, nullptr},
        {list64.c_str(), 1, true, pxuListFieldInvalid, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(show(c.list) + " field " + std::to_string(c.index) +
                     (c.waive ? " waived" : ""));
        char buffer[kPxuMaxKvNameLength + 1] = "untouched";
        EXPECT_EQ(pxuGetKorvaListField(c.list, c.index, buffer, c.waive), c.status);
        EXPECT_STREQ(buffer, c.copied != nullptr ? c.copied : "untouched");
        // Without a buffer the status must stay the same, so a caller can test a field without
        // copying it.
        EXPECT_EQ(pxuGetKorvaListField(c.list, c.index, nullptr, c.waive), c.status);
    }
}

// One bad field makes the whole answer false; there is no partial count. A list that is null or
// blank throughout counts 0 and succeeds, although pxuGetKorvaListField calls field 0 of an empty
// list invalid.
TEST(KorvaNameCount, CountsTheNamesOfAList) {
    struct Case {
        char const* list;
        bool waive;
        std::optional<int> count; // nullopt: the answer is false
    };
    std::string const long64 = "a" + std::string(63, 'b');
    // 64 characters remain after trimming, one too many, and waiving the name check does not lift
    // that limit.
    std::string const spaced64 = "  " + long64 + "  ";
    Case const cases[] = {
        {"a, b ,c", false, 3},
        {"a,", false, std::nullopt},
        {"a,", true, std::nullopt},
        {"a,,b", false, std::nullopt},
        {",", true, std::nullopt},
        {"", false, 0},
        {"   ", false, 0},
        {nullptr, false, 0},
        {"abc", false, 1},
        {"  abc\t", false, 1},
        {"1x", false, std::nullopt},
        {"1x", true, 1},
        {"1x, 2y", true, 2},
        {"a, 1x", false, std::nullopt},
        {"a b", true, 1},
        {spaced64.c_str(), true, std::nullopt},
        {"x0,x1,x2,x3,x4,x5,x6,x7,x8,x9", false, 10},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(show(c.list) + (c.waive ? " waived" : ""));
        // No list can have -99 names, so finding it after a false answer proves that the count was
        // not written.
        int count = -99;
        EXPECT_EQ(pxuGetNumKorvaNamesInList(c.list, &count, c.waive), c.count.has_value());
        EXPECT_EQ(count, c.count.value_or(-99));
        EXPECT_EQ(pxuGetNumKorvaNamesInList(c.list, nullptr, c.waive), c.count.has_value());
    }
}

// A list of n valid names always counts n, and each field reads back.
TEST(KorvaNameCount, RandomListsRoundTrip) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> count(1, 12);
    std::uniform_int_distribution<int> length(1, 63);
    std::uniform_int_distribution<int> blanks(0, 3);
    // The tail may hold digits because the first letter is fixed to n below; a name can therefore
    // not begin with a digit.
    std::string const tail = "abcXYZ_0189";
    std::uniform_int_distribution<std::size_t> pick(0, tail.size() - 1);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> names(static_cast<std::size_t>(count(random)));
        std::string list;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string& name = names[i];
            name = "n";
            name.resize(static_cast<std::size_t>(length(random)), 'x');
            for (std::size_t k = 1; k < name.size(); ++k) {
                name[k] = tail[pick(random)];
            }
            // Up to three spaces before and three tabs after each name make both sides need
            // trimming, and the counts of zero cover names that touch the comma.
            list += (i == 0 ? "" : ",") +
                    std::string(static_cast<std::size_t>(blanks(random)), ' ') + name +
                    std::string(static_cast<std::size_t>(blanks(random)), '\t');
        }
        SCOPED_TRACE(list);
        int found = 0;
        ASSERT_TRUE(pxuGetNumKorvaNamesInList(list.c_str(), &found, false));
        EXPECT_EQ(found, static_cast<int>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            char buffer[kPxuMaxKvNameLength + 1];
            EXPECT_EQ(pxuGetKorvaListField(list.c_str(), static_cast<unsigned>(i), buffer, false),
                      pxuListFieldCopied);
            EXPECT_EQ(buffer, names[i]);
        }
    }
}

// ---- text in an array of texts

TEST(FindString, FirstEqualElement) {
    char const* const abb[] = {"a", "b", "b"};
    // The null element stands before the empty one, so a search for the empty text that returns 1
    // shows that null and empty count as equal. emptyFirst checks the same in the other direction.
    char const* const withNull[] = {"x", nullptr, ""};
    char const* const emptyFirst[] = {"", nullptr};
    struct Case {
        char const* what;
        int count;
        char const* const* strings;
        char const* text;
        int index;
    };
    Case const cases[] = {
        {"b in a b b", 3, abb, "b", 1},
        {"a", 3, abb, "a", 0},
        {"absent", 3, abb, "c", -1},
        {"prefix is not equal", 3, abb, "", -1},
        {"count limits the search", 1, abb, "b", -1},
        {"count 0", 0, abb, "a", -1},
        {"negative count", -3, abb, "a", -1},
        {"null text finds a null element", 3, withNull, nullptr, 1},
        {"empty text finds a null element", 3, withNull, "", 1},
        {"null text finds an empty element", 2, emptyFirst, nullptr, 0},
        {"null array", 3, nullptr, "a", -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pxuFindStringInArrayOfStrings(c.count, c.strings, c.text), c.index);
    }
    char b[] = "b";
    // An array of writable texts must be accepted without a cast.
    char* mutableTexts[] = {b};
    EXPECT_EQ(pxuFindStringInArrayOfStrings(1, mutableTexts, "b"), 0);
}

// ---- argument counts

TEST(CheckNumArgs, MessagesAndTheirOrder) {
    // A maximum of -1 means no limit; any other value is compared as it is, so 0 outputs against a
    // maximum of -2 are too many. With 3 inputs, a minimum of 5 and a maximum of 2 both tests
    // fail, and the maximum is the one reported. A null text beside an id leaves the message
    // uncompared.
    struct Case {
        int outputs, maxOutputs, inputs, minInputs, maxInputs;
        char const* id; // null: acceptable
        char const* text;
    };
    char const* const tooManyOut = "px_utility:general:TooManyOutputArgs";
    char const* const tooFewIn = "px_utility:general:TooFewInputArgs";
    char const* const tooManyIn = "px_utility:general:TooManyInputArgs";
    Case const cases[] = {
        {2, 1, 0, 0, -1, tooManyOut, "Too many output arguments."},
        {0, -1, 0, 1, 2, tooFewIn, "Not enough input arguments."},
        {0, -1, 3, 1, 2, tooManyIn, "Too many input arguments."},
        {1, 1, 2, 1, -1, nullptr, nullptr},
        {5, 1, 9, 1, 2, tooManyOut, nullptr}, // outputs are checked first
        {5, 1, 0, 1, 2, tooManyOut, nullptr},
        {100, -1, 1, 1, 1, nullptr, nullptr}, // -1: no limit on outputs
        {0, 0, 1000, 0, -1, nullptr, nullptr},
        {0, 0, 2, 2, 2, nullptr, nullptr},
        {0, 0, 1, 2, 2, tooFewIn, nullptr},
        {0, 0, 3, 2, 2, tooManyIn, nullptr},
        {0, 0, 3, 5, 2, tooManyIn, nullptr},    // too many wins over too few
        {0, -2, 0, 0, -1, tooManyOut, nullptr}, // only -1 means no limit
        {0, 0, 0, 0, -2, tooManyIn, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.outputs) + "/" + std::to_string(c.maxOutputs) + " out, " +
                     std::to_string(c.inputs) + " in " + std::to_string(c.minInputs) + ".." +
                     std::to_string(c.maxInputs));
        // Taken before the call, so the later check sees the difference made by this call and not
        // diagnostics that were already alive.
        std::size_t const live = pxsv::liveDiagnostics();
        pxsvDiagnosticImpl* d =
            pxCheckNumArgs(c.outputs, c.maxOutputs, c.inputs, c.minInputs, c.maxInputs);
        if (c.id == nullptr) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(pxsvGetNumItemsInDiagnostic(d), 1);
        EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), c.id);
        if (c.text != nullptr) {
            EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0), c.text);
        }
        EXPECT_TRUE(pxsvGetDiagnosticItemNumbers(d, 0).empty());
        EXPECT_EQ(pxsv::liveDiagnostics(), live + 1); // a new diagnostic each time
        pxsvDiscardDiagnostic(d);
    }
}

// Exhausted memory is still a failure, never an acceptable result.
TEST(CheckNumArgs, ExhaustedMemoryReportsOutOfMemory) {
    std::size_t const runs = pxu::testing::forEachAllocationFailure([] {
        pxsvDiagnosticImpl* d =
            pxu::testing::withCxxFailures([] { return pxCheckNumArgs(3, 1, 0, 0, -1); });
        ASSERT_NE(d, nullptr);
        // Three outputs against a limit of one is an error whether or not an allocation fails; the
        // branch decides only which diagnostic must report it.
        if (ut::fault::fired()) {
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
        } else {
            EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "px_utility:general:TooManyOutputArgs");
        }
        pxsvDiscardDiagnostic(d);
    });
    // With no runs the checks inside the lambda would never execute and the test would pass
    // without proving anything.
    EXPECT_GT(runs, 0u);
}

} // namespace
