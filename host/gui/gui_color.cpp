// gui colours: component reads and exact equality.
#include "gui/gui_color.hpp"

double get_ColorPtr_red(Color_tag const* c) noexcept {
    return c != nullptr ? c->red : 0.0;
}

double get_ColorPtr_green(Color_tag const* c) noexcept {
    return c != nullptr ? c->green : 0.0;
}

double get_ColorPtr_blue(Color_tag const* c) noexcept {
    return c != nullptr ? c->blue : 0.0;
}

bool Is_ColorPtrRGB_Equal(Color_tag const* a, Color_tag const* b) noexcept {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

bool Is_ColorPtrColor_Equal(Color_tag const* a, Color_tag const* b) noexcept {
    return Is_ColorPtrRGB_Equal(a, b);
}
