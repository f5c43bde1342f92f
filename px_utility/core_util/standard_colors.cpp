// Standard colours: the 23 named colours, their indices, and colour text in both directions.
#include "px_utility/core_util/standard_colors.hpp"

#include "px_utility/core_util/bracket_color_text_internal.hpp"
#include "px_utility/core_util/portable_strings_internal.hpp"

#include "ut/ut_print.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct StandardColor {
    char const* name;
    int index;
    double red;
    double green;
    double blue;
};

constexpr std::size_t kNumColors = 23;

// In the map's order: names compared without regard to ASCII letter case, byte by byte.
constexpr std::array<StandardColor, kNumColors> kColors = {{
    {"automatic", 12, 1.0, 1.0, 1.0},
    {"black", 0, 0.0, 0.0, 0.0},
    {"blue", 4, 0.0, 0.0, 0.8},
    {"blueViolet", 19, 0.5412, 0.1686, 0.8863},
    {"brown", 13, 0.65, 0.17, 0.17},
    {"cyan", 7, 0.0, 0.82, 0.82},
    {"darkBlue", 15, 0.0, 0.0, 0.4},
    {"darkGreen", 11, 0.42, 0.59, 0.24},
    {"darkMagenta", 22, 0.55, 0.0, 0.55},
    {"darkSalmon", 18, 0.9137, 0.5882, 0.4784},
    {"darkYellow", 21, 0.8, 0.8, 0.0},
    {"gray", 8, 0.5, 0.5, 0.5},
    {"green", 3, 0.0, 0.82, 0.0},
    {"lightBlue", 10, 0.38, 0.74, 0.99},
    {"lightSeaGreen", 20, 0.1255, 0.698, 0.6667},
    {"magenta", 6, 1.0, 0.26, 0.82},
    {"orange", 9, 1.0, 0.5, 0.0},
    {"paleyellow", 17, 1.0, 1.0, 0.8},
    {"purple", 14, 0.5, 0.0, 0.5},
    {"red", 2, 0.9, 0.0, 0.0},
    {"smahtGuide", 16, 0.75, 0.9, 1.0},
    {"white", 1, 1.0, 1.0, 1.0},
    {"yellow", 5, 0.91, 0.82, 0.32},
}};

// The further codes that select colours 0 to 7.
constexpr std::array<std::pair<int, int>, 8> kOtherCodes = {
    {{33, 0}, {30, 1}, {205, 2}, {341, 3}, {409, 4}, {69, 5}, {137, 6}, {273, 7}}};

constexpr unsigned char foldByte(char c) noexcept {
    auto const u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// _stricmp: the difference of the first differing pair of folded bytes, 0 when equal.
constexpr int compareFolded(char const* a, char const* b) noexcept {
    return pxuCompareMappedBytes(a, b, SIZE_MAX, foldByte);
}

constexpr bool inMapOrder() noexcept {
    for (std::size_t i = 1; i < kNumColors; ++i) {
        if (compareFolded(kColors[i - 1].name, kColors[i].name) >= 0) {
            return false;
        }
    }
    return true;
}
static_assert(inMapOrder(), "kColors must be sorted as the map orders its names");

// Map position of each standard index.
constexpr std::array<std::size_t, kNumColors> kPositionOfIndex = [] {
    std::array<std::size_t, kNumColors> position{};
    for (std::size_t i = 0; i < kNumColors; ++i) {
        position[static_cast<std::size_t>(kColors[i].index)] = i;
    }
    return position;
}();

constexpr std::size_t kBlack = kPositionOfIndex[0];

// The map position of a name, or kNumColors. Names are at most 13 bytes, so the binary search
// reads at most 14 bytes of the text per comparison: constant time whatever its length.
std::size_t positionOfName(char const* name) noexcept {
    if (name == nullptr) {
        return kNumColors;
    }
    std::size_t low = 0;
    std::size_t high = kNumColors;
    while (low < high) {
        std::size_t const mid = (low + high) / 2;
        int const c = compareFolded(kColors[mid].name, name);
        if (c == 0) {
            return mid;
        }
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return kNumColors;
}

// The standard colour map: one counted cache reference per entry, in map order. Published
// once complete; built and cleared under mapMutex (a once-fill does not serve: the map is built
// again after each clear).
struct ColorMap {
    std::array<PXColor*, kNumColors> colors{};
};

std::atomic<ColorMap*> gMap{nullptr};

std::mutex& mapMutex() {
    static std::mutex mutex;
    return mutex;
}

void releaseEntries(PXColorCache& cache, ColorMap& map, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        cache.releaseColor(map.colors[i]);
    }
}

// The map, built on first use. A build that throws gives back what it acquired and leaves no
// map, so the next call builds again.
ColorMap const& colorMap() {
    if (ColorMap const* const map = gMap.load(std::memory_order_acquire)) {
        return *map;
    }
    std::lock_guard<std::mutex> const lock(mapMutex());
    if (ColorMap const* const map = gMap.load(std::memory_order_relaxed)) {
        return *map;
    }
    auto map = std::make_unique<ColorMap>();
    PXColorCache* const cache = PXColorCache::getInstance();
    std::size_t built = 0;
    try {
        for (; built < kNumColors; ++built) {
            StandardColor const& c = kColors[built];
            map->colors[built] = cache->getColor(c.red, c.green, c.blue);
        }
    } catch (...) {
        releaseEntries(*cache, *map, built);
        throw;
    }
    gMap.store(map.get(), std::memory_order_release);
    return *map.release();
}

PXColor* acquire(Color_tag const* color) {
    return PXColorCache::getInstance()->getColor(color);
}

std::size_t positionOfCode(int code) noexcept {
    int const index = pxuStandardColorIndexOfCode(code);
    return index < 0 ? kNumColors : kPositionOfIndex[static_cast<std::size_t>(index)];
}

// Byte form of a component: c * 255 + 0.5 truncated, below 1 is 0, above 255 is 255 (NaN is 0;
// values beyond the int range are limited before the conversion, which would be undefined).
int byteForm(double c) noexcept {
    double const v = c * 255.0 + 0.5;
    if (!(v >= 1.0)) {
        return 0;
    }
    return v >= 256.0 ? 255 : static_cast<int>(v);
}

Color_tag componentsOf(Color_tag const* color) noexcept {
    return {get_ColorPtr_red(color), get_ColorPtr_green(color), get_ColorPtr_blue(color)};
}

bool equalColors(Color_tag const& a, StandardColor const& s, bool byBytes) noexcept {
    Color_tag const standard{s.red, s.green, s.blue};
    if (!byBytes) {
        return Is_ColorPtrRGB_Equal(&standard, &a);
    }
    return byteForm(a.red) == byteForm(s.red) && byteForm(a.green) == byteForm(s.green) &&
           byteForm(a.blue) == byteForm(s.blue);
}

} // namespace

