// pxu command helpers: the input, output, message and number rules of command.hpp, which every
// subcommand follows, in a library of their own that the tool and its tests link.
#include "command.hpp"
#include "verbatim_args.hpp"

#include <fl/utf_internal.hpp>
#include <pxsv/conversion.hpp>
#include <pxsv/diagnostic.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace pxu_tool {
namespace {

// Whether the process started with a standard input. Taken before main() runs, so that a file the
// tool opens later cannot take descriptor 0 and pass for it.
bool const standardInputOpen = fcntl(STDIN_FILENO, F_GETFD) != -1;

// The first character boundary at or after pos (a byte that is no UTF-8 continuation byte).
std::size_t boundaryAtOrAfter(std::string_view text, std::size_t pos) {
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0u) == 0x80u) {
        ++pos;
    }
    return pos;
}

// The input limit in force (--max-input-bytes).
std::size_t gMaxInputBytes = kDefaultMaxInputBytes;

// Checks text from byte offset from as checkInputText does. Unless final, a character that may
// still be cut by the end of the bytes read so far (fewer than four bytes left) is left for the
// next call: returns the offset at which checking must resume.
std::size_t checkInputFrom(std::string_view text, std::size_t from, bool final,
                           std::string const& where) {
    char const* const begin = text.data();
    char const* const end = begin + text.size();
    char const* p = begin + from;
    while (p < end) {
        if (*p == '\0') {
            throw UsageError(where + " holds a NUL at byte offset " + std::to_string(p - begin));
        }
        if (static_cast<unsigned char>(*p) < 0x80u) {
            ++p;
            continue;
        }
        if (!final && end - p < 4) {
            break;
        }
        char32_t cp = 0;
        std::size_t const length = fl::utf::decodeUtf8(p, end, cp);
        if (length == 0) {
            throw UsageError(where + " is not UTF-8 at byte offset " + std::to_string(p - begin));
        }
        p += length;
    }
    return static_cast<std::size_t>(p - begin);
}

std::string leftOut(std::size_t bytes) {
    return "[... " + std::to_string(bytes) + " bytes]";
}

} // namespace

void failOnDiagnostic(pxsvDiagnosticImpl* d) {
    if (d == nullptr) {
        return;
    }
    std::string text = pxsvDiagnosticToString(d);
    pxsvDiscardDiagnostic(d);
    // main() ends the text with its own line end.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    throw Failure(text);
}

void printJson(nlohmann::json const& j) {
    std::cout << j.dump() << '\n';
}

std::size_t inputLimit() noexcept {
    return gMaxInputBytes;
}

void setInputLimit(std::size_t bytes) noexcept {
    gMaxInputBytes = bytes;
}

void checkInputText(std::string_view text, std::string const& where) {
    checkInputFrom(text, 0, true, where);
}

namespace {

// All of the open file fd, checked as it is read; where names it in messages.
std::string readInput(int fd, std::string const& where) {
    std::size_t const limit = gMaxInputBytes;
    std::string text;
    std::size_t checked = 0;
    char buffer[1 << 16];
    for (;;) {
        ssize_t const n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw Failure("pxu: cannot read " + where + ": " + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        // What fits under the limit is checked first: a fault inside it is named as such.
        std::size_t const room = limit - text.size();
        std::size_t const got = static_cast<std::size_t>(n);
        text.append(buffer, std::min(got, room));
        checked = checkInputFrom(text, checked, false, where);
        if (got > room) {
            throw UsageError(where + " holds more than " + std::to_string(limit) +
                             " bytes (the input limit; raise it with --max-input-bytes)");
        }
    }
    checkInputFrom(text, checked, true, where);
    return text;
}

} // namespace

void requireStandardInput() {
    if (!standardInputOpen) {
        throw Failure("pxu: cannot read standard input: it is closed");
    }
}

std::string readStandardInput() {
    requireStandardInput();
    return readInput(STDIN_FILENO, "standard input");
}

std::string readTextFile(std::string const& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure("pxu: " + path + ": cannot open the file (" + std::strerror(errno) + ")");
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } const closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        throw Failure("pxu: " + path + ": cannot read the file: it is a directory");
    }
    return readInput(fd, path);
}

