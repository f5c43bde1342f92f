// fl exceptions: the shared conversions of IUserException and the host's bad_alloc.
#include "fl/except.hpp"
#include "fl/utf_internal.hpp"

namespace fl::except {

std::wstring IUserException::convert_str(std::string const& text) const {
    return utf::utf8ToUtf16(text, true);
}

std::string IUserException::convert_str(std::wstring const& text) const {
    return utf::utf16ToUtf8(text, true);
}

std::wstring IUserException::ToUstringImpl() const {
    std::wstring text = convert_str(GetID());
    text += L": ";
    text += GetUnicodeMessageTxt();
    return text;
}

boost::exception_detail::clone_base const* bad_alloc::clone() const {
    return new bad_alloc(*this);
}

void bad_alloc::rethrow() const {
    throw *this;
}

char const* bad_alloc::what() const noexcept {
    return "Out of memory.";
}

} // namespace fl::except
