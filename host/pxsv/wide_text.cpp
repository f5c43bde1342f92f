// pxsv wide text: C library text functions over UTF-16 units, and a printf formatter that
// reads a narrow (UTF-8) format and writes UTF-16.
#include "pxsv/wide_text.hpp"

#include "fl/utf_internal.hpp"
#include "ut/ut_alloc.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <type_traits>

namespace {

std::uint32_t unitValue(wchar_t c) noexcept {
    return static_cast<std::uint32_t>(c);
}

bool isHighSurrogate(wchar_t c) noexcept {
    return unitValue(c) >= 0xD800 && unitValue(c) <= 0xDBFF;
}
bool isLowSurrogate(wchar_t c) noexcept {
    return unitValue(c) >= 0xDC00 && unitValue(c) <= 0xDFFF;
}

// A null text reads as the empty text.
wchar_t const* orEmpty(wchar_t const* s) noexcept {
    return s == nullptr ? L"" : s;
}

int compareUnits(std::uint32_t a, std::uint32_t b) noexcept {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Lower-case form of ASCII and Latin-1 capitals (U+00C0..U+00DE except U+00D7).
std::uint32_t foldCase(std::uint32_t u) noexcept {
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return u + 0x20;
    }
    return u;
}

int compareFolded(wchar_t const* a, wchar_t const* b, std::size_t n) noexcept {
    a = orEmpty(a);
    b = orEmpty(b);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t const ua = foldCase(unitValue(a[i]));
        std::uint32_t const ub = foldCase(unitValue(b[i]));
        if (ua != ub || ua == 0) {
            return compareUnits(ua, ub);
        }
    }
    return 0;
}

// Reads a text as pxsvStrcmpWS sees it: no leading or trailing whitespace, and each inner run
// of whitespace as one blank. next() gives 0 at the end.
class WhitespaceFolded {
public:
    explicit WhitespaceFolded(wchar_t const* s) noexcept : p_(orEmpty(s)) {
        while (pxsvIsSpace(*p_)) {
            ++p_;
        }
    }
    std::uint32_t next() noexcept {
        if (*p_ == L'\0') {
            return 0;
        }
        if (!pxsvIsSpace(*p_)) {
            return unitValue(*p_++);
        }
        while (pxsvIsSpace(*p_)) {
            ++p_;
        }
        return *p_ == L'\0' ? 0 : static_cast<std::uint32_t>(' ');
    }

private:
    wchar_t const* p_;
};

// ---- formatter ---------------------------------------------------------------------------

// Collects formatted units into the caller's buffer, cutting at its capacity (terminator
// included) while counting the full length.
class WideOut {
public:
    WideOut(wchar_t* buffer, std::size_t capacity) noexcept
        : buffer_(buffer), capacity_(buffer == nullptr ? 0 : capacity) {}

    void put(wchar_t c) noexcept {
        if (length_ + 1 < capacity_) {
            buffer_[length_] = c;
        }
        ++length_;
    }
    void fill(wchar_t c, std::size_t count) noexcept {
        std::size_t const room = length_ + 1 < capacity_ ? capacity_ - 1 - length_ : 0;
        std::size_t const written = count < room ? count : room;
        for (std::size_t i = 0; i < written; ++i) {
            buffer_[length_ + i] = c;
        }
        length_ += count;
    }
    void putUnits(wchar_t const* s, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) {
            put(s[i]);
        }
    }
    void putAscii(char const* s, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) {
            put(static_cast<wchar_t>(static_cast<unsigned char>(s[i])));
        }
    }
    // Terminates the buffer and returns the full length, or -1 when it does not fit an int.
    int finish(bool failed) noexcept {
        if (capacity_ > 0) {
            buffer_[failed ? 0 : (length_ < capacity_ ? length_ : capacity_ - 1)] = L'\0';
        }
        if (failed || length_ > static_cast<std::size_t>(INT_MAX)) {
            return -1;
        }
        return static_cast<int>(length_);
    }

