/// vx matrix helpers: owning array pointers, text arrays and host-call argument errors.
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace matrix {

namespace detail {

/// Deleter of owning array pointers: vxDestroyArray.
struct vxDestroy_deleter {
    void operator()(vxArray const* a) const noexcept { vxDestroyArray(a); }
};

} // namespace detail

/// Owns one reference to a host array and destroys (releases) it on reset or destruction.
using unique_vxarray_ptr = std::unique_ptr<vxArray, detail::vxDestroy_deleter>;

/// Hand over: to_korva releases the owning pointer and returns the raw array, now the caller's
/// to destroy or hand on; from_korva takes a raw array the caller owns into an owning pointer.
inline vxArray* to_korva(unique_vxarray_ptr&& owned) noexcept {
    return owned.release();
}
inline unique_vxarray_ptr from_korva(vxArray* a) noexcept {
    return unique_vxarray_ptr(a);
}

/// Character arrays from text, as vxCreateString (narrow, UTF-8) and vxCreateString_UTF16
/// (wide, one UTF-16 unit per wchar_t), with the length given in bytes / wide characters
/// (zero characters inside are kept). Null text with length 0 is the empty text. Create-family
/// rules (vx_array.hpp): std::bad_alloc when memory is exhausted.
unique_vxarray_ptr create(char const* text);
unique_vxarray_ptr create(char const* text, std::size_t length);
unique_vxarray_ptr create(wchar_t const* text);
unique_vxarray_ptr create(wchar_t const* text, std::size_t length);
unique_vxarray_ptr create(std::string const& text);
unique_vxarray_ptr create(std::wstring const& text);

/// Text of a character array: narrow as UTF-8 (unpaired surrogates become U+FFFD), wide as its
/// UTF-16 units. Null gives the empty text; an array of another class throws the host error
/// (pxsv::DiagnosticException "korva:vx:InvalidArgument"). std::bad_alloc when memory is short.
std::string get_string(vxArray const* a);
std::wstring get_ustring(vxArray const* a);

namespace detail {

/// Creators that report exhausted memory with a null result instead of throwing (invalid
/// arguments still throw the host error). The cell array is m-by-n; create_numeric takes the
/// classes of vxCreateNumericMatrix.
unique_vxarray_ptr create_cell(std::size_t m, std::size_t n) noexcept;
unique_vxarray_ptr create_numeric(std::size_t m, std::size_t n, vxClassID classId,
                                  vxComplexity complexity);

/// Argument-count errors of a host-callable function: each throws the host error
/// (pxsv::DiagnosticException) "korva:vx:TooManyOutputs", "korva:vx:TooManyInputs" or
/// "korva:vx:NotEnoughInputs", which ends the current host call (its local arrays are
/// reclaimed as the exception leaves the vx::HostCallScope).
[[noreturn]] void error_maxlhs();
[[noreturn]] void error_maxrhs();
[[noreturn]] void error_minrhs();

} // namespace detail

} // namespace matrix
