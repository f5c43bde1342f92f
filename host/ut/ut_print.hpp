// ut printing: printf-style output to the host's command window, with a replaceable sink.
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

// printf formatting; the text goes to the current output sink. Returns the number of bytes
// written, or a negative number when the format fails.
int utPrintf(char const* format, ...) __attribute__((format(printf, 1, 2)));
int utVprintf(char const* format, std::va_list args);

namespace ut {
// Receives each piece of printed text. The default sink writes to stdout.
using OutputSink = std::function<void(std::string_view text)>;
// Replaces the sink and returns the previous one; an empty function restores stdout.
OutputSink setOutputSink(OutputSink sink);
} // namespace ut
