// Fuzzes colour text: a text is a colour exactly when the bracket pattern, matched directly,
// gives one (or it is a standard name), with the same components in [0, 1], on every text the
// pattern answers for (its matcher gives up on some long ones); any colour written as text reads
// back as a colour within the six written decimals.
#include "fuzz_check.hpp"

#include "px_utility/core_util/standard_colors.hpp"

#include "support/color_model.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using pxu::testing::Defined;
using pxu::testing::definedBracketColor;
using pxu_fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    char const* const c = text.c_str(); // the text up to its first NUL
    std::string const seen(c);

    PXColor* color = pxuStringToColor(c, false);
    if (pxuStandardColorIndexOfName(c) >= 0) {
        check(color != nullptr && color->getColorPtr() == pxuGetStandardColorPtr(c));
    } else {
        Color_tag rgb{};
        Defined const defined = definedBracketColor(seen, rgb);
        if (defined != Defined::unknown) {
            check((defined == Defined::colour) == (color != nullptr));
        }
        if (defined == Defined::colour) {
            Color_tag const* got = color->getColorPtr();
            check(got->red == rgb.red && got->green == rgb.green && got->blue == rgb.blue);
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
                // Six decimals are within half a millionth, plus the rounding of the doubles
                // (0.0800005 is written 0.080001, a little more than 5e-7 away).
                double const within = 5e-7 + 1e-15;
                Color_tag const* b = back->getColorPtr();
                check(std::fabs(b->red - got->red) <= within &&
                      std::fabs(b->green - got->green) <= within &&
                      std::fabs(b->blue - got->blue) <= within);
            }
            pxuReleaseColor(back);
        }
        int const index = pxuGetColorIndex(got, false);
        check(index == -1 || pxuGetStandardColorPtr(index) != nullptr);
        pxuReleaseColor(color);
    }
    return 0;
}
