/// Version numbers: the Plexa release number value type and the running build's version.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "pxsv/ustring.hpp"

namespace pxu {

/// A Plexa release number: major, minor and service pack, such as 6.4 or 6.4.1. A negative major
/// is the unknown version. Text form: major "." minor, then "." servicePack unless it is 0.
/// Double form: major + minor / 10 + servicePack / 1000 (minor below 10, servicePack below 100).
/// Nothing here fails or throws, except that the pxsvString results throw std::bad_alloc when
/// memory is exhausted.
class PXU_EXPORT PlexaVersion {
public:
    PlexaVersion(int majorNumber, int minorNumber) noexcept
        : major_(majorNumber), minor_(minorNumber), servicePack_(0) {}
    PlexaVersion(int majorNumber, int minorNumber, int servicePack) noexcept
        : major_(majorNumber), minor_(minorNumber), servicePack_(servicePack) {}
    PlexaVersion(PlexaVersion const&) noexcept = default;
    PlexaVersion& operator=(PlexaVersion const&) noexcept = default;

    int getMajor() const noexcept { return major_; }
    int getMinor() const noexcept { return minor_; }
    int getServicePack() const noexcept { return servicePack_; }
    bool isUnknown() const noexcept { return major_ < 0; }

    /// (-1, 0, 0).
    static PlexaVersion getUnknown() noexcept;
    /// The running build's version, a constant of the build.
    static PlexaVersion getCurrent() noexcept;

    /// (major, minor, 0).
    PlexaVersion get_NoServicePack() const noexcept;
    /// minor / 10.0 + major, then + servicePack / 1000.0.
    double getDouble() const noexcept;
    /// minor / 10.0 + major.
    double getDouble_NoServicePack() const noexcept;
    /// The text form, such as "6.4" or "6.4.1"; the unknown version is "-1.0".
    pxsvString getString() const;
    /// Always major "." minor.
    pxsvString getString_NoServicePack() const;

    /// major = floor(round(d * 10) / 10), x = (d - major) * 10, minor = round(x),
    /// servicePack = round((x - minor) * 100), rounding halves away from zero. A d that is not
    /// finite, or whose major does not fit an int, gives the unknown version.
    static PlexaVersion fromDouble(double d) noexcept;
    /// Reads "major.minor.servicePack" as "%d" reads each number: the major at the start (none:
    /// unknown), the minor after the first "." (20 reads as 2, and 9 as 1 when major is 2), the
    /// service pack after the next "." (an absent part stays 0). A number too large for an int
    /// makes the whole text unreadable: the unknown version.
    static PlexaVersion fromString(pxsvString const& text);

    /// True only when this major is at least 1 and all three fields are equal, so a version
    /// whose major is 0 or negative equals nothing, itself included.
    bool operator==(PlexaVersion const& other) const noexcept;
    bool operator!=(PlexaVersion const& other) const noexcept;
    /// False when either version is unknown; else (major, minor, servicePack) in order.
    bool operator<(PlexaVersion const& other) const noexcept;
    /// The comparisons below are false when this version is unknown.
    /// < or ==.
    bool operator<=(PlexaVersion const& other) const noexcept;
    /// Neither < nor ==: a known version is greater than an unknown one.
    bool operator>(PlexaVersion const& other) const noexcept;
    /// True when other is unknown; else (major, minor, servicePack) not below other's.
    bool operator>=(PlexaVersion const& other) const noexcept;

private:
    int major_;
    int minor_;
    int servicePack_;
};

/// The running build's version text (major "." minor), a static constant that lives for the
/// whole process; the caller does not free it.
PXU_EXPORT wchar_t const* getCurrentPlexaVersionString() noexcept;

/// The build's file format patch number; 0 in this release.
PXU_EXPORT int getFileFormatPatchVersion() noexcept;

} // namespace pxu
