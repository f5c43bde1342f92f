// Model checksums, detail record's private part: the bytes text of its print and saved items.
#pragma once

#include <cstddef>
#include <string>

namespace pxu::detail {

// "length = N", then " b" for every byte (unsigned decimal), with "; " after every 26th byte.
// Memory exhausted on the way is std::bad_alloc.
std::string checksumBytesText(void const* bytes, std::size_t count);

} // namespace pxu::detail