Color_tag const* pxuGetStandardColorPtr(int index) {
    std::size_t position = positionOfCode(index);
    if (position == kNumColors) {
        utPrintf("Getting unknown color index: %d\n", index);
        position = kBlack;
    }
    return colorMap().colors[position]->getColorPtr();
}

PXColor* pxuGetStandardColor(int index) {
    return acquire(pxuGetStandardColorPtr(index));
}

Color_tag const* pxuGetStandardColorPtr(char const* name) {
    std::size_t const position = positionOfName(name);
    return colorMap().colors[position == kNumColors ? kBlack : position]->getColorPtr();
}

PXColor* pxuGetStandardColor(char const* name) {
    return acquire(pxuGetStandardColorPtr(name));
}

int pxuGetColorIndex(Color_tag const* color, bool byBytes) noexcept {
    Color_tag const value = componentsOf(color);
    for (std::size_t index = 0; index < kNumColors; ++index) {
        if (equalColors(value, kColors[kPositionOfIndex[index]], byBytes)) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

std::string pxuColorToString(Color_tag const* color, bool byBytes) {
    Color_tag const value = componentsOf(color);
    if (value.red == 0.0 && value.green == 0.0 && value.blue == 0.0) {
        return "black";
    }
    if (value.red == 1.0 && value.green == 1.0 && value.blue == 1.0) {
        return "white";
    }
    for (StandardColor const& standard : kColors) {
        if (equalColors(value, standard, byBytes)) {
            return standard.name;
        }
    }
    char const* const format = "[%f, %f, %f]";
    int const length = std::snprintf(nullptr, 0, format, value.red, value.green, value.blue);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value.red, value.green, value.blue);
    return text;
}

PXColor* pxuStringToColor(char const* text, bool blackIfUnknown) {
    std::size_t const position = positionOfName(text);
    if (position != kNumColors) {
        return acquire(colorMap().colors[position]->getColorPtr());
    }
    Color_tag color{};
    if (text != nullptr && pxu::detail::readBracketColor(text, std::strlen(text), color)) {
        return acquire(&color);
    }
    return blackIfUnknown ? pxuGetStandardColor("black") : nullptr;
}

void pxuReleaseColor(PXColor*& color) noexcept {
    if (color == nullptr) {
        return;
    }
    if (PXColorCache* const cache = PXColorCache::existingInstance()) {
        cache->releaseColor(color);
        return;
    }
    // No cache, so no instance is cached: the colour is one of getUniqueColorInstance's.
    delete color;
    color = nullptr;
}

void pxuClearColorMap() noexcept {
    std::lock_guard<std::mutex> const lock(mapMutex());
    std::unique_ptr<ColorMap> map(gMap.exchange(nullptr, std::memory_order_acq_rel));
    // The map's references keep the cache alive (destroyInstance clears the map first).
    if (map != nullptr) {
        releaseEntries(*PXColorCache::existingInstance(), *map, kNumColors);
    }
}

int pxuStandardColorIndexOfName(char const* name) noexcept {
    std::size_t const position = positionOfName(name);
    return position == kNumColors ? -1 : kColors[position].index;
}

int pxuStandardColorIndexOfCode(int code) noexcept {
    if (code >= 0 && static_cast<std::size_t>(code) < kNumColors) {
        return code;
    }
    for (auto const& [other, index] : kOtherCodes) {
        if (other == code) {
            return index;
        }
    }
    return -1;
}

char const* pxuStandardColorName(int index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= kNumColors) {
        return nullptr;
    }
    return kColors[kPositionOfIndex[static_cast<std::size_t>(index)]].name;
}
