// Fuzzes the host text services: conversions in both directions and both modes, the
// unicode-escape round trip, the wide formatter's text directives, and the wide comparisons.
#include "fuzz_check.hpp"

#include "pxsv/conversion.hpp"
#include "pxsv/wide_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using pxu_fuzz::check;

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const narrow(reinterpret_cast<char const*>(data), size);
    // The same bytes read as 16-bit units (little-endian pairs).
    std::wstring wide;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        wide.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    }

    // Narrow to wide: lenient never throws and agrees with strict when strict succeeds.
    pxsvString const lenient = ConvertStdStringToUString(narrow, true);
    try {
        check(ConvertStdStringToUString(narrow, false) == lenient);
        check(ConvertUStringToStdString(lenient, false) == narrow); // well-formed: exact
    } catch (std::invalid_argument const&) {
    }
    check(pxsv::ConvertStdStringWithUnEscaping(narrow, true, pxsv::kUnicodeEscapes).length() <=
          narrow.size());

    // Wide to narrow, and escaping gives back any wide text.
    std::string const escaped = pxsv::ConvertUStringWithEscaping(wide, true, pxsv::kUnicodeEscapes);
    check(pxsv::ConvertStdStringWithUnEscaping(escaped, false, pxsv::kUnicodeEscapes).str() ==
          wide);
    std::string const replaced = ConvertUStringToStdString(wide, true);
    check(ConvertStdStringToUString(replaced, false).length() <= wide.size());

    // Formatter: the text directives never write past the capacity and report the full length.
    std::wstring const terminatedWide = wide.substr(0, wide.find(L'\0'));
    std::string const terminatedNarrow = narrow.substr(0, narrow.find('\0'));
    wchar_t buffer[40];
    for (wchar_t& c : buffer) {
        c = L'#';
    }
    std::size_t const capacity = size % 33;
    int const n =
        pxsvSnprintf(buffer, capacity, "%s|%S|%.7s|%-9.3S", terminatedNarrow.c_str(),
                     terminatedWide.c_str(), terminatedNarrow.c_str(), terminatedWide.c_str());
    check(n >= 0);
    for (std::size_t i = capacity; i < 40; ++i) {
        check(buffer[i] == L'#');
    }
    if (capacity > 0) {
        check(pxsvStrlen(buffer) == std::min(static_cast<std::size_t>(n), capacity - 1));
    }

    // Comparisons: antisymmetric; trimming is idempotent and whitespace-insensitive-equal.
    std::size_t const half = terminatedWide.size() / 2;
    std::wstring const a = terminatedWide.substr(0, half);
    std::wstring const b = terminatedWide.substr(half);
    check(sign(pxsvStrcmpi(a.c_str(), b.c_str())) == -sign(pxsvStrcmpi(b.c_str(), a.c_str())));
    check(sign(pxsvStrcmpWS(a.c_str(), b.c_str())) == -sign(pxsvStrcmpWS(b.c_str(), a.c_str())));
    pxsvString const whole(terminatedWide);
    pxsvString const trimmed = pxsvTrimUString(whole);
    check(pxsvTrimUString(trimmed) == trimmed);
    check(pxsvStrcmpWS(whole, trimmed) == 0);
    return 0;
}
