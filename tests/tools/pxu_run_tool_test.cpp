// pxu's command-line run as a program: command words that name no subcommand are named in the
// message.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PxuCommands, UnknownCommandWordsAreNamed) {
    pxu::testing::expectUsageErrors({
        {{"nosuch"}, "", "unknown subcommand 'nosuch' for 'pxu'"},
        {{"path", "nosuch", "a"}, "", "unknown subcommand 'nosuch' for 'pxu path'"},
        {{"expr", "numbr", "1"}, "", "unknown subcommand 'numbr' for 'pxu expr'"},
    });
}

} // namespace
