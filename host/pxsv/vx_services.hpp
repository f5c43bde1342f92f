/// pxsv array services: character arrays from text, local scope and array destruction.
/// @file
#pragma once

#include "vx/vx_array.hpp"

/// A new 1-by-n character array of zero-terminated text: narrow text is UTF-8 (as
/// vxCreateString: a byte that starts no well-formed sequence becomes the character of that
/// value), wide text one UTF-16 unit per wchar_t (as vxCreateString_UTF16: a wchar_t above
/// U+FFFF becomes its surrogate pair). Null or empty text gives a 0-by-0 character array. The
/// caller owns the array (create-family rules, vx_array.hpp: local scope inside a host call).
/// Memory exhausted: throws std::bad_alloc.
vxArray* pxsvCreateVxArrayFromChars(char const* text);
vxArray* pxsvCreateVxArrayFromChars(wchar_t const* text);

/// Gives a the local scope of the current host call (vxSetArrayScope with vxScopeLocal): it is
/// destroyed when that call ends unless handed over first. Outside a host call, for null and
/// for arrays a container or workspace holds, nothing happens. Never throws.
void pxsvSetLocalScope(vxArray* a) noexcept;

/// Destroys host arrays: TVxArrayDeleter::destroy(a) is vxDestroyArray (null ignored), and an
/// object of the class is the deleter of std::unique_ptr\<vxArray, TVxArrayDeleter>.
struct TVxArrayDeleter {
    static void destroy(vxArray const* a) noexcept { vxDestroyArray(a); }
    void operator()(vxArray const* a) const noexcept { destroy(a); }
};
