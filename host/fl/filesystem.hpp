/// fl filesystem: path texts and their parts, and the Korva installation path.
/// @file
#pragma once

#include "fl/i18n.hpp"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace fl::filesystem {

/// A path as text (wchar_t: UTF-16; char: UTF-8). Both '\\\\' and '/' separate directories; a
/// leading drive ("C:") is no part of the file name. Only the text is examined: nothing here
/// touches the file system. basic_path\<wchar_t> and basic_path\<char> are provided.
template <class CharT> class basic_path {
    static_assert(std::is_same_v<CharT, wchar_t> || std::is_same_v<CharT, char>,
                  "basic_path holds wchar_t or char text");

public:
    using value_type = CharT;
    using string_type = std::basic_string<CharT>;

    basic_path() = default;
    basic_path(CharT const* text) : text_(text != nullptr ? text : string_type()) {} // null: empty
    basic_path(string_type text) : text_(std::move(text)) {}

    string_type const& native() const noexcept { return text_; }
    CharT const* c_str() const noexcept { return text_.c_str(); }
    bool empty() const noexcept { return text_.empty(); }

    /// The text as UTF-16 and as UTF-8.
    std::wstring wstring() const {
        if constexpr (std::is_same_v<CharT, wchar_t>) {
            return text_;
        } else {
            return i18n::to_wstring(text_);
        }
    }
    std::string string() const {
        if constexpr (std::is_same_v<CharT, char>) {
            return text_;
        } else {
            return i18n::to_string(text_);
        }
    }

    /// The last part: the text after the last separator (and after a drive); empty when the
    /// path ends in a separator.
    basic_path filename() const { return basic_path(text_.substr(filename_start())); }
    /// The file name without its last extension. "." and "..", and names whose only dot is the
    /// first character (".profile"), are their own stem.
    basic_path stem() const {
        string_type name = text_.substr(filename_start());
        std::size_t const dot = extension_dot(name);
        if (dot != string_type::npos) {
            name.erase(dot);
        }
        return basic_path(std::move(name));
    }
    /// The last extension with its dot ("a.tar.gz": ".gz"), or empty.
    basic_path extension() const {
        string_type name = text_.substr(filename_start());
        std::size_t const dot = extension_dot(name);
        return basic_path(dot == string_type::npos ? string_type() : name.substr(dot));
    }
    /// The path without its file name and without the separators before it (a root separator
    /// and a drive are kept: "C:\\a" gives "C:\\", "/a" gives "/").
    basic_path parent_path() const {
        std::size_t const root = root_end();
        std::size_t end = filename_start();
        while (end > root && is_separator(text_[end - 1])) {
            --end;
        }
        return basic_path(text_.substr(0, end));
    }

    /// Appends other after a '\\\\' (none when this path is empty or already ends in a
    /// separator, or when other is empty).
    basic_path& operator/=(basic_path const& other) {
        if (!text_.empty() && !other.text_.empty() && !is_separator(text_.back())) {
            text_.push_back(static_cast<CharT>('\\'));
        }
        text_ += other.text_;
        return *this;
    }
    friend basic_path operator/(basic_path left, basic_path const& right) {
        left /= right;
        return left;
    }

    // Exact text comparison.
    friend bool operator==(basic_path const& a, basic_path const& b) { return a.text_ == b.text_; }
    friend bool operator!=(basic_path const& a, basic_path const& b) { return a.text_ != b.text_; }

    static bool is_separator(CharT c) noexcept {
        return c == static_cast<CharT>('\\') || c == static_cast<CharT>('/');
    }

private:
    /// Length of a leading drive ("C:"), or 0.
    std::size_t drive_end() const noexcept {
        if (text_.size() >= 2 && text_[1] == static_cast<CharT>(':')) {
            CharT const c = text_[0];
            if ((c >= static_cast<CharT>('A') && c <= static_cast<CharT>('Z')) ||
                (c >= static_cast<CharT>('a') && c <= static_cast<CharT>('z'))) {
                return 2;
            }
        }
        return 0;
    }
    /// The drive and one separator directly after it.
    std::size_t root_end() const noexcept {
        std::size_t const drive = drive_end();
        return drive < text_.size() && is_separator(text_[drive]) ? drive + 1 : drive;
    }
    std::size_t filename_start() const noexcept {
        std::size_t const drive = drive_end();
        for (std::size_t i = text_.size(); i > drive; --i) {
            if (is_separator(text_[i - 1])) {
                return i;
            }
        }
        return drive;
    }
    /// Position of the dot that starts the extension of a file name, or npos.
    static std::size_t extension_dot(string_type const& name) {
        static constexpr CharT dot[] = {'.', 0};
        static constexpr CharT dotdot[] = {'.', '.', 0};
        if (name == dot || name == dotdot) {
            return string_type::npos;
        }
        std::size_t const pos = name.rfind(static_cast<CharT>('.'));
        return pos == 0 ? string_type::npos : pos;
    }

    string_type text_;
};

using path = basic_path<wchar_t>;

/// The Korva installation root (svKorvaRoot, see sv/install_root.hpp) as a UTF-16 path.
/// Throws std::bad_alloc when memory is exhausted.
basic_path<wchar_t> get_install_path();

} // namespace fl::filesystem
