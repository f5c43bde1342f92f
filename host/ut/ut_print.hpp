/// ut printing: printf-style output to the host's command window, with a replaceable sink.
/// @file
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

/// printf formatting; the text goes to the current output sink in one piece. Returns the number
/// of bytes written, or a negative number when the format fails or a long text finds no buffer.
/// Texts longer than a small stack buffer are formatted into the ordinary heap, never the host
/// allocator, so printing does not take a host allocation failure injected for a test. The
/// exceptions of a sink pass through.
int utPrintf(char const* format, ...) __attribute__((format(printf, 1, 2)));
int utVprintf(char const* format, std::va_list args);

namespace ut {
/// Receives each piece of printed text. The default sink writes to stdout.
using OutputSink = std::function<void(std::string_view text)>;
/// Replaces the sink and returns the previous one; an empty function restores stdout.
OutputSink setOutputSink(OutputSink sink);
} // namespace ut