private:
    wchar_t* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// Extent of narrow UTF-8 text as UTF-16: reads up to the terminator, stopping early before the
// character that would take the unit count past maxUnits (so no surrogate pair is split).
struct Utf8Extent {
    std::size_t bytes;
    std::size_t units;
};

Utf8Extent measureUtf8(char const* text, std::size_t maxUnits) noexcept {
    std::size_t bytes = 0;
    std::size_t units = 0;
    while (text[bytes] != '\0') {
        char const* p = text + bytes;
        auto const b0 = static_cast<unsigned char>(*p);
        // Only the bytes the lead byte asks for are read, and never past the terminator.
        std::size_t const wanted = b0 < 0xE0 ? 2 : (b0 < 0xF0 ? 3 : 4);
        char32_t cp = 0;
        std::size_t len = b0 < 0x80 ? 1 : fl::utf::decodeUtf8(p, p + strnlen(p, wanted), cp);
        std::size_t const need = (len != 0 && cp >= 0x10000) ? 2 : 1;
        if (len == 0) {
            len = 1; // an ill-formed byte is one character of the same value
        }
        if (maxUnits - units < need) {
            break;
        }
        units += need;
        bytes += len;
    }
    return {bytes, units};
}

// Writes n bytes of UTF-8 as UTF-16 (ill-formed bytes as the characters of the same values).
void putUtf8(WideOut& out, char const* text, std::size_t n) {
    char const* p = text;
    char const* const end = text + n;
    while (p != end) {
        char32_t cp = 0;
        std::size_t const len = fl::utf::decodeUtf8(p, end, cp);
        if (len == 0) {
            out.put(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
            ++p;
            continue;
        }
        p += len;
        if (cp < 0x10000) {
            out.put(static_cast<wchar_t>(cp));
        } else {
            out.put(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.put(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
}

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1; // -1: none
    char length[3] = {0, 0, 0};
    char conversion = 0;
};

// Parses a decimal field; false when it exceeds INT_MAX.
bool parseNumber(char const*& f, int& value) noexcept {
    long long v = 0;
    while (*f >= '0' && *f <= '9') {
        v = v * 10 + (*f - '0');
        if (v > INT_MAX) {
            return false;
        }
        ++f;
    }
    value = static_cast<int>(v);
    return true;
}

class Formatter {
public:
    Formatter(wchar_t* buffer, std::size_t capacity, std::va_list args) : out_(buffer, capacity) {
        va_copy(args_, args);
    }
    ~Formatter() { va_end(args_); }
    Formatter(Formatter const&) = delete;
    Formatter& operator=(Formatter const&) = delete;

    int run(char const* format) {
        if (format == nullptr) {
            return out_.finish(true);
        }
        char const* f = format;
        while (*f != '\0') {
            if (*f != '%') {
                char const* start = f;
                while (*f != '\0' && *f != '%') {
                    ++f;
                }
                putUtf8(out_, start, static_cast<std::size_t>(f - start));
                continue;
            }
            ++f;
            if (!directive(f)) {
                return out_.finish(true);
            }
        }
        return out_.finish(false);
    }

private:
    // Parses and formats one directive; f is just past the '%' and ends past the directive.
    bool directive(char const*& f) {
        Spec s;
        for (;; ++f) {
            switch (*f) {
            case '-':
                s.left = true;
                continue;
            case '+':
                s.plus = true;
                continue;
            case ' ':
                s.space = true;
                continue;
            case '#':
                s.alt = true;
                continue;
            case '0':
                s.zero = true;
                continue;
            default:
                break;
            }
            break;
        }
        if (*f == '*') {
            ++f;
            int w = va_arg(args_, int);
            if (w < 0) {
                if (w == INT_MIN) {
                    return false;
                }
                s.left = true;
                w = -w;
            }
            s.width = w;
        } else if (!parseNumber(f, s.width)) {
            return false;
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                ++f;
                int const p = va_arg(args_, int);
                s.precision = p < 0 ? -1 : p;
            } else if (!parseNumber(f, s.precision)) {
                return false;
            }
        }
        // Length modifiers: hh h l ll j z t L.
        if ((f[0] == 'h' && f[1] == 'h') || (f[0] == 'l' && f[1] == 'l')) {
            s.length[0] = f[0];
            s.length[1] = f[1];
            f += 2;
        } else if (*f != '\0' && std::strchr("hljztL", *f) != nullptr) {
            s.length[0] = *f++;
        }
        s.conversion = *f;
        if (s.conversion == '\0') {
            return false;
        }
        ++f;
        return convert(s);
    }

    bool convert(Spec const& s) {
        char const l0 = s.length[0];
        switch (s.conversion) {
        case '%':
            out_.put(L'%');
            return true;
        case 'd':
        case 'i':
            return l0 != 'L' &&
                   viaNarrow(s, narrowDirective(s, "ll", s.conversion, true), signedArgument(s));
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            return l0 != 'L' &&
                   viaNarrow(s, narrowDirective(s, "ll", s.conversion, true), unsignedArgument(s));
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (l0 != '\0' && l0 != 'l' && l0 != 'L') {
                return false;
            }
            return floating(s);
        case 'c':
            if (l0 == 'l') {
                wchar_t const c = static_cast<wchar_t>(va_arg(args_, std::wint_t));
                return padded(s, &c, 1);
            } else if (l0 == '\0') {
                // A byte on its own is the character of the same value, as the conversions
                // read an ill-formed byte.
                wchar_t const c =
                    static_cast<wchar_t>(static_cast<unsigned char>(va_arg(args_, int)));
                return padded(s, &c, 1);
            }
            return false;
        case 's':
            if (l0 == 'l') {
                return wide(s, va_arg(args_, wchar_t const*));
            } else if (l0 == '\0') {
                return narrow(s, va_arg(args_, char const*));
            }
            return false;
        case 'S':
            return l0 == '\0' && wide(s, va_arg(args_, wchar_t const*));
        case 'p':
            return l0 == '\0' && pointer(s, va_arg(args_, void*));
        default:
            return false; // includes %n, which writes through an argument: never supported
        }
    }

    long long signedArgument(Spec const& s) {
        char const l0 = s.length[0];
        char const l1 = s.length[1];
        if (l0 == 'h') {
            int const v = va_arg(args_, int);
            return l1 == 'h' ? static_cast<signed char>(v) : static_cast<short>(v);
        }
        if (l0 == 'l') {
            return l1 == 'l' ? va_arg(args_, long long) : va_arg(args_, long);
        }
        switch (l0) {
        case 'j':
            return static_cast<long long>(va_arg(args_, std::intmax_t));
        case 'z':
            return static_cast<long long>(va_arg(args_, std::make_signed_t<std::size_t>));
        case 't':
            return static_cast<long long>(va_arg(args_, std::ptrdiff_t));
        default:
            return va_arg(args_, int);
        }
    }

    unsigned long long unsignedArgument(Spec const& s) {
        char const l0 = s.length[0];
        char const l1 = s.length[1];
        if (l0 == 'h') {
            unsigned const v = va_arg(args_, unsigned);
            return l1 == 'h' ? static_cast<unsigned char>(v) : static_cast<unsigned short>(v);
        }
        if (l0 == 'l') {
            return l1 == 'l' ? va_arg(args_, unsigned long long) : va_arg(args_, unsigned long);
        }
        switch (l0) {
        case 'j':
            return static_cast<unsigned long long>(va_arg(args_, std::uintmax_t));
        case 'z':
            return static_cast<unsigned long long>(va_arg(args_, std::size_t));
        case 't':
            return static_cast<unsigned long long>(
                static_cast<std::make_unsigned_t<std::ptrdiff_t>>(va_arg(args_, std::ptrdiff_t)));
        default:
            return va_arg(args_, unsigned);
        }
    }

    // The narrow printf directive for s with '*' width and precision, the given length
    // modifier and conversion.
    static std::string narrowDirective(Spec const& s, char const* length, char conversion,
                                       bool numericFlags) {
        std::string d = "%";
        if (s.left) {
            d += '-';
        }
        if (numericFlags) {
            if (s.plus) {
                d += '+';
            }
            if (s.space) {
                d += ' ';
            }
            if (s.alt) {
                d += '#';
            }
            if (s.zero) {
                d += '0';
            }
        }
        d += '*';
        if (s.precision >= 0) {
            d += ".*";
        }
        d += length;
        d += conversion;
        return d;
    }

    // Formats one value with the C library's narrow snprintf (its output is ASCII) and copies
    // it out; false when that fails.
    template <class T> bool viaNarrow(Spec const& s, std::string const& directive, T value) {
        char small[128];
        auto format = [&](char* buf, std::size_t size) {
            return s.precision >= 0
                       ? std::snprintf(buf, size, directive.c_str(), s.width, s.precision, value)
                       : std::snprintf(buf, size, directive.c_str(), s.width, value);
        };
        int const n = format(small, sizeof small);
        if (n < 0) {
            return false;
        }
        auto const size = static_cast<std::size_t>(n);
        if (size < sizeof small) {
            out_.putAscii(small, size);
            return true;
        }
        std::string big(size + 1, '\0');
        if (format(big.data(), big.size()) != n) {
            return false;
        }
        out_.putAscii(big.data(), size);
        return true;
    }

    bool floating(Spec const& s) {
        if (s.length[0] == 'L') {
            long double const v = va_arg(args_, long double);
            return viaNarrow(s, narrowDirective(s, "L", s.conversion, true), v);
        }
        double const v = va_arg(args_, double);
        return viaNarrow(s, narrowDirective(s, "", s.conversion, true), v);
    }

    bool pointer(Spec const& s, void* p) {
        Spec plain;
        plain.left = s.left;
        plain.width = s.width;
        return viaNarrow(plain, narrowDirective(plain, "", 'p', false), p);
    }

    void padBefore(Spec const& s, std::size_t units) noexcept {
        if (!s.left && units < static_cast<std::size_t>(s.width)) {
            out_.fill(L' ', static_cast<std::size_t>(s.width) - units);
        }
    }
    void padAfter(Spec const& s, std::size_t units) noexcept {
        if (s.left && units < static_cast<std::size_t>(s.width)) {
            out_.fill(L' ', static_cast<std::size_t>(s.width) - units);
        }
    }

    bool padded(Spec const& s, wchar_t const* units, std::size_t n) noexcept {
        padBefore(s, n);
        out_.putUnits(units, n);
        padAfter(s, n);
        return true;
    }

    bool narrow(Spec const& s, char const* text) {
        if (text == nullptr) {
            text = "(null)";
        }
        std::size_t const maxUnits = s.precision < 0 ? std::numeric_limits<std::size_t>::max()
                                                     : static_cast<std::size_t>(s.precision);
        Utf8Extent const e = measureUtf8(text, maxUnits);
        padBefore(s, e.units);
        putUtf8(out_, text, e.bytes);
        padAfter(s, e.units);
        return true;
    }

    bool wide(Spec const& s, wchar_t const* text) {
        if (text == nullptr) {
            text = L"(null)";
        }
        std::size_t n = 0;
        if (s.precision < 0) {
            n = pxsvStrlen(text);
        } else {
            auto const limit = static_cast<std::size_t>(s.precision);
            while (n < limit && text[n] != L'\0') {
                ++n;
            }
            // Do not cut a surrogate pair in two.
            if (n > 0 && n == limit && isHighSurrogate(text[n - 1]) && isLowSurrogate(text[n])) {
                --n;
            }
        }
        return padded(s, text, n);
    }

    WideOut out_;
    std::va_list args_;
};

} // namespace

std::size_t pxsvStrlen(wchar_t const* s) {
    if (s == nullptr) {
        return 0;
    }
    std::size_t n = 0;
    while (s[n] != L'\0') {
        ++n;
    }
    return n;
}

int pxsvStrcmp(wchar_t const* a, wchar_t const* b) {
    a = orEmpty(a);
    b = orEmpty(b);
    for (;; ++a, ++b) {
        std::uint32_t const ua = unitValue(*a);
        std::uint32_t const ub = unitValue(*b);
        if (ua != ub || ua == 0) {
            return compareUnits(ua, ub);
        }
    }
}

int pxsvStrcmpi(wchar_t const* a, wchar_t const* b) {
    return compareFolded(a, b, std::numeric_limits<std::size_t>::max());
}

int pxsvStrncmpi(wchar_t const* a, wchar_t const* b, std::size_t n) {
    return compareFolded(a, b, n);
}

int pxsvStrcmpWS(wchar_t const* a, wchar_t const* b) {
    WhitespaceFolded fa(a);
    WhitespaceFolded fb(b);
    for (;;) {
        std::uint32_t const ua = fa.next();
        std::uint32_t const ub = fb.next();
        if (ua != ub || ua == 0) {
            return compareUnits(ua, ub);
        }
    }
}

int pxsvStrcmpWS(pxsvString const& a, pxsvString const& b) {
    return a == b ? 0 : pxsvStrcmpWS(a.c_str(), b.c_str());
}

wchar_t const* pxsvStrchr(wchar_t const* s, wchar_t c) {
    if (s == nullptr) {
        return nullptr;
    }
    for (;; ++s) {
        if (*s == c) {
            return s;
        }
        if (*s == L'\0') {
            return nullptr;
        }
    }
}

wchar_t* pxsvStrcpy(wchar_t* target, wchar_t const* source) {
    source = orEmpty(source);
    std::size_t i = 0;
    for (; source[i] != L'\0'; ++i) {
        target[i] = source[i];
    }
    target[i] = L'\0';
    return target;
}

wchar_t* pxsvStrncpy(wchar_t* target, wchar_t const* source, std::size_t n) {
    source = orEmpty(source);
    std::size_t i = 0;
    for (; i < n && source[i] != L'\0'; ++i) {
        target[i] = source[i];
    }
    for (; i < n; ++i) {
        target[i] = L'\0';
    }
    return target;
}

wchar_t* pxsvStrdup(wchar_t const* s) {
    return s == nullptr ? nullptr : pxsvStrndup(s, std::numeric_limits<std::size_t>::max());
}

wchar_t* pxsvStrndup(wchar_t const* s, std::size_t n) {
    if (s == nullptr) {
        return nullptr;
    }
    std::size_t length = 0;
    while (length < n && s[length] != L'\0') {
        ++length;
    }
    auto* copy = static_cast<wchar_t*>(utMalloc((length + 1) * sizeof(wchar_t)));
    if (copy == nullptr) {
        return nullptr;
    }
    std::wmemcpy(copy, s, length);
    copy[length] = L'\0';
    return copy;
}

bool pxsvIsSpace(wchar_t c) {
    std::uint32_t const u = unitValue(c);
    if (u < 0x85) {
        return u == ' ' || (u >= 0x09 && u <= 0x0D);
    }
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
           u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

int pxsvSnprintf(wchar_t* buffer, std::size_t capacity, char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    int const n = pxsvVSnprintf(buffer, capacity, format, args);
    va_end(args);
    return n;
}

int pxsvVSnprintf(wchar_t* buffer, std::size_t capacity, char const* format, std::va_list args) {
    try {
        Formatter formatter(buffer, capacity, args);
        return formatter.run(format);
    } catch (std::bad_alloc const&) {
        // Only a directive wider than 127 characters allocates.
        if (buffer != nullptr && capacity > 0) {
            buffer[0] = L'\0';
        }
        return -1;
    }
}

pxsvString pxsvTrimUString(pxsvString const& s) {
    wchar_t const* text = s.c_str();
    std::size_t begin = 0;
    std::size_t end = s.length();
    while (begin < end && pxsvIsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && pxsvIsSpace(text[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

pxsvString const& pxsvGetEmptyUString() {
    // Never destroyed, so it stays usable from other libraries' exit code.
    static pxsvString const* const empty = new pxsvString();
    return *empty;
}
