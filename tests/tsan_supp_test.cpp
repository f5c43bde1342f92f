// The ThreadSanitizer suppressions (tsan.supp): the regex matcher's block hand-over stays quiet,
// and a race on the text a caller gives the matcher is still reported. Each case runs one hidden
// test of this program again, under the suppressions, and reads how it ended.
#include "support/sanitizers.hpp"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A pattern that backtracks, so every match pushes saved states into the matcher's blocks.
boost::regex const& pattern() {
    static boost::regex const compiled(R"(^\s*\[\s*(\d*(\.\d+)?)[^\d.]+(\d*(\.\d+)?)\s*\]\s*$)");
    return compiled;
}

constexpr int kMatches = 2000;

// The matched texts are held in vectors: the library instantiates the matcher for pointers and
// string iterators itself, uninstrumented, so matching through those would show ThreadSanitizer
// nothing at all. Over a vector's iterators the matcher is compiled here, instrumented.
using Text = std::vector<char>;
using TextMatch = boost::match_results<Text::const_iterator>;

Text textOf(std::string const& s) {
    return Text(s.begin(), s.end());
}

// Threads that match texts of their own: only the blocks pass between them.
TEST(TsanSuppressionsRuns, DISABLED_HandOver) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            Text const text = textOf("[0.5, 0.25]");
            TextMatch match;
            for (int i = 0; i < kMatches; ++i) {
                EXPECT_TRUE(boost::regex_match(text.begin(), text.end(), match, pattern()));
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// One thread changes a digit of the text another thread is matching, without synchronisation.
TEST(TsanSuppressionsRuns, DISABLED_RaceOnTheText) {
    Text text = textOf("[0.5, 0.25]");
    (void)pattern();
    Text::const_iterator const begin = text.cbegin();
    Text::const_iterator const end = text.cend();
    std::thread matcher([&] {
        TextMatch match;
        for (int i = 0; i < kMatches; ++i) {
            (void)boost::regex_match(begin, end, match, pattern());
        }
    });
    for (int i = 0; i < kMatches; ++i) {
        text[3] = i % 2 == 0 ? '6' : '5';
    }
    matcher.join();
}

TEST(TsanSuppressions, HandOverIsQuietAndRacesOnTheTextAreReported) {
#if !PXU_TEST_TSAN
    GTEST_SKIP() << "needs the ThreadSanitizer build";
#else
    char self[4096];
    ssize_t const length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    struct Case {
        char const* test;
        bool reported;
    };
    Case const cases[] = {{"DISABLED_HandOver", false}, {"DISABLED_RaceOnTheText", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.test);
        char errPath[] = "/tmp/pxu_tsan_supp_XXXXXX";
        int const fd = mkstemp(errPath);
        ASSERT_GE(fd, 0);
        close(fd);
        std::string const command =
            std::string("TSAN_OPTIONS='halt_on_error=1:exitcode=66:suppressions=") +
            PXU_TSAN_SUPPRESSIONS + "' '" + self +
            "' --gtest_also_run_disabled_tests --gtest_filter=TsanSuppressionsRuns." + c.test +
            " > /dev/null 2> '" + errPath + "'";
        int const status = std::system(command.c_str());
        std::ifstream in(errPath);
        std::ostringstream err;
        err << in.rdbuf();
        std::remove(errPath);
        ASSERT_TRUE(WIFEXITED(status)) << err.str();
        EXPECT_EQ(WEXITSTATUS(status), c.reported ? 66 : 0) << err.str();
        if (c.reported) {
            EXPECT_NE(err.str().find("perl_matcher"), std::string::npos) << err.str();
        }
    }
#endif
}

} // namespace
