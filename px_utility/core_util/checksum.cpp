// Model checksums: the 128-bit checksum value and the accumulator that folds data into it.
#include "px_utility/core_util/checksum.hpp"

#include <cstdio>

std::string pxChecksumValue::toString() const {
    char text[64];
    int const n =
        std::snprintf(text, sizeof text, PX_CHECKSUM_VALUE_FORMAT,
                      static_cast<unsigned int>(word[0]), static_cast<unsigned int>(word[1]),
                      static_cast<unsigned int>(word[2]), static_cast<unsigned int>(word[3]));
    return std::string(text, static_cast<std::size_t>(n));
}

pxChecksumRec::~pxChecksumRec() = default;

namespace {
// The text and byte-range feeds are inline in the header; programs built when they were out of
// line still call the library's copies, which these references make the library emit.
[[gnu::used]] void (pxChecksumRec::*const kExportedTextFeed)(char const*) =
    &pxChecksumRec::addToChecksum;
[[gnu::used]] void (pxChecksumRec::*const kExportedBytesFeed)(void const*, std::size_t) =
    &pxChecksumRec::addToChecksum;
} // namespace

void pxChecksumRec::addToChecksum(wchar_t const* text) {
    if (text == nullptr) {
        return;
    }
    // wchar_t is wider than a UTF-16 unit here: narrow each unit into a small stack buffer and
    // hand the buffer over whenever it fills, so the digest sees whole chunks.
    unsigned char chunk[512];
    std::size_t used = 0;
    for (; *text != 0; ++text) {
        auto const unit = static_cast<std::uint32_t>(*text);
        chunk[used] = static_cast<unsigned char>(unit);
        chunk[used + 1] = static_cast<unsigned char>(unit >> 8);
        used += 2;
        if (used == sizeof chunk) {
            addn(chunk, used);
            used = 0;
        }
    }
    addn(chunk, used);
}
