// Test support: print and log captures.
#include "capture.hpp"

#include <utility>

namespace pxu::testing {

// Room is reserved up front, so that text printed while a C++ allocation failure is armed does
// not make the capture itself fail (the print would then swallow the failure and lose a line).
OutputCapture::OutputCapture()
    : previous_(ut::setOutputSink([this](std::string_view text) { text_.append(text); })) {
    text_.reserve(kReserved);
}

OutputCapture::~OutputCapture() {
    ut::setOutputSink(std::move(previous_));
}

LogCapture::LogCapture() : previous_(fl::log::set_capture(true)) {
    fl::log::clear_captured_lines();
}

LogCapture::~LogCapture() {
    fl::log::clear_captured_lines();
    fl::log::set_capture(previous_);
}

std::vector<fl::log::line> LogCapture::lines() const {
    return fl::log::captured_lines();
}

std::vector<std::string> LogCapture::texts(std::string const& logger) const {
    std::vector<std::string> result;
    for (fl::log::line& l : fl::log::captured_lines()) {
        if (l.logger == logger) {
            result.push_back(std::move(l.text));
        }
    }
    return result;
}

void LogCapture::clear() {
    fl::log::clear_captured_lines();
}

WarningCapture::WarningCapture()
    : previous_(pxsv::setWarningSink([this](std::string_view identifier, std::string_view message) {
          warnings_.emplace_back(std::string(identifier), std::string(message));
      })) {}

WarningCapture::~WarningCapture() {
    pxsv::setWarningSink(std::move(previous_));
}

} // namespace pxu::testing
