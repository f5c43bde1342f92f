// File name expansion ("~", relative and absolute names) and output flushing.
#include "sv/io.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

// Sets HOME for one test and restores it afterwards.
class HomeOverride {
public:
    explicit HomeOverride(char const* value) {
        if (char const* old = std::getenv("HOME")) {
            saved_ = old;
        }
        if (value != nullptr) {
            ::setenv("HOME", value, 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    ~HomeOverride() {
        if (saved_) {
            ::setenv("HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

private:
    std::optional<std::string> saved_;
};

std::string cwd() {
    char path[kIoMaxFileName];
    return ::getcwd(path, sizeof path) != nullptr ? path : "";
}

std::string expand(char const* name) {
    char buffer[kIoMaxFileName];
    return ioExpandFileName(name, buffer);
}

TEST(ExpandFileName, Table) {
    HomeOverride home("/home/user");
    std::string const here = cwd();
    ASSERT_FALSE(here.empty());
    struct Case {
        char const* name;
        std::string expanded;
    } const cases[] = {
        {"~", "/home/user"},
        {"~/models/a.pxm", "/home/user/models/a.pxm"},
        {"~\\models", "/home/user\\models"},
        {"~other/x", "~other/x"},
        {"/abs/path", "/abs/path"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"C:\\Korva\\x", "C:\\Korva\\x"},
        {"c:rel", "c:rel"},
        {"rel/file.txt", here + "/rel/file.txt"},
        {"./a/../b", here + "/./a/../b"},
        {"$HOME/x", here + "/$HOME/x"},
        {"", here},
        {"a~", here + "/a~"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expand(c.name), c.expanded);
    }
}

TEST(ExpandFileName, TildeStaysWithoutHome) {
    {
        HomeOverride home(nullptr);
        EXPECT_EQ(expand("~/x"), "~/x");
    }
    {
        HomeOverride home("");
        EXPECT_EQ(expand("~"), "~");
    }
}

TEST(ExpandFileName, FailuresLeaveTheBufferAlone) {
    char buffer[kIoMaxFileName];
    std::memset(buffer, 'k', sizeof buffer);
    EXPECT_THROW(ioExpandFileName(nullptr, buffer), std::invalid_argument);
    EXPECT_THROW(ioExpandFileName("x", nullptr), std::invalid_argument);
    std::string const longest(kIoMaxFileName - 1, 'a');
    std::string const tooLong(kIoMaxFileName, 'a');
    EXPECT_EQ(ioExpandFileName(("/" + longest.substr(1)).c_str(), buffer), buffer);
    EXPECT_EQ(std::strlen(buffer), kIoMaxFileName - 1);
    std::memset(buffer, 'k', sizeof buffer);
    EXPECT_THROW(ioExpandFileName(("/" + tooLong.substr(1)).c_str(), buffer), std::length_error);
    EXPECT_THROW(ioExpandFileName(longest.c_str(), buffer), std::length_error) << "joined to cwd";
    EXPECT_EQ(buffer[0], 'k');
    EXPECT_EQ(buffer[kIoMaxFileName - 1], 'k');
}

TEST(Flush, CountsEveryCall) {
    std::size_t const before = sv::flushCount();
    ioFlush();
    ioFlush();
    EXPECT_EQ(sv::flushCount(), before + 2);
}

} // namespace
