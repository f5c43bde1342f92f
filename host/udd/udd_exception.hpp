/// udd failures: the Exception thrown by pointer, and the error status of property reads.
/// @file
#pragma once

#include <cstddef>

/// A failure of the object system, thrown as a pointer to a new Exception: the code that
/// catches it owns it and deletes it (`catch (Exception* e) { ...; delete e; }`). Made from the
/// host allocator: creating one may throw std::bad_alloc instead.
class Exception {
public:
    /// Copies message (null counts as empty).
    explicit Exception(char const* message);
    Exception(Exception const&) = delete;
    Exception& operator=(Exception const&) = delete;
    virtual ~Exception();

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    /// The message, zero-terminated UTF-8; valid while the exception lives.
    char const* getMessage() const noexcept;

private:
    char* message_;
};

/// The errors of one or more reads (UDInterface::getE). Keeps the number of errors and the
/// message of the last one; allocates nothing.
class UDErrorStatus {
public:
    UDErrorStatus() noexcept = default;

    /// 0 while no read has failed since construction (or clear()).
    int getNumberOfErrors() const noexcept { return errors_; }
    /// The last error's message, the empty text when there is none. The text is static or owned
    /// by the property information that failed: valid while that lives.
    char const* getLastMessage() const noexcept { return message_; }
    /// Counts one error with its message (not copied; see getLastMessage).
    void addError(char const* message) noexcept;
    void clear() noexcept;

private:
    int errors_ = 0;
    char const* message_ = "";
};
