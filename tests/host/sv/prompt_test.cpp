// Input requests: the reply source, the end of input and the trapping guard.
#include "sv/prompt.hpp"

#include "support/capture.hpp"
#include "support/vx_testing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using pxu::testing::hostErrorId;

TEST(Prompt, RequestsReachTheSourceUnlessTrapped) {
    int asked = 0;
    services::prompt::InputSource previous = services::prompt::setInputSource(
        [&](std::string_view prompt) -> std::optional<std::string> {
            ++asked;
            if (prompt == "end? ") {
                return std::nullopt;
            }
            return "reply to " + std::string(prompt);
        });
    pxu::testing::OutputCapture capture;
    EXPECT_EQ(services::prompt::requestInput("a? "), "reply to a? ");
    EXPECT_EQ(hostErrorId([] { services::prompt::requestInput("end? "); }),
              "korva:services:NoInput");
    EXPECT_EQ(capture.text(), "a? end? ");
    std::size_t const trapped = services::prompt::trappedRequestCount();
    {
        services::prompt::InputRequesterGuard outer(-1, true);
        EXPECT_EQ(hostErrorId([] { services::prompt::requestInput("b? "); }),
                  "korva:services:InputTrapped");
        {
            services::prompt::InputRequesterGuard allowed(3, false);
            EXPECT_EQ(services::prompt::trappingRequester(), 0);
            EXPECT_EQ(services::prompt::requestInput("c? "), "reply to c? ");
            services::prompt::InputRequesterGuard inner(5, true);
            EXPECT_EQ(services::prompt::trappingRequester(), 5);
        }
        EXPECT_EQ(services::prompt::trappingRequester(), -1);
    }
    EXPECT_FALSE(services::prompt::inputTrapped());
    EXPECT_EQ(services::prompt::trappedRequestCount(), trapped + 1);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(capture.text(), "a? end? c? ") << "a trapped request prints no prompt";
    services::prompt::setInputSource(std::move(previous));
}

} // namespace