std::vector<std::string> readLines() {
    std::string const text = readStandardInput();
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t const nl = text.find('\n', start);
        std::size_t const stop = nl == std::string::npos ? text.size() : nl;
        std::size_t const length = stop - start;
        // "\r" ends a line only before "\n": a last line that ends in "\r" keeps it.
        bool const cr = nl != std::string::npos && length > 0 && text[stop - 1] == '\r';
        lines.push_back(text.substr(start, cr ? length - 1 : length));
        start = stop + 1;
    }
    return lines;
}

std::vector<std::string>& wordsAfterDashes() {
    static std::vector<std::string> words;
    return words;
}

std::string excerpt(std::string_view text, std::size_t pos) {
    if (text.size() <= kExcerptBytes) {
        return std::string(text);
    }
    pos = std::min(pos, text.size());
    std::size_t first = pos - std::min(pos, kExcerptBytes / 2);
    std::size_t const last = std::min(text.size(), first + kExcerptBytes);
    first = last - kExcerptBytes; // a window near the end starts earlier
    std::size_t const from = boundaryAtOrAfter(text, first);
    std::size_t const to = boundaryAtOrAfter(text, last);
    std::string out;
    if (from > 0) {
        out += leftOut(from);
    }
    out.append(text.substr(from, to - from));
    if (to < text.size()) {
        out += leftOut(text.size() - to);
    }
    return out;
}

std::string shortenMessage(std::string_view message) {
    std::string out;
    for (std::size_t start = 0; start <= message.size();) {
        std::size_t const nl = message.find('\n', start);
        std::size_t const stop = nl == std::string_view::npos ? message.size() : nl;
        std::string_view const line = message.substr(start, stop - start);
        if (line.size() <= kMessageLineBytes) {
            out.append(line);
        } else {
            std::size_t const head = boundaryAtOrAfter(line, kMessageLineBytes / 2);
            std::size_t const tail = boundaryAtOrAfter(line, line.size() - kMessageLineBytes / 2);
            out.append(line.substr(0, head));
            out += leftOut(tail - head);
            out.append(line.substr(tail));
        }
        if (nl == std::string_view::npos) {
            break;
        }
        out += '\n';
        start = nl + 1;
    }
    return out;
}

long long parseWholeNumber(std::string const& text, std::string const& what, long long min,
                           long long max, std::string const& hint) {
    std::size_t const digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool ok = text.size() > digits &&
              std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                          [](char c) { return c >= '0' && c <= '9'; });
    long long value = 0;
    if (ok) {
        errno = 0;
        value = std::strtoll(text.c_str(), nullptr, 10);
        ok = errno != ERANGE && value >= min && value <= max;
    }
    if (!ok) {
        throw UsageError("bad " + what + " '" + excerpt(text) + "' (expected a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max) + hint + ")");
    }
    return value;
}

double parseDecimalNumber(std::string const& text, std::string const& what) {
    // from_chars takes no leading '+' and no blanks; both are refused except a single '+'.
    std::size_t const start = (!text.empty() && text[0] == '+') ? 1 : 0;
    double value = 0;
    char const* const first = text.data() + start;
    char const* const last = text.data() + text.size();
    auto const [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc{} || end != last) {
        throw UsageError("bad " + what + " '" +
                         excerpt(text, static_cast<std::size_t>(end - text.data())) +
                         "' (expected a decimal number such as 1.5, -0, 1e-3, inf or nan, within "
                         "the double range)");
    }
    return value;
}

CLI::Option* addWholeNumberOption(CLI::App& app, std::string const& name, int& target,
                                  std::string const& help, int min, int max) {
    CLI::Option* const option = app.add_option_function<std::string>(
        name,
        [&target, name, min, max](std::string const& text) {
            target = static_cast<int>(parseWholeNumber(text, name, min, max));
        },
        help);
    option->type_name("N");
    return option;
}

CLI::Validator nonEmptyValue() {
    return CLI::Validator(
        [](std::string& value) { return value.empty() ? "the value is empty" : std::string(); },
        std::string(), "NONEMPTY");
}

std::string depthIndent(std::size_t depth) {
    if (depth <= kIndentedDepth) {
        return std::string(2 * depth, ' ');
    }
    return "<" + std::to_string(depth) + "> ";
}

std::wstring toWide(std::string const& utf8) {
    try {
        return ConvertStdStringToUString(utf8, false).str();
    } catch (std::invalid_argument const&) {
        throw UsageError("text is not valid UTF-8");
    }
}

std::string toUtf8(std::wstring const& utf16) {
    return ConvertUStringToStdString(utf16, true);
}

} // namespace pxu_tool
