// vx matrix helpers and text: character arrays from and to text, host-call argument errors.
#include "vx/vx_matrix.hpp"

#include "fl/utf_internal.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "vx/vx_engine_internal.hpp"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

constexpr bool isHighSurrogate(std::uint32_t u) noexcept {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool isLowSurrogate(std::uint32_t u) noexcept {
    return u >= 0xDC00 && u <= 0xDFFF;
}

[[noreturn]] void throwDiagnostic(pxsvDiagnosticImpl* d) {
    pxsvThrowIExceptionFromDiagnostic(d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic(),
                                      nullptr);
}

// A 1-by-units character array (0-by-0 when units is 0) whose units the caller fills.
vxArray* newCharArray(std::size_t units) {
    std::size_t const dims[2] = {units == 0 ? std::size_t{0} : std::size_t{1}, units};
    return vxCreateNumericArray(2, dims, vxCharClass, vxReal);
}

} // namespace

namespace vx::detail {

void throwInvalidArgument(char const* fn, char const* reason) {
    throwDiagnostic(pxsvCreateDiagnosticFromMessageID(korva::vx::InvalidArgument(fn, reason)));
}

vxArray_tag* createCharsFromUtf8(char const* text, std::size_t length) {
    if (text == nullptr) {
        length = 0;
    }
    auto const* p = reinterpret_cast<unsigned char const*>(text);
    char const* const end = text + length;
    std::size_t units = 0;
    for (std::size_t i = 0; i < length;) {
        char32_t cp = 0;
        std::size_t const n = p[i] < 0x80 ? 1 : fl::utf::decodeUtf8(text + i, end, cp);
        units += n != 0 && cp >= 0x10000 ? 2 : 1;
        i += n != 0 ? n : 1;
    }
    vxArray* a = newCharArray(units);
    auto* out = static_cast<vxChar*>(vxGetData(a));
    for (std::size_t i = 0; i < length;) {
        if (p[i] < 0x80) {
            *out++ = p[i++];
            continue;
        }
        char32_t cp = 0;
        std::size_t const n = fl::utf::decodeUtf8(text + i, end, cp);
        if (n == 0) {
            *out++ = p[i++]; // a stray byte stands for the character of its value
            continue;
        }
        if (cp >= 0x10000) {
            *out++ = static_cast<vxChar>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<vxChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<vxChar>(cp);
        }
        i += n;
    }
    return a;
}

vxArray_tag* createCharsFromWide(wchar_t const* text, std::size_t length) {
    if (text == nullptr) {
        length = 0;
    }
    std::size_t units = 0;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t const u = static_cast<std::uint32_t>(text[i]);
        units += u >= 0x10000 && u <= 0x10FFFF ? 2 : 1;
    }
    vxArray* a = newCharArray(units);
    auto* out = static_cast<vxChar*>(vxGetData(a));
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t const u = static_cast<std::uint32_t>(text[i]);
        if (u <= 0xFFFF) {
            *out++ = static_cast<vxChar>(u);
        } else if (u <= 0x10FFFF) {
            *out++ = static_cast<vxChar>(0xD800 + ((u - 0x10000) >> 10));
            *out++ = static_cast<vxChar>(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<vxChar>(kReplacement);
        }
    }
    return a;
}

std::string unitsToUtf8(vxChar const* units, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u = units[i];
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(units[i + 1])) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            u = kReplacement;
        }
        fl::utf::appendUtf8(out, static_cast<char32_t>(u));
    }
    return out;
}

} // namespace vx::detail

vxArray* vxCreateString(char const* text) {
    return vx::detail::createCharsFromUtf8(text, text == nullptr ? 0 : std::strlen(text));
}

vxArray* vxCreateString_UTF16(wchar_t const* text) {
    return vx::detail::createCharsFromWide(text, text == nullptr ? 0 : std::wcslen(text));
}

std::string vxArrayToStdString(vxArray const* a) {
    if (vxGetClassID(a) != vxCharClass) {
        return std::string();
    }
    return vx::detail::unitsToUtf8(static_cast<vxChar const*>(vxGetData(a)),
                                   vxGetData(a) == nullptr ? 0 : a->get_number_of_elements());
}

namespace matrix {

unique_vxarray_ptr create(char const* text) {
    return unique_vxarray_ptr(vxCreateString(text));
}

unique_vxarray_ptr create(char const* text, std::size_t length) {
    return unique_vxarray_ptr(vx::detail::createCharsFromUtf8(text, length));
}

unique_vxarray_ptr create(wchar_t const* text) {
    return unique_vxarray_ptr(vxCreateString_UTF16(text));
}

unique_vxarray_ptr create(wchar_t const* text, std::size_t length) {
    return unique_vxarray_ptr(vx::detail::createCharsFromWide(text, length));
}

unique_vxarray_ptr create(std::string const& text) {
    return create(text.data(), text.size());
}

unique_vxarray_ptr create(std::wstring const& text) {
    return create(text.data(), text.size());
}

namespace {

void requireText(vxArray const* a, char const* fn) {
    if (vxGetClassID(a) != vxCharClass) {
        vx::detail::throwInvalidArgument(fn, "the array is not a character array");
    }
}

} // namespace

std::string get_string(vxArray const* a) {
    if (a == nullptr) {
        return std::string();
    }
    requireText(a, "matrix::get_string");
    return vxArrayToStdString(a);
}

std::wstring get_ustring(vxArray const* a) {
    if (a == nullptr) {
        return std::wstring();
    }
    requireText(a, "matrix::get_ustring");
    auto const* units = static_cast<vxChar const*>(vxGetData(a));
    std::size_t const n = units == nullptr ? 0 : a->get_number_of_elements();
    std::wstring out(n, L'\0');
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<wchar_t>(units[i]);
    }
    return out;
}

namespace detail {

unique_vxarray_ptr create_cell(std::size_t m, std::size_t n) noexcept {
    try {
        return unique_vxarray_ptr(vxCreateCellMatrix(m, n));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

unique_vxarray_ptr create_numeric(std::size_t m, std::size_t n, vxClassID classId,
                                  vxComplexity complexity) {
    try {
        return unique_vxarray_ptr(vxCreateNumericMatrix(m, n, classId, complexity));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

void error_maxlhs() {
    throwDiagnostic(pxsvCreateDiagnosticFromMessageID(korva::vx::TooManyOutputs()));
}

void error_maxrhs() {
    throwDiagnostic(pxsvCreateDiagnosticFromMessageID(korva::vx::TooManyInputs()));
}

void error_minrhs() {
    throwDiagnostic(pxsvCreateDiagnosticFromMessageID(korva::vx::NotEnoughInputs()));
}

} // namespace detail

} // namespace matrix
