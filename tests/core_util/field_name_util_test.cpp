// Structure field name mangling: the four steps, the numbering of duplicates, properties on
// random lists against a plain model of the rules, and allocation failures.
#include "px_utility/core_util/field_name_util.hpp"

#include "support/fault_injection.hpp"
#include "vectors/field_names.hpp"

#include "pxsv/conversion.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using pxu::KVStructFieldNameUtil;
using pxu::vectors::isValidStructFieldName;

// The list is taken by value because the call under test rewrites it in place. Callers keep their
// input and can give the same list to modelMangled.
std::vector<std::string> mangled(std::vector<std::string> names, std::string const& prefix) {
    KVStructFieldNameUtil::getUniqueMangledNames(names, prefix);
    return names;
}

// A list of one has no duplicates, so the result shows the mangling steps alone, without
// numbering.
std::string mangledOne(std::string const& name, std::string const& prefix = "sig") {
    return mangled({name}, prefix).front();
}

// The rules written out plainly (every name through the host conversion, ordered maps, a linear
// search), to check the optimised implementation against.
std::vector<std::string> modelMangled(std::vector<std::string> names, std::string const& prefix) {
    // Plain ASCII ranges, independent of the locale. Bytes of a multi-byte character are therefore
    // not letters.
    auto const letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (std::string& name : names) {
        std::wstring wide = pxsv::ConvertStdStringWithUnEscaping(name, true, 4).str();
        for (wchar_t& u : wide) {
            // Replacement is per wide unit, before the text goes back to bytes. U+2211 thus leaves
            // one '_' rather than one for each of its bytes. The cast makes the comparison
            // unsigned whatever the sign of wchar_t.
            if (static_cast<std::uint32_t>(u) > 0xFF) {
                u = L'_';
            }
        }
        name = ConvertUStringToStdString(wide, true);
        // The prefix test has to come before the last replacement, and it counts '_' as no letter:
        // "_x" becomes "sig__x". The prefix is added raw and goes through the steps below with the
        // name, so "my-sig" ends up as "my_sig".
        if (name.empty() || !letter(name[0])) {
            name = prefix + "_" + name;
        }
        // The cut comes after the prefix, so the limit of 63 covers both together.
        if (name.size() >= 64) {
            name.resize(63);
        }
        // Works on bytes and keeps the length. U+00E9 is two bytes by now and leaves two '_'. A
        // character split by the cut above still turns into '_' for the bytes that remain.
        for (char& c : name) {
            if (!letter(c) && !(c >= '0' && c <= '9')) {
                c = '_';
            }
        }
    }
    // counts holds how many entries have had a given text. It also grows for cut names and is
    // never lowered. next holds the last number tried for each base name.
    std::map<std::string, std::uint64_t> counts;
    std::map<std::string, std::uint64_t> next;
    // The whole list is counted before any number is given out, so that a listed "a_1" is known
    // when "a" is numbered.
    for (std::string const& name : names) {
        ++counts[name];
    }
    std::size_t const n = names.size();
    std::vector<bool> shortened(n, false);
    std::vector<bool> keep(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        // Only duplicates of 60 or more characters are cut. The count of the original text is not
        // lowered, so its later occurrences still qualify and are cut as well.
        if (counts[names[i]] <= 1 || names[i].size() < 60) {
            continue;
        }
        // 59 characters leave room for '_' and three digits within 63.
        names[i].resize(59);
        shortened[i] = true;
        // A count of exactly 2 means one other entry already had the cut text. If that entry was
        // 59 characters long from the start, it was unique and keeps its name. If it was cut
        // itself, it is numbered like the rest. For {y59, y60, y60} the second entry raises the
        // count to 2 and marks the first; the third raises it to 3 and searches nothing.
        if (++counts[names[i]] == 2) {
            for (std::size_t j = 0; j < n; ++j) {
                if (j != i && names[j] == names[i]) {
                    if (!shortened[j]) {
                        keep[j] = true;
                    }
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The counts are not changed in this loop, so the decision for an entry does not depend on
        // those renamed before it.
        if (keep[i] || counts[names[i]] == 1) {
            continue;
        }
        std::string candidate;
        // Numbers that would repeat a listed name are skipped: for {"a", "a", "a_1"}, "a" moves on
        // to 2 and 3. Results need not be added to counts, because the number follows the last '_'
        // and different base names therefore give different results. Nothing is cut here, so the
        // model holds only for lists whose numbers stay within three digits.
        do {
            candidate = names[i] + "_" + std::to_string(++next[names[i]]);
        } while (counts.count(candidate) != 0);
        names[i] = candidate;
    }
    return names;
}

void expectValidAndDistinct(std::vector<std::string> const& names, bool prefixStartsWithLetter) {
    std::set<std::string> seen;
    for (std::string const& name : names) {
        SCOPED_TRACE("name <" + name + ">");
        EXPECT_LE(name.size(), 63u);
        // The full rule requires a letter in front, which a prefix such as "9" cannot give. Length
        // and distinctness are checked for any prefix.
        if (prefixStartsWithLetter) {
            EXPECT_TRUE(isValidStructFieldName(name));
        }
        EXPECT_TRUE(seen.insert(name).second) << "repeated";
    }
}

TEST(MangleFieldName, OneName) {
    struct Case {
        std::string name;
        std::string prefix;
        std::string expected;
    };
    // With "sig_" this makes 65 characters, and the cut to 63 leaves 59 of the digits.
    std::string const digits61(61, '7');
    // The prefix rows show that its own characters are replaced too: a prefix of U+00E9 gives two
    // '_' for its bytes and a third from the joining '_', hence "___1".
    Case const cases[] = {
        {"speed", "sig", "speed"},
        {"2nd", "sig", "sig_2nd"},
        {"_x", "sig", "sig__x"},
        {"", "sig", "sig_"},
        {"a b-c", "sig", "a_b_c"},
        {"x.y(1)", "sig", "x_y_1_"},
        {"\xC3\xA9", "sig", "sig___"},      // U+00E9 survives, then leaves its two bytes
        {"\xE2\x88\x91x", "sig", "sig__x"}, // U+2211 becomes one '_' before the prefix test
        {"x\xE2\x88\x91", "sig", "x_"},
        {"\xF0\x9F\x98\x80", "sig", "sig___"}, // a surrogate pair: two units above U+00FF
        {"\\u00e9", "sig", "sig___"},          // unescaped to U+00E9
        {"\\u0041bc", "sig", "Abc"},           // unescaped to a letter
        {"\\u2211", "sig", "sig__"},
        {"a\\x", "sig", "a_x"},    // not an escape: the backslash stays, then '_'
        {"\xFF", "sig", "sig___"}, // a stray byte reads as U+00FF
        {std::string("a\0b", 3), "sig", "a_b"},
        {"1", "my-sig", "my_sig_1"},
        {"1", "", "_1"},
        {"1", "\xC3\xA9", "___1"},
        {std::string(70, 'q'), "sig", std::string(63, 'q')},
        {std::string(64, 'q'), "sig", std::string(63, 'q')},
        {std::string(63, 'q'), "sig", std::string(63, 'q')},
        {digits61, "sig", "sig_" + std::string(59, '7')},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("name <" + c.name + "> prefix <" + c.prefix + ">");
        EXPECT_EQ(mangledOne(c.name, c.prefix), c.expected);
    }
}

TEST(GetUniqueMangledNames, Lists) {
    struct Case {
        char const* what;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // 59 is the length a long duplicate is cut to, so y60 turns into y59 once it repeats. The rows
    // use this to make cut names meet names that were listed at that length.
    std::string const y59(59, 'y');
    std::string const y60(60, 'y');
    std::string const q63(63, 'q');
    std::string const q59(59, 'q');
    // In the row with "a_1" twice, "a" has to skip 1 and takes 2 and 3, while the repeated "a_1"
    // is a base of its own and becomes "a_1_1" and "a_1_2".
    Case const cases[] = {
        {"empty", {}, {}},
        {"pair", {"a", "a"}, {"a_1", "a_2"}},
        {"skips a listed number", {"a", "a", "a_1"}, {"a_2", "a_3", "a_1"}},
        {"unique", {"a", "b"}, {"a", "b"}},
        {"equal after mangling", {"a b", "a-b", "a_b"}, {"a_b_1", "a_b_2", "a_b_3"}},
        {"numbering goes on across occurrences",
         {"a", "b", "a", "b", "a"},
         {"a_1", "b_1", "a_2", "b_2", "a_3"}},
        {"numbered names that repeat", {"a", "a", "a_1", "a_1"}, {"a_2", "a_3", "a_1_1", "a_1_2"}},
        {"two long equal names", {q63, q63}, {q59 + "_1", q59 + "_2"}},
        {"a unique 59-character name keeps its name",
         {y59, y60, y60},
         {y59, y59 + "_1", y59 + "_2"}},
        {"kept even after the long ones", {y60, y60, y59}, {y59 + "_1", y59 + "_2", y59}},
        {"59 and 60 characters, twice each",
         {y59, y59, y60, y60},
         {y59 + "_1", y59 + "_2", y59 + "_3", y59 + "_4"}},
        {"cut names equal to each other only",
         {y60, y60, y60 + "z", y60 + "z"},
         {y59 + "_1", y59 + "_2", y59 + "_3", y59 + "_4"}},
        {"a long unique name is not cut", {y60, "a"}, {y60, "a"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mangled(c.names, "sig"), c.expected);
        // The model has to pass the same hand-written table, which anchors it before the random
        // lists rely on it.
        EXPECT_EQ(modelMangled(c.names, "sig"), c.expected);
    }
}

// With a thousand or more duplicates of a long name the number no longer fits behind it: the
// name is cut further so that it stays within 63 characters, and stays distinct.
TEST(GetUniqueMangledNames, NumbersThatDoNotFitCutTheName) {
    std::string const y59(59, 'y');
    // 1001 equal names take the numbers 1 to 1001, so two of them need four digits: 59 + 1 + 4 is
    // 64, one too many, and the base drops to 58 characters. The result at index k carries the
    // number k + 1.
    std::vector<std::string> const names(1001, y59);
    std::vector<std::string> const result = mangled(names, "sig");
    EXPECT_EQ(result[0], y59 + "_1");
    EXPECT_EQ(result[998], y59 + "_999");
    EXPECT_EQ(result[999], std::string(58, 'y') + "_1000");
    EXPECT_EQ(result[1000], std::string(58, 'y') + "_1001");
    expectValidAndDistinct(result, true);
}

// A name cut to make room for its number can equal a shorter name's numbered name; whichever
// comes first keeps it and the other one moves on to a free number.
TEST(GetUniqueMangledNames, CutNumberedNamesNeverCollide) {
    // 58 characters and "_1000" make exactly 63, so this name needs no cut. The 59-character name
    // must lose one character for the same number and arrives at the same text.
    std::string const y58(58, 'y');
    std::string const y59(59, 'y');
    for (bool shortFirst : {true, false}) {
        SCOPED_TRACE(shortFirst ? "58-character names first" : "59-character names first");
        std::vector<std::string> names;
        for (int pass = 0; pass < 2; ++pass) {
            // Gives y58 in the first pass when shortFirst is true and in the second when it is
            // false. 1002 copies of each make both bases reach four digits.
            std::string const& name = (pass == 0) == shortFirst ? y58 : y59;
            names.insert(names.end(), 1002, name);
        }
        std::vector<std::string> const result = mangled(names, "sig");
        expectValidAndDistinct(result, true);
        std::set<std::string> const all(result.begin(), result.end());
        // A set counts 0 or 1, so this proves that the contested names were handed out at all.
        // That neither was given twice is checked above.
        EXPECT_EQ(all.count(y58 + "_1000"), 1u);
        EXPECT_EQ(all.count(y58 + "_1001"), 1u);
    }
}

TEST(GetUniqueMangledNames, RandomListsMatchThePlainRules) {
    // All four start with a letter, which the strict check below depends on. "my-sig" also has a
    // character that must be replaced.
    std::string const prefixes[] = {"sig", "my-sig", "x", "P2_"};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        pxu::vectors::FieldNameListShape shape;
        // 300 to 600 names. A number skips only listed names and so cannot exceed the list's
        // length, which keeps it within the three digits the model can handle.
        shape.count = 300 + 50 * (seed % 7);
        shape.duplicatePercent = static_cast<unsigned>(5 + 10 * (seed % 5));
        // The settings follow the seed with different moduli, so their combinations vary. Seeds
        // divisible by 4 give the lists rich in long names, and those use prefixes[0].
        shape.longPercent = static_cast<unsigned>(seed % 4 == 0 ? 40 : 5);
        shape.oddPercent = 20;
        shape.nonAsciiPercent = 10;
        shape.suffixPercent = static_cast<unsigned>(seed % 3 == 0 ? 20 : 2);
        shape.seed = seed;
        std::vector<std::string> const names = pxu::vectors::makeFieldNameList(shape);
        std::string const& prefix = prefixes[seed % 4];
        SCOPED_TRACE("seed " + std::to_string(seed) + " prefix " + prefix);
        std::vector<std::string> const result = mangled(names, prefix);
        // Fatal, so the first list that differs ends the test, with its seed and prefix in the
        // trace.
        ASSERT_EQ(result, modelMangled(names, prefix));
        expectValidAndDistinct(result, true);
        // Valid unique names come back unchanged, so a second pass changes nothing.
        EXPECT_EQ(mangled(result, prefix), result);
    }
}

TEST(GetUniqueMangledNames, LargeListProperties) {
    pxu::vectors::FieldNameListShape shape;
    // Only properties are checked at this size. Numbers could pass 999 here, where the model would
    // exceed 63 characters.
    shape.count = 200000;
    shape.seed = 7;
    std::vector<std::string> const names = pxu::vectors::makeFieldNameList(shape);
    std::vector<std::string> const result = mangled(names, "sig");
    // Distinctness alone would not notice names that were lost.
    ASSERT_EQ(result.size(), names.size());
    expectValidAndDistinct(result, true);
}

// Without a prefix that starts with a letter, names that need the prefix start with '_' or a
// digit; the rest still holds: distinct, at most 63 characters, letters, digits and '_'.
TEST(GetUniqueMangledNames, PrefixWithoutLetter) {
    pxu::vectors::FieldNameListShape shape;
    shape.count = 2000;
    shape.oddPercent = 50;
    shape.seed = 3;
    for (std::string const prefix : {"", "9", "-"}) {
        SCOPED_TRACE("prefix <" + prefix + ">");
        std::vector<std::string> const result =
            mangled(pxu::vectors::makeFieldNameList(shape), prefix);
        expectValidAndDistinct(result, false);
        for (std::string const& name : result) {
            // A letter in front satisfies the rule for the first character, so the check applies
            // to the characters behind it. Taking 62 of them keeps the total at 63.
            EXPECT_TRUE(isValidStructFieldName("a" + name.substr(0, 62))) << name;
        }
    }
}

TEST(GetUniqueMangledNames, StableForValidUniqueNames) {
    std::vector<std::string> names;
    // The fixed seed makes the list the same on each run.
    pxu::vectors::NameRandom random(11);
    std::set<std::string> seen;
    while (names.size() < 5000) {
        std::string name(1, static_cast<char>('a' + random.below(26)));
        // Lengths run from 1 to 63. Names of 60 and more matter here: being unique, they must come
        // back uncut.
        std::size_t const length = 1 + random.below(63);
        while (name.size() < length) {
            static constexpr char kChars[] = "abcXYZ019_";
            // The subtraction leaves out the terminating null of the literal.
            name += kChars[random.below(sizeof kChars - 1)];
        }
        // Repeated names are dropped, since a duplicate would be numbered and the list would not
        // come back unchanged.
        if (seen.insert(name).second) {
            names.push_back(name);
        }
    }
    EXPECT_EQ(mangled(names, "sig"), names);
}

TEST(GetUniqueMangledNames, AllocationFailuresInTheHostConversionPropagate) {
    // The list mixes non-ASCII bytes, an escape and a pair of duplicates, so both the host
    // conversion and the numbering run under failure.
    std::vector<std::string> const names = {"\xC3\xA9t\xC3\xA9", "a\\u2211", "b", "b",
                                            "\xF0\x9F\x98\x80"};
    // Taken before any failure is armed, as the reference for the rounds that complete.
    std::vector<std::string> const expected = mangled(names, "sig");
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        // A new copy per round, because the call rewrites the list in place. What a failed call
        // leaves in it is not examined.
        std::vector<std::string> list = names;
        try {
            pxu::testing::withCxxFailures(
                [&] { KVStructFieldNameUtil::getUniqueMangledNames(list, "sig"); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(list, expected);
        } catch (std::bad_alloc const&) {
            // An exception is accepted only when the injected failure caused it.
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(fired, 0u);
}

TEST(KVStructFieldNameUtil, CopyAssignmentDoesNothing) {
    KVStructFieldNameUtil a;
    KVStructFieldNameUtil const b;
    // The addresses are compared, which shows that the assignment returns its left operand itself
    // and not a copy.
    EXPECT_EQ(&(a = b), &a);
}

} // namespace
