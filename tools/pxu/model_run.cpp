// pxu checksum --model / --diff: building a model file with its printed lines captured.
#include "model_run.hpp"

#include "command.hpp"

#include "ut/ut_print.hpp"

#include <string>
#include <string_view>

namespace pxu_tool {

namespace {

// Collects what the host prints while it lives (the "<CSDBG>" lines), so that nothing reaches
// stdout before the whole run has succeeded. A line longer than lineLimit bytes (an array's data)
// keeps its first lineLimit bytes and says how many it left out; the rest is never kept, so a
// large array costs no memory here. lineLimit 0 keeps every line whole.
class PrintCapture {
public:
    explicit PrintCapture(std::size_t lineLimit)
        : lineLimit_(lineLimit),
          previous_(ut::setOutputSink([this](std::string_view t) { append(t); })) {}
    ~PrintCapture() { ut::setOutputSink(previous_); }
    PrintCapture(PrintCapture const&) = delete;
    PrintCapture& operator=(PrintCapture const&) = delete;
    PieceText& text() {
        endLine();
        return text_;
    }

private:
    void append(std::string_view t) {
        while (!t.empty()) {
            std::size_t const end = t.find('\n');
            std::string_view const part = t.substr(0, end);
            std::size_t const room =
                lineLimit_ == 0 ? part.size() : lineLimit_ - std::min(lineLimit_, line_);
            text_.append(part.substr(0, std::min(room, part.size())));
            line_ += part.size();
            if (end == std::string_view::npos) {
                return;
            }
            endLine();
            text_.append("\n");
            line_ = 0;
            t.remove_prefix(end + 1);
        }
    }
    void endLine() {
        if (lineLimit_ != 0 && line_ > lineLimit_) {
            text_.append(" [... " + std::to_string(line_ - lineLimit_) + " bytes]");
            line_ = lineLimit_;
        }
    }

    PieceText text_;
    std::size_t lineLimit_;
    std::size_t line_ = 0; // bytes of the current line so far
    ut::OutputSink previous_;
};

// Runs read (which reads path under options' input limit), input that is not text made a
// UsageError; "-" (standard input) only when the process has one.
template <class Read>
auto underInputLimit(std::string const& path, pxu_model::BuildOptions& options, Read&& read) {
    if (path == "-") {
        requireStandardInput();
    }
    options.maxInputBytes = inputLimit();
    try {
        return read();
    } catch (pxu_model::ModelInputError const& e) {
        if (e.kind != pxu_model::ModelInputError::kTooLarge) {
            throw UsageError(e.what());
        }
        throw UsageError((path == "-" ? std::string("standard input") : path) +
                         " holds more than " + std::to_string(e.offset) +
                         " bytes (the input limit; raise it with --max-input-bytes)");
    }
}

} // namespace

Built build(std::string const& path, pxu_model::BuildOptions options, bool fullArrays) {
    Built b;
    PrintCapture capture(fullArrays ? 0 : kDebugLineBytes);
    underInputLimit(path, options, [&] {
        static_cast<pxu_model::ModelChecksum&>(b) = pxu_model::checksumModelFile(path, options);
    });
    b.lines = std::move(capture.text());
    return b;
}

std::unique_ptr<pxu_model::ItemSource> openDiffInput(std::string const& path,
                                                     pxu_model::BuildOptions options) {
    return underInputLimit(path, options, [&] { return pxu_model::readItemSource(path, options); });
}

std::string viewValue(pxu_model::ItemView const& v) {
    if (v.nestedChecksum && v.valueUnknown) {
        return "not known";
    }
    if (!v.arrayValue || v.array.size() <= 2 * kExcerptBytes) {
        return v.value;
    }
    return "array " + excerpt(v.array);
}

pxu_model::BuildOptions buildOptions(ModelOptions const& o) {
    pxu_model::BuildOptions options;
    if (o.maxElements > 0) {
        options.maxElements = static_cast<std::size_t>(o.maxElements);
    }
    return options;
}

} // namespace pxu_tool
