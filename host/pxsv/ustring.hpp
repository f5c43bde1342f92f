/// pxsvString: the host's interned wide (UTF-16) text value.
/// @file
#pragma once

#include <cstddef>
#include <string>

/// Wide text is UTF-16: each wchar_t holds one UTF-16 code unit, whatever the width of wchar_t.
///
/// A pxsvString is one handle to an interned representation: the host keeps exactly one
/// representation per distinct text, so two values hold the same handle exactly when their texts
/// are equal (case-sensitively). Copies share the handle and are cheap; a representation is
/// freed when its last value goes. Safe to use from several threads. Representations are host
/// allocations; when memory is exhausted, constructors and mutators throw std::bad_alloc.
class pxsvString {
public:
    pxsvString() noexcept = default;
    pxsvString(wchar_t const* text); ///< null is the empty text
    pxsvString(wchar_t const* text, std::size_t length);
    pxsvString(std::wstring const& text);
    pxsvString(pxsvString const& other) noexcept;
    pxsvString(pxsvString&& other) noexcept;
    pxsvString& operator=(pxsvString const& other) noexcept;
    pxsvString& operator=(pxsvString&& other) noexcept;
    ~pxsvString();

    /// Zero-terminated text; valid while this value lives and is unchanged. Never null.
    wchar_t const* c_str() const noexcept;
    std::size_t length() const noexcept;
    bool empty() const noexcept { return rep_ == nullptr; }
    /// Makes the value empty.
    void release() noexcept;
    pxsvString& append(pxsvString const& other);
    pxsvString& append(wchar_t const* text);
    /// Up to count characters from pos (pos past the end gives the empty text).
    pxsvString substr(std::size_t pos, std::size_t count = std::wstring::npos) const;
    std::wstring str() const;
    operator std::wstring() const { return str(); }
    /// The text as narrow text in the local code page (UTF-8 here).
    std::string get_converted_lcp_str() const;

    /// The interned representation: equal exactly when the texts are equal.
    void const* handle() const noexcept { return rep_; }
    friend bool operator==(pxsvString const& a, pxsvString const& b) noexcept {
        return a.rep_ == b.rep_;
    }
    friend bool operator!=(pxsvString const& a, pxsvString const& b) noexcept {
        return a.rep_ != b.rep_;
    }
    // Orders by text (UTF-16 unit values), not by handle.
    friend bool operator<(pxsvString const& a, pxsvString const& b) noexcept;

    struct Rep;

private:
    Rep* rep_ = nullptr; ///< null for the empty text
};

namespace pxsv {
/// Number of distinct texts currently interned.
std::size_t internedStringCount();
} // namespace pxsv
