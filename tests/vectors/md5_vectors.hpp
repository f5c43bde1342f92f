// MD5 test vectors: the seven messages of the RFC 1321 test suite with their digests, plus one
// million 'a' characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxu::vectors {

struct Md5Vector {
    char const* message; // ASCII, fed without its terminator
    char const* hex;     // digest bytes in standard order, lower-case hexadecimal
};

inline constexpr Md5Vector kMd5Rfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// 1,000,000 repetitions of 'a'.
inline constexpr std::size_t kMd5MillionACount = 1000000;
inline constexpr char kMd5MillionAHex[] = "7707d6ae4e027c70eea2a935c2296f21";

// The empty-stream digest as the four words of a checksum value (word i = digest bytes
// 4i..4i+3, little-endian).
inline constexpr std::uint32_t kMd5EmptyWords[4] = {0xd98c1dd4u, 0x04b2008fu, 0x980980e9u,
                                                    0x7e42f8ecu};

} // namespace pxu::vectors
