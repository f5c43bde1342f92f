/// kd built-ins: the Korva functions the host provides itself ("which", "px", "input").
/// @file
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// Registered by the dispatcher when it is made (Kdispatcher::getDispatcher):
///
/// which(name)  name is a character array. With one output (or none) the answer is a character
///              array: the full path of a function registered with a file; "built-in (NAME)"
///              for a built-in function, NAME being its name; "variable" when the current
///              workspace has a variable of that name (and no function has it); and the empty
///              text for a name nothing knows. With no output requested the answer is printed
///              through utPrintf followed by a line break ("'NAME' not found." for an unknown
///              name) and nothing is returned. No input: "korva:vx:NotEnoughInputs"; more than
///              one: "korva:vx:TooManyInputs"; a non-text input: "korva:vx:InvalidArgument".
/// px(command)  Plexa's command function as far as the host knows it: the one command
///              "px_refresh_customizations" (refreshes nothing here, but every call is recorded
///              below). No outputs. Another command: "korva:kd:UnknownPxCommand".
/// input(prompt) or input(prompt, 's')
///              prints the prompt through utPrintf and answers the reply line as a character
///              array (both forms answer the text as typed: the reply is not evaluated). While
///              a services::prompt::InputRequesterGuard traps input requests it fails with
///              "korva:services:InputTrapped" (sv/prompt.hpp).
class Kdispatcher;

namespace kd {

/// Commands px received since the process started (or the last reset), in order, accepted or
/// not.
std::vector<std::string> pxCommandLog();
/// How many "px_refresh_customizations" commands px ran.
std::size_t pxRefreshCount() noexcept;
/// Forgets the recorded px commands.
void resetPxRecords() noexcept;

/// Registers (again) the built-ins into dispatcher (the dispatcher does it when it is made; a
/// test that replaced one may call it to restore them). Throws as registerFunction.
void registerBuiltins(Kdispatcher& dispatcher);

} // namespace kd
