/// sv prompt: requests for user input, and the guard that traps them.
/// @file
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace services::prompt {

/// While it lives, requests for user input are answered (trap true) with a failure instead of
/// waiting for the user, or (trap false) allowed again inside an outer trapping guard. requester
/// names who set the guard; -1 is an anonymous requester. Guards nest per thread; the newest
/// decides, and the previous state comes back at its end (RAII order).
class InputRequesterGuard {
public:
    InputRequesterGuard(int requester, bool trap) noexcept;
    ~InputRequesterGuard();
    InputRequesterGuard(InputRequesterGuard const&) = delete;
    InputRequesterGuard& operator=(InputRequesterGuard const&) = delete;

private:
    InputRequesterGuard const* outer_;
    int requester_;
    bool trap_;
    friend bool inputTrapped() noexcept;
    friend int trappingRequester() noexcept;
};

/// Whether input requests are trapped on this thread now, and by which requester (0 when not).
bool inputTrapped() noexcept;
int trappingRequester() noexcept;

/// Where replies come from: given the prompt, the reply line without its line break, or nothing
/// at the end of input. The default source reads a line from standard input.
using InputSource = std::function<std::optional<std::string>(std::string_view prompt)>;
/// Replaces the source and returns the previous one; an empty function restores the default.
InputSource setInputSource(InputSource source);

/// One input request: trapped, throws pxsv::DiagnosticException "korva:services:InputTrapped"
/// (and counts it); otherwise prints the prompt through utPrintf, asks the source and returns
/// its reply; the end of input throws pxsv::DiagnosticException "korva:services:NoInput".
/// May throw std::bad_alloc.
std::string requestInput(std::string const& prompt);

/// Input requests trapped since the process started (for tests).
std::size_t trappedRequestCount() noexcept;

} // namespace services::prompt
