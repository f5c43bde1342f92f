// pxsv message identifiers: catalogue rows, rendering with arguments, argument texts.
#include "pxsv/message_id.hpp"
#include "pxsv/message_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CatalogueRow {
    std::string text;     // component:group:key
    std::string entry;    // the English text
    std::string rendered; // rendered with the arguments "<0>", "<1>", ...
    std::string expected; // entry with every {i < arity} replaced by "<i>"
    std::size_t arity;
    char const* lookedUp;
    int placeholderBeyondArity; // index of a {n} with n >= arity, or -1
};

std::string argumentText(std::size_t i) {
    return "<" + std::to_string(i) + ">";
}

template <class Id, std::size_t... I> Id makeWithArguments(std::index_sequence<I...>) {
    return Id(argumentText(I)...);
}

// Independent of the implementation: replaces "{i}" for each i below arity.
std::string expectedRendering(std::string text, std::size_t arity, int& beyond) {
    beyond = -1;
    for (std::size_t pos = text.find('{'); pos != std::string::npos;
         pos = text.find('{', pos + 1)) {
        std::size_t end = text.find('}', pos);
        if (end == std::string::npos || end == pos + 1) {
            continue;
        }
        std::string const digits = text.substr(pos + 1, end - pos - 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::size_t const n = std::stoul(digits);
        if (n >= arity) {
            beyond = static_cast<int>(n);
            continue;
        }
        text.replace(pos, end - pos + 1, argumentText(n));
    }
    return text;
}

std::vector<CatalogueRow> catalogueRows() {
    std::vector<CatalogueRow> rows;
#define PXSV_MESSAGE(component, group, key, arity, entryText)                                      \
    {                                                                                              \
        auto const id =                                                                            \
            makeWithArguments<component::group::key>(std::make_index_sequence<arity>());           \
        CatalogueRow row{                                                                          \
            id.text(), entryText, id.renderedMessage(),                                            \
            {},        arity,     resource_core::catalogueText(#component, #group, #key),          \
            -1};                                                                                   \
        row.expected = expectedRendering(row.entry, arity, row.placeholderBeyondArity);            \
        EXPECT_EQ(row.text, #component ":" #group ":" #key);                                       \
        rows.push_back(std::move(row));                                                            \
    }
#include "pxsv/messages.def"
#undef PXSV_MESSAGE
    return rows;
}

TEST(PxsvMessageId, EveryCatalogueRowIsFoundAndRendersItsArguments) {
    std::vector<CatalogueRow> const rows = catalogueRows();
    ASSERT_GE(rows.size(), 2u);
    for (CatalogueRow const& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_NE(row.lookedUp, nullptr);
        EXPECT_EQ(std::string(row.lookedUp), row.entry);
        EXPECT_EQ(row.rendered, row.expected);
        EXPECT_EQ(row.placeholderBeyondArity, -1) << "text uses an argument the row does not take";
    }
}

TEST(PxsvMessageId, HostRowsAndUnknownIdentifiers) {
    korva::services::OutOfMemory const oom;
    EXPECT_EQ(oom.component(), "korva");
    EXPECT_EQ(oom.group(), "services");
    EXPECT_EQ(oom.key(), "OutOfMemory");
    EXPECT_EQ(oom.text(), "korva:services:OutOfMemory");
    EXPECT_EQ(oom.renderedMessage(), "Out of memory. Type \"help memory\" for your options.");
    EXPECT_EQ(pxsvGetMessageFromMessageIDAsUString(oom, true).str(),
              L"Out of memory. Type \"help memory\" for your options.");

    EXPECT_EQ(resource_core::catalogueText("korva", "services", "NoSuchKey"), nullptr);
    EXPECT_EQ(resource_core::catalogueText("korva", "nosuchgroup", "OutOfMemory"), nullptr);
    EXPECT_EQ(resource_core::catalogueText("", "", ""), nullptr);

    resource_core::BaseMsgID const unknown("comp", "grp", "Key", {"a", "b c"});
    EXPECT_EQ(unknown.text(), "comp:grp:Key");
    EXPECT_EQ(unknown.renderedMessage(), "comp:grp:Key a b c");
    EXPECT_EQ(resource_core::BaseMsgID("c", "g", "k").renderedMessage(), "c:g:k");
}

TEST(PxsvMessageId, SubstitutionTable) {
    std::vector<std::string> const args = {"zero", "one", "{0}"};
    struct Case {
        char const* pattern;
        char const* expected;
    } const cases[] = {
        {"no placeholders", "no placeholders"},
        {"{0} and {1}", "zero and one"},
        {"{1}{0}{1}", "onezeroone"},
        {"{2}", "{0}"},                 // arguments are not rescanned
        {"{3} missing", "{3} missing"}, // no such argument: kept
        {"{}", "{}"},
        {"{x}", "{x}"},
        {"{0", "{0"},
        {"{{0}}", "{zero}"},
        {"{-1}", "{-1}"},
        {"{00}", "zero"},
        {"{99999999999999999999}", "{99999999999999999999}"}, // too long to be an index
        {"tail {", "tail {"},
        {"", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(resource_core::substituteArguments(c.pattern, args), c.expected);
    }
}

TEST(PxsvMessageId, ArgumentTexts) {
    wchar_t const wide[] = {L'h', 0xE9, 0};
    wchar_t const lone[] = {0xD800, 0};
    EXPECT_EQ(resource_core::msgArg(std::string("narrow")), "narrow");
    EXPECT_EQ(resource_core::msgArg("narrow"), "narrow");
    EXPECT_EQ(resource_core::msgArg(static_cast<char const*>(nullptr)), "");
    EXPECT_EQ(resource_core::msgArg(wide), "h\xC3\xA9");
    EXPECT_EQ(resource_core::msgArg(std::wstring(wide)), "h\xC3\xA9");
    EXPECT_EQ(resource_core::msgArg(lone), "\xEF\xBF\xBD");
    EXPECT_EQ(resource_core::msgArg(static_cast<wchar_t const*>(nullptr)), "");
    EXPECT_EQ(resource_core::msgArg(-5), "-5");
    EXPECT_EQ(resource_core::msgArg(7u), "7");
    EXPECT_EQ(resource_core::msgArg(std::numeric_limits<long long>::min()), "-9223372036854775808");
    EXPECT_EQ(resource_core::msgArg(std::numeric_limits<unsigned long long>::max()),
              "18446744073709551615");
    EXPECT_EQ(resource_core::msgArg(std::size_t{12}), "12");
    EXPECT_EQ(resource_core::msgArg(short{-3}), "-3");
    struct Case {
        double value;
        char const* text;
    } const doubles[] = {
        {0.1, "0.1"},
        {2.5, "2.5"},
        {100.0, "100"},
        {1e20, "1e+20"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (Case const& c : doubles) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(resource_core::msgArg(c.value), c.text);
    }
    EXPECT_EQ(resource_core::msgArg(std::nan("")), "nan");
}

} // namespace
