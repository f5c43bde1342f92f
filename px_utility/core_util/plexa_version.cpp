// Version numbers: the Plexa release number value type and the running build's version.
#include "px_utility/core_util/plexa_version.hpp"

#include "px_utility/core_util/decimal_int_internal.hpp"
#include "px_utility/version.hpp"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The running build's release number and its text: the project's release number.
#define PXU_TEXT(x) #x
#define PXU_NUMBER_TEXT(x) PXU_TEXT(x)
constexpr int kCurrentMajor = PX_UTILITY_VERSION_MAJOR;
constexpr int kCurrentMinor = PX_UTILITY_VERSION_MINOR;
constexpr int kCurrentServicePack = PX_UTILITY_VERSION_PATCH;
constexpr wchar_t kCurrentVersionText[] =
    L"" PXU_NUMBER_TEXT(PX_UTILITY_VERSION_MAJOR) "." PXU_NUMBER_TEXT(PX_UTILITY_VERSION_MINOR);
constexpr int kFileFormatPatchVersion = 0;

// Lexicographic comparison of (major, minor, servicePack): negative, 0 or positive.
int compareFields(pxu::PlexaVersion const& a, pxu::PlexaVersion const& b) noexcept {
    if (a.getMajor() != b.getMajor()) {
        return a.getMajor() < b.getMajor() ? -1 : 1;
    }
    if (a.getMinor() != b.getMinor()) {
        return a.getMinor() < b.getMinor() ? -1 : 1;
    }
    if (a.getServicePack() != b.getServicePack()) {
        return a.getServicePack() < b.getServicePack() ? -1 : 1;
    }
    return 0;
}

pxsvString versionText(int majorNumber, int minorNumber, int servicePack) {
    std::wstring text = boost::lexical_cast<std::wstring>(majorNumber);
    text += L'.';
    text += boost::lexical_cast<std::wstring>(minorNumber);
    if (servicePack != 0) {
        text += L'.';
        text += boost::lexical_cast<std::wstring>(servicePack);
    }
    return pxsvString(text);
}

// A rounded double known to lie within the int range, as an int.
int toInt(double integral) noexcept {
    return static_cast<int>(integral);
}

} // namespace

namespace pxu {

PlexaVersion PlexaVersion::getUnknown() noexcept {
    return PlexaVersion(-1, 0, 0);
}

PlexaVersion PlexaVersion::getCurrent() noexcept {
    return PlexaVersion(kCurrentMajor, kCurrentMinor, kCurrentServicePack);
}

PlexaVersion PlexaVersion::get_NoServicePack() const noexcept {
    return PlexaVersion(major_, minor_, 0);
}

double PlexaVersion::getDouble() const noexcept {
    return getDouble_NoServicePack() + servicePack_ / 1000.0;
}

double PlexaVersion::getDouble_NoServicePack() const noexcept {
    return minor_ / 10.0 + major_;
}

pxsvString PlexaVersion::getString() const {
    return versionText(major_, minor_, servicePack_);
}

pxsvString PlexaVersion::getString_NoServicePack() const {
    return versionText(major_, minor_, 0);
}

PlexaVersion PlexaVersion::fromDouble(double d) noexcept {
    if (!std::isfinite(d)) {
        return getUnknown();
    }
    double const majorPart = std::floor(std::round(d * 10) / 10);
    // Converting a double outside the int range to int is undefined: such a d has no version.
    if (!(majorPart >= std::numeric_limits<int>::min() &&
          majorPart <= std::numeric_limits<int>::max())) {
        return getUnknown();
    }
    // Within the int range, d - majorPart lies near [-0.05, 1), so x lies near [-0.5, 10).
    double const x = (d - majorPart) * 10;
    int const minorNumber = toInt(std::round(x));
    int const servicePack = toInt(std::round((x - minorNumber) * 100));
    return PlexaVersion(toInt(majorPart), minorNumber, servicePack);
}

PlexaVersion PlexaVersion::fromString(pxsvString const& text) {
    std::string const narrow = text.get_converted_lcp_str();
    // Scanning stops at the first zero, as the C library's text functions would.
    char const* const start = narrow.c_str();
    int majorNumber = -1;
    int minorNumber = 0;
    int servicePack = 0;

    detail::DecimalIntRead const majorRead = detail::readDecimalInt(start);
    if (majorRead.status == detail::DecimalIntRead::outOfRange) {
        return getUnknown();
    }
    if (majorRead.status == detail::DecimalIntRead::ok) {
        majorNumber = majorRead.value;
    }
    char const* const firstDot = std::strchr(start, '.');
    if (firstDot == nullptr) {
        return PlexaVersion(majorNumber, minorNumber, servicePack);
    }
    detail::DecimalIntRead const minorRead = detail::readDecimalInt(firstDot + 1);
    if (minorRead.status == detail::DecimalIntRead::outOfRange) {
        return getUnknown();
    }
    if (minorRead.status == detail::DecimalIntRead::ok) {
        minorNumber = minorRead.value;
    }
    // Old release texts: "x.20" stands for x.2, and "2.9" for 2.1.
    if (minorNumber == 20) {
        minorNumber = 2;
    } else if (minorNumber == 9 && majorNumber == 2) {
        minorNumber = 1;
    }
    char const* const secondDot = std::strchr(firstDot + 1, '.');
    if (secondDot != nullptr) {
        detail::DecimalIntRead const packRead = detail::readDecimalInt(secondDot + 1);
        if (packRead.status == detail::DecimalIntRead::outOfRange) {
            return getUnknown();
        }
        if (packRead.status == detail::DecimalIntRead::ok) {
            servicePack = packRead.value;
        }
    }
    return PlexaVersion(majorNumber, minorNumber, servicePack);
}

bool PlexaVersion::operator==(PlexaVersion const& other) const noexcept {
    return major_ >= 1 && compareFields(*this, other) == 0;
}

bool PlexaVersion::operator!=(PlexaVersion const& other) const noexcept {
    return !(*this == other);
}

bool PlexaVersion::operator<(PlexaVersion const& other) const noexcept {
    if (isUnknown() || other.isUnknown()) {
        return false;
    }
    return compareFields(*this, other) < 0;
}

bool PlexaVersion::operator<=(PlexaVersion const& other) const noexcept {
    if (isUnknown()) {
        return false;
    }
    return *this < other || *this == other;
}

bool PlexaVersion::operator>(PlexaVersion const& other) const noexcept {
    if (isUnknown()) {
        return false;
    }
    return !(*this < other) && !(*this == other);
}

bool PlexaVersion::operator>=(PlexaVersion const& other) const noexcept {
    if (isUnknown()) {
        return false;
    }
    if (other.isUnknown()) {
        return true;
    }
    return compareFields(*this, other) >= 0;
}

wchar_t const* getCurrentPlexaVersionString() noexcept {
    return kCurrentVersionText;
}

int getFileFormatPatchVersion() noexcept {
    return kFileFormatPatchVersion;
}

} // namespace pxu
