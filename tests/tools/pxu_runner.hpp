// Runs the built pxu program (PXU_TOOL_PATH) for the tool's tests and checks tables of runs.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace pxu::testing {

// What one run of the tool left behind.
struct PxuResult {
    int exitCode = -1; // 128 + signal number when the program was killed
    std::string out;
    std::string err;
};

inline std::string readWholeFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// n copies of c.
inline std::string rep(char c, std::size_t n) {
    return std::string(n, c);
}

// n lines of text.
inline std::string lines(std::string const& text, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += text + "\n";
    }
    return out;
}

// The documented indentation of a line of a printed tree (pxu parse, pxu eval): two spaces per
// level, "<N> " past 50 levels.
inline std::string treeIndent(std::size_t depth) {
    return depth <= 50 ? std::string(2 * depth, ' ') : "<" + std::to_string(depth) + "> ";
}

// A temporary file that is removed again.
struct TempFile {
    std::string path;
    explicit TempFile(std::string const& content = {}) {
        char name[] = "/tmp/pxu_test_XXXXXX";
        int const fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path = name;
        if (fd >= 0) {
            EXPECT_EQ(write(fd, content.data(), content.size()),
                      static_cast<ssize_t>(content.size()));
            close(fd);
        }
    }
    TempFile(TempFile const&) = delete;
    TempFile& operator=(TempFile const&) = delete;
    ~TempFile() { std::remove(path.c_str()); }
};

// Runs program with args and standard input opened from stdinPath (any path, a directory too),
// or closed when stdinPath is null; stdoutPath replaces the captured output.
inline PxuResult runProgramOn(std::string program, std::vector<std::string> const& args,
                              char const* stdinPath, char const* stdoutPath = nullptr) {
    TempFile out;
    TempFile err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinPath != nullptr) {
        posix_spawn_file_actions_addopen(&actions, 0, stdinPath, O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_addclose(&actions, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath ? stdoutPath : out.path.c_str(),
                                     O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.path.c_str(), O_WRONLY | O_TRUNC, 0);
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    PxuResult r;
    pid_t pid = 0;
    int const rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readWholeFile(out.path);
    r.err = readWholeFile(err.path);
    return r;
}

// Runs the tool with args and standard input opened from stdinPath, as runProgramOn does.
inline PxuResult runPxuOn(std::vector<std::string> const& args, char const* stdinPath,
                          char const* stdoutPath = nullptr) {
    return runProgramOn(PXU_TOOL_PATH, args, stdinPath, stdoutPath);
}

// Runs the tool with args and input on standard input; stdoutPath replaces the captured output.
inline PxuResult runPxu(std::vector<std::string> const& args, std::string const& input = {},
                        char const* stdoutPath = nullptr) {
    TempFile in(input);
    return runPxuOn(args, in.path.c_str(), stdoutPath);
}

// The command line and standard input of a run, for SCOPED_TRACE.
inline std::string describeRun(std::vector<std::string> const& args, std::string const& input) {
    std::string text = "pxu";
    for (std::string const& a : args) {
        text += ' ' + ::testing::PrintToString(a);
    }
    if (!input.empty()) {
        text += " < " + ::testing::PrintToString(input);
    }
    return text;
}

// One run and exactly what it must print. A run that succeeds prints nothing on stderr; one that
// fails explains itself on stderr.
struct ToolCase {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int exitCode = 0;
};

inline void expectRuns(std::vector<ToolCase> const& cases) {
    for (ToolCase const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, c.input));
        PxuResult const r = runPxu(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err, "");
        }
    }
}

// One run with --json among its arguments: stdout holds one JSON document per line, equal to
// the expected documents in order (also when the run reports a failure, exit code 1).
struct JsonCase {
    std::vector<std::string> args;
    std::string input;
    std::vector<nlohmann::json> documents;
    int exitCode = 0;
};

// Each line of text parsed as one JSON document; a line that is not JSON fails the test.
inline std::vector<nlohmann::json> jsonLines(std::string const& text) {
    std::vector<nlohmann::json> documents;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        try {
            documents.push_back(nlohmann::json::parse(line));
        } catch (nlohmann::json::exception const& e) {
            ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
        }
    }
    return documents;
}

inline void expectJsonRuns(std::vector<JsonCase> const& cases) {
    for (JsonCase const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, c.input));
        PxuResult const r = runPxu(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err, "");
        }
        EXPECT_FALSE(r.out.empty() || r.out.back() != '\n') << r.out;
        EXPECT_EQ(jsonLines(r.out), c.documents) << r.out;
    }
}

// Bad usage: exit code 2, nothing on stdout, and a diagnostic holding message on stderr.
struct UsageCase {
    std::vector<std::string> args;
    std::string input;
    std::string message; // part of the diagnostic
};

inline void expectUsageErrors(std::vector<UsageCase> const& cases) {
    for (UsageCase const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, c.input));
        PxuResult const r = runPxu(c.args, c.input);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Each command's --help succeeds, writes nothing on stderr and mentions --json.
inline void expectHelpMentionsJson(std::vector<std::vector<std::string>> const& commands) {
    for (std::vector<std::string> args : commands) {
        args.push_back("--help");
        SCOPED_TRACE(describeRun(args, ""));
        PxuResult const r = runPxu(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("--json"), std::string::npos) << r.out;
    }
}

// A command line's words after "pxu".
using Words = std::vector<std::string>;

// The path and expr subcommands that take texts (as arguments or on standard input), in the
// tool's order; path encode, which takes names only as arguments, is not among them.
inline std::vector<Words> const kPathAndExprTextCommands = {
    {"path", "decode"},       {"path", "normal"},       {"path", "levels"},  {"path", "model"},
    {"path", "strip"},        {"path", "block"},        {"path", "escape"},  {"expr", "number"},
    {"expr", "empty-matrix"}, {"expr", "empty-string"}, {"expr", "no-strs"}, {"expr", "vector"},
};

// The lists of command lines one after the other.
inline std::vector<Words> joinCommands(std::initializer_list<std::vector<Words>> lists) {
    std::vector<Words> all;
    for (std::vector<Words> const& list : lists) {
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

} // namespace pxu::testing
