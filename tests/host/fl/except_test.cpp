// fl exceptions: clone and rethrow keep the dynamic type, the user exception's conversions,
// and the host's bad_alloc.
#include "fl/except.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

namespace {

// A user exception as the library defines its own: identifier and message.
class TestUserException : public fl::except::IUserException {
public:
    TestUserException(std::string id, std::string message)
        : id_(std::move(id)), message_(std::move(message)) {}
    boost::exception_detail::clone_base const* clone() const override {
        return new TestUserException(*this);
    }
    void rethrow() const override { throw *this; }
    char const* what() const noexcept override { return message_.c_str(); }
    std::string GetID() const override { return id_; }
    std::wstring GetUnicodeMessageTxt() const override { return convert_str(message_); }

private:
    std::string id_;
    std::string message_;
};

TEST(FlExcept, CloneAndRethrowKeepTheDynamicType) {
    TestUserException const original("test:group:Key", "caf\xC3\xA9 \xF0\x9F\x98\x80");
    fl::except::IException const& base = original;
    std::unique_ptr<boost::exception_detail::clone_base const> copy(base.clone());
    auto const* typed = dynamic_cast<TestUserException const*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetID(), "test:group:Key");
    EXPECT_STREQ(typed->what(), original.what());

    try {
        base.rethrow();
        FAIL() << "rethrow returned";
    } catch (TestUserException const& e) {
        EXPECT_EQ(e.GetID(), "test:group:Key");
        EXPECT_STREQ(e.what(), original.what());
    }
}

TEST(FlExcept, UserExceptionConversions) {
    TestUserException const e("a:b:C", "x");
    // U+00E9 and U+1F600 (a surrogate pair in UTF-16).
    std::string const utf8 = "caf\xC3\xA9 \xF0\x9F\x98\x80";
    std::wstring const utf16 = {L'c', L'a', L'f', 0xE9, L' ', 0xD83D, 0xDE00};
    EXPECT_EQ(e.convert_str(utf8), utf16);
    EXPECT_EQ(e.convert_str(utf16), utf8);
    // Lenient: a stray byte becomes the character of its value; an unpaired surrogate U+FFFD.
    EXPECT_EQ(e.convert_str(std::string("a\xFF")), (std::wstring{L'a', 0xFF}));
    EXPECT_EQ(e.convert_str(std::wstring{L'a', 0xD800}), "a\xEF\xBF\xBD");

    TestUserException const withText("px:general:Key", "caf\xC3\xA9");
    EXPECT_EQ(withText.ToUstringImpl(),
              (std::wstring{L'p', L'x', L':', L'g', L'e', L'n', L'e', L'r', L'a', L'l',
                            L':', L'K', L'e', L'y', L':', L' ', L'c', L'a', L'f', 0xE9}));
}

TEST(FlExcept, BadAllocIsAStandardAndAHostException) {
    try {
        throw fl::except::bad_alloc();
    } catch (std::bad_alloc const& e) {
        EXPECT_STREQ(e.what(), "Out of memory.");
    }
    fl::except::bad_alloc const original;
    std::unique_ptr<boost::exception_detail::clone_base const> copy(original.clone());
    EXPECT_NE(dynamic_cast<fl::except::bad_alloc const*>(copy.get()), nullptr);
    EXPECT_THROW(original.rethrow(), fl::except::bad_alloc);
    try {
        static_cast<fl::except::IException const&>(original).rethrow();
    } catch (fl::except::IException const& e) {
        EXPECT_STREQ(e.what(), "Out of memory.");
    }
}

} // namespace
