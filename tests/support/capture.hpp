// Test support: captures of what the host prints and logs, for tests to assert on.
#pragma once

#include "fl/log.hpp"
#include "pxsv/diagnostic.hpp"
#include "ut/ut_print.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pxu::testing {

// Collects everything printed through utPrintf/utVprintf while it lives (the previous print
// sink is restored at the end). Not for use from several threads at once. Allocates nothing while
// printing until 64 KiB have been printed.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(OutputCapture const&) = delete;
    OutputCapture& operator=(OutputCapture const&) = delete;

    std::string const& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    static constexpr std::size_t kReserved = 1 << 16;
    std::string text_;
    ut::OutputSink previous_;
};

// Keeps the lines written by the fl diagnostic loggers while it lives: starts with an empty
// capture, and restores the previous capture setting at the end (clearing what it kept).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    // All lines so far, or only the texts written by the named logger.
    std::vector<fl::log::line> lines() const;
    std::vector<std::string> texts(std::string const& logger) const;
    void clear();

private:
    bool previous_;
};

// Keeps the warnings reported through pxsvReportAsWarning while it lives, as (identifier,
// message) pairs in report order; the previous warning sink is restored at the end. Not for use
// from several threads at once.
class WarningCapture {
public:
    using Warning = std::pair<std::string, std::string>;

    WarningCapture();
    ~WarningCapture();
    WarningCapture(WarningCapture const&) = delete;
    WarningCapture& operator=(WarningCapture const&) = delete;

    std::vector<Warning> const& warnings() const { return warnings_; }
    void clear() { warnings_.clear(); }

private:
    std::vector<Warning> warnings_;
    pxsv::WarningSink previous_;
};

} // namespace pxu::testing
