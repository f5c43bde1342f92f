// Field name lists: deterministic random lists of raw names for the field-name mangler, and the
// rule a mangled field name must satisfy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pxu::vectors {

// A legal structure field name: an ASCII letter, then ASCII letters, digits and '_', at most 63
// characters in all.
inline bool isValidStructFieldName(std::string_view name) {
    auto const letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || name.size() > 63 || !letter(name.front())) {
        return false;
    }
    for (char const c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return true;
}

// splitmix64: a small generator whose sequence is the same on every platform.
class NameRandom {
public:
    explicit NameRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform enough in [0, bound) for test data (bound > 0).
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // True with probability percent / 100.
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

struct FieldNameListShape {
    std::size_t count = 1000;
    unsigned duplicatePercent = 10; // names that repeat an earlier name exactly
    unsigned longPercent = 5;       // names of 60 to 80 characters
    unsigned oddPercent = 10;       // names with blanks, punctuation, a leading digit or '_'
    unsigned nonAsciiPercent = 2;   // names with UTF-8 characters or \uHHHH escapes
    unsigned suffixPercent = 2;     // names that look numbered already ("x_1")
    std::uint64_t seed = 1;
};

// A list of raw names with the given shape. Plain names are letters, digits and '_' starting
// with a letter; the other kinds exercise each mangling step and the numbering.
inline std::vector<std::string> makeFieldNameList(FieldNameListShape const& shape) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr char kWordChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    static constexpr char kOdd[] = " -.+/()[]:;,#";
    static char const* const kNonAscii[] = {
        "\xC3\xA9", "\xE2\x88\x91", "\xF0\x9F\x98\x80", "\\u00e9", "\\u2211", "\xFF", "\\u0041"};

    NameRandom random(shape.seed);
    std::vector<std::string> names;
    names.reserve(shape.count);
    for (std::size_t i = 0; i < shape.count; ++i) {
        if (!names.empty() && random.chance(shape.duplicatePercent)) {
            names.push_back(names[random.below(names.size())]);
            continue;
        }
        if (!names.empty() && random.chance(shape.suffixPercent)) {
            names.push_back(names[random.below(names.size())] + "_" +
                            std::to_string(1 + random.below(3)));
            continue;
        }
        std::size_t const length =
            random.chance(shape.longPercent) ? 60 + random.below(21) : 1 + random.below(24);
        std::string name(1, kLetters[random.below(sizeof kLetters - 1)]);
        while (name.size() < length) {
            name += kWordChars[random.below(sizeof kWordChars - 1)];
        }
        if (random.chance(shape.oddPercent)) {
            switch (random.below(3)) {
            case 0:
                name[random.below(name.size())] = kOdd[random.below(sizeof kOdd - 1)];
                break;
            case 1:
                name.insert(0, 1, static_cast<char>('0' + random.below(10)));
                break;
            default:
                name.insert(0, 1, '_');
                break;
            }
        }
        if (random.chance(shape.nonAsciiPercent)) {
            char const* const piece = kNonAscii[random.below(sizeof kNonAscii / sizeof *kNonAscii)];
            name.insert(random.below(name.size() + 1), piece);
        }
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace pxu::vectors
