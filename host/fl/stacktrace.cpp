// fl stack traces: Boost.Stacktrace collects the return addresses; symbols and modules are
// looked up with dladdr, which needs no helper process and works inside shared libraries.
#include "fl/stacktrace.hpp"

#include <boost/core/demangle.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

namespace fl::diag {

namespace {

char const* baseName(char const* path) {
    char const* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string hex(std::uintptr_t value) {
    char text[2 + 16 + 1];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, value);
    return text;
}

std::string describe(void const* address) {
    auto const pc = reinterpret_cast<std::uintptr_t>(address);
    Dl_info info{};
    // A return address may lie just past the end of its function (a call that never returns),
    // so the byte before it is looked up.
    if (pc == 0 || dladdr(reinterpret_cast<void const*>(pc - 1), &info) == 0 ||
        info.dli_fname == nullptr) {
        return std::string();
    }
    std::string module = baseName(info.dli_fname);
    module += '+';
    module += hex(pc - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    if (info.dli_sname == nullptr) {
        return module;
    }
    std::string text = boost::core::demangle(info.dli_sname);
    text += '+';
    text += hex(pc - reinterpret_cast<std::uintptr_t>(info.dli_saddr));
    text += " (";
    text += module;
    text += ')';
    return text;
}

} // namespace

stacktrace_base::stacktrace_base(std::size_t max_frames, std::size_t skip, bool resolve) {
    if (max_frames == 0) {
        return;
    }
    // The addresses go into a buffer of our own: a trace object would swallow a failed
    // allocation and come back short. The buffer grows until the stack or max_frames fits;
    // one more frame is skipped, this constructor's own.
    std::size_t capacity = std::min<std::size_t>(max_frames, 128);
    std::vector<void*> buffer;
    std::size_t count = 0;
    for (;;) {
        buffer.assign(capacity + 1, nullptr); // and the dump's terminating null
        std::size_t const stored =
            boost::stacktrace::safe_dump_to(skip + 1, buffer.data(), buffer.size() * sizeof(void*));
        count = stored == 0 ? 0 : stored - 1;
        if (count < capacity || capacity == max_frames) {
            break;
        }
        capacity = capacity > max_frames / 2 ? max_frames : capacity * 2;
    }
    frames_.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    if (resolve) {
        where_.reserve(frames_.size());
        for (void const* address : frames_) {
            where_.push_back(describe(address));
        }
    }
}

stacktrace_base::~stacktrace_base() = default;

void stacktrace_base::format(std::ostream& out) const {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        char head[48];
        std::snprintf(head, sizeof head, "%2zu# 0x%016" PRIxPTR, i,
                      reinterpret_cast<std::uintptr_t>(frames_[i]));
        out << head;
        if (i < where_.size() && !where_[i].empty()) {
            out << " in " << where_[i];
        }
        out << '\n';
    }
}

std::string stacktrace_base::to_string() const {
    std::ostringstream out;
    out.exceptions(std::ios::badbit); // a failed allocation is rethrown, not a cut text
    format(out);
    return out.str();
}

} // namespace fl::diag
