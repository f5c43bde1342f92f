/// fl exceptions: the foundation library's exception hierarchy.
/// @file
#pragma once

#include <boost/exception/exception.hpp>

#include <new>
#include <string>

namespace fl::except {

/// Base of the host's exceptions. Virtual slots, in order: clone, rethrow, destructor (from
/// clone_base), what. Not derived from std::exception: host errors are not "standard" errors.
class IException : public boost::exception_detail::clone_base, public boost::exception {
public:
    IException() = default;
    IException(IException const&) = default;
    ~IException() noexcept override = default;
    /// The message, valid while the exception lives.
    virtual char const* what() const noexcept = 0;
};

/// Base of exceptions that carry a user-facing identifier and message. Adds, in slot order:
/// the two text conversions, ToUstringImpl, GetID and GetUnicodeMessageTxt.
class IUserException : public IException {
public:
    /// UTF-8 to UTF-16 and back (lenient).
    virtual std::wstring convert_str(std::string const& text) const;
    virtual std::string convert_str(std::wstring const& text) const;
    /// "identifier: message" as wide text.
    virtual std::wstring ToUstringImpl() const;
    virtual std::string GetID() const = 0;
    virtual std::wstring GetUnicodeMessageTxt() const = 0;
};

/// Memory exhaustion reported as a host exception; also a std::bad_alloc.
class bad_alloc : public IException, public std::bad_alloc {
public:
    boost::exception_detail::clone_base const* clone() const override;
    void rethrow() const override;
    char const* what() const noexcept override;
};

} // namespace fl::except
