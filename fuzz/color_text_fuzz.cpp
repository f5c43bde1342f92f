// Fuzzes colour text: a text is a colour exactly when the bracket pattern, matched directly,
// gives one (or it is a standard name), with the same components in [0, 1]; any colour written
// as text reads back as a colour within the six written decimals.
#include "fuzz_check.hpp"

#include "px_utility/core_util/standard_colors.hpp"

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using pxu_fuzz::check;

// The definition, without the library's shortcuts.
bool definedBracketColor(std::string const& text, double (&rgb)[3]) {
    static boost::regex const pattern(R"(^\s*\[\s*(\d*(\.\d+)?)[^\d.]+(\d*(\.\d+)?)[^\d.]+)"
                                      R"((\d*(\.\d+)?)([^\d.]+(\d*(\.\d+)?))?\s*\]\s*$)",
                                      boost::regex::perl);
    boost::smatch m;
    try {
        if (!boost::regex_match(text, m, pattern)) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            double const v = boost::lexical_cast<double>(m[1 + 2 * i].str());
            rgb[i] = v <= 0 ? 0 : v >= 1 ? 1 : v;
        }
    } catch (std::exception const&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    char const* const c = text.c_str(); // the text up to its first NUL
    std::string const seen(c);

    PXColor* color = pxuStringToColor(c, false);
    if (pxuStandardColorIndexOfName(c) >= 0) {
        check(color != nullptr && color->getColorPtr() == pxuGetStandardColorPtr(c));
    } else if (seen.size() <= 512) {
        double rgb[3];
        bool const defined = definedBracketColor(seen, rgb);
        check(defined == (color != nullptr));
        if (defined) {
            Color_tag const* got = color->getColorPtr();
            check(got->red == rgb[0] && got->green == rgb[1] && got->blue == rgb[2]);
        }
    }
    PXColor* black = pxuStringToColor(c, true);
    check(black != nullptr);
    check(color != nullptr || black->getColorPtr() == pxuGetStandardColorPtr("black"));
    pxuReleaseColor(black);

    if (color != nullptr) {
        Color_tag const* got = color->getColorPtr();
        for (double v : {got->red, got->green, got->blue}) {
            check(v >= 0.0 && v <= 1.0);
        }
        for (bool byBytes : {false, true}) {
            std::string const written = pxuColorToString(got, byBytes);
            PXColor* back = pxuStringToColor(written.c_str(), false);
            check(back != nullptr);
            if (!byBytes) {
                Color_tag const* b = back->getColorPtr();
                check(std::fabs(b->red - got->red) <= 5e-7 &&
                      std::fabs(b->green - got->green) <= 5e-7 &&
                      std::fabs(b->blue - got->blue) <= 5e-7);
            }
            pxuReleaseColor(back);
        }
        int const index = pxuGetColorIndex(got, false);
        check(index == -1 || pxuGetStandardColorPtr(index) != nullptr);
        pxuReleaseColor(color);
    }
    return 0;
}
