/// fl diagnostic logger: named loggers with a mask of bit-valued levels and scope indentation.
/// @file
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fl::log {

/// Levels are bit values. A logger writes a line at a level when its mask, the level and
/// all_levels ANDed together are not zero.
inline constexpr unsigned level_error = 1;
inline constexpr unsigned level_warning = 2;
inline constexpr unsigned level_info = 4;
inline constexpr unsigned level_debug = 8;
inline constexpr unsigned level_detail = 16;
inline constexpr unsigned level_scope_entry = 32;
inline constexpr unsigned level_scope_exit = 64;
inline constexpr unsigned level_trace = 128;
inline constexpr unsigned level_verbose = 256;
inline constexpr unsigned all_levels = 0x7FFF;

/// One written line: the logger's name, the level and the text (UTF-8, indentation included).
struct line {
    std::string logger;
    unsigned level;
    std::string text;
};

/// A named logger. Lines go through the Boost.Log core to the host's line sink (see below).
/// The mask starts as set for the logger's name with set_level_mask(name, mask), else 0 (quiet).
/// Texts of wchar_t loggers are UTF-16 and written as UTF-8. Mask tests are thread-safe; the
/// indentation is the logger's own, shared by all threads that use it.
template <class CharT> class basic_diagnostic_logger {
public:
    using char_type = CharT;
    using string_type = std::basic_string<CharT>;
    using string_view_type = std::basic_string_view<CharT>;

    explicit basic_diagnostic_logger(std::string name);
    ~basic_diagnostic_logger();
    basic_diagnostic_logger(basic_diagnostic_logger const&) = delete;
    basic_diagnostic_logger& operator=(basic_diagnostic_logger const&) = delete;

    std::string const& name() const noexcept { return name_; }
    unsigned level_mask() const noexcept { return mask_.load(std::memory_order_relaxed); }
    void set_level_mask(unsigned mask) noexcept { mask_.store(mask, std::memory_order_relaxed); }
    bool enabled(unsigned level) const noexcept { return (level_mask() & level & all_levels) != 0; }

    /// Writes text at level when the level is enabled, after two blanks per indentation step.
    /// Throws std::bad_alloc when memory is exhausted.
    void log(unsigned level, string_view_type text);
    /// Streams the values into one line (truth values as "true"/"false") when level is enabled.
    template <class... Values> void write(unsigned level, Values const&... values) {
        if (!enabled(level)) {
            return;
        }
        std::basic_ostringstream<CharT> stream;
        stream.setf(std::ios_base::boolalpha);
        (stream << ... << values);
        log(level, stream.str());
    }

    /// Indentation steps; unindent at zero does nothing.
    std::size_t indentation() const noexcept { return depth_.load(std::memory_order_relaxed); }
    void indent() noexcept { depth_.fetch_add(1, std::memory_order_relaxed); }
    void unindent() noexcept;

private:
    struct impl;
    std::string name_;
    std::atomic<unsigned> mask_{0};
    std::atomic<std::size_t> depth_{0};
    std::unique_ptr<impl> impl_;
};

using diagnostic_logger = basic_diagnostic_logger<char>;
using wdiagnostic_logger = basic_diagnostic_logger<wchar_t>;

/// Indents the lines of a logger by one step while it lives.
template <class CharT> class basic_indent_scope {
public:
    explicit basic_indent_scope(basic_diagnostic_logger<CharT>& logger) : logger_(logger) {
        logger_.indent();
    }
    ~basic_indent_scope() { logger_.unindent(); }
    basic_indent_scope(basic_indent_scope const&) = delete;
    basic_indent_scope& operator=(basic_indent_scope const&) = delete;

private:
    basic_diagnostic_logger<CharT>& logger_;
};

/// A traced scope. On entry, when entry_level is enabled, writes the signature at entry_level
/// and indents by one step. On exit, removes that step and, when exit_level is enabled, writes
/// the signature at exit_level, followed by " [throw]" when the scope is left by an exception.
/// A failure to write the exit line is swallowed (destructors do not throw).
template <class CharT> class basic_trace_scope {
public:
    basic_trace_scope(basic_diagnostic_logger<CharT>& logger,
                      std::basic_string_view<CharT> signature,
                      unsigned entry_level = level_scope_entry,
                      unsigned exit_level = level_scope_exit)
        : logger_(logger), exit_level_(exit_level), exceptions_(std::uncaught_exceptions()) {
        if (logger_.enabled(entry_level) || logger_.enabled(exit_level)) {
            signature_.assign(signature.data(), signature.size());
        }
        if (logger_.enabled(entry_level)) {
            logger_.log(entry_level, signature_);
            logger_.indent();
            indented_ = true;
        }
    }
    ~basic_trace_scope() {
        if (indented_) {
            logger_.unindent();
        }
        if (!logger_.enabled(exit_level_)) {
            return;
        }
        try {
            if (std::uncaught_exceptions() > exceptions_) {
                std::basic_string<CharT> text = signature_;
                static constexpr CharT thrown[] = {' ', '[', 't', 'h', 'r', 'o', 'w', ']', 0};
                text += thrown;
                logger_.log(exit_level_, text);
            } else {
                logger_.log(exit_level_, signature_);
            }
        } catch (...) {
        }
    }
    basic_trace_scope(basic_trace_scope const&) = delete;
    basic_trace_scope& operator=(basic_trace_scope const&) = delete;

private:
    basic_diagnostic_logger<CharT>& logger_;
    unsigned exit_level_;
    int exceptions_;
    bool indented_ = false;
    std::basic_string<CharT> signature_;
};

using indent_scope = basic_indent_scope<char>;
using trace_scope = basic_trace_scope<char>;

/// Sets the mask of every live logger with this name and of those created later.
void set_level_mask(std::string const& logger_name, unsigned mask);

/// Receives every written line. The default sink writes "<logger>: <text>" lines to stderr.
using line_sink = std::function<void(line const&)>;
/// Replaces the sink and returns the previous one; an empty function restores the default.
line_sink set_line_sink(line_sink sink);

/// While capturing, written lines are kept in memory (and not passed to the sink) for tests.
/// set_capture returns the previous setting.
bool set_capture(bool on);
std::vector<line> captured_lines();
void clear_captured_lines();

} // namespace fl::log
