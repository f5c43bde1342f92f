// fl diagnostic logger on Boost.Log: each logger is a severity source (the level is the
// severity) tagged with its name; one sink of the host receives the records and hands them on
// as lines to the capture buffer or the host's line sink.
#include "fl/log.hpp"
#include "fl/utf_internal.hpp"

#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace fl::log {

namespace {

namespace blog = boost::log;

char const kLoggerAttribute[] = "fl.Logger";

// Process-wide state. Never destroyed: loggers held in other libraries' statics may outlive
// any static object of this file.
struct Registry {
    std::mutex mutex;
    std::map<std::string, unsigned> masks;                   // set_level_mask by name
    std::multimap<std::string, std::atomic<unsigned>*> live; // masks of live loggers

    std::mutex outputMutex;
    line_sink sink;
    bool capturing = false;
    std::vector<line> captured;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

void deliver(line&& l) {
    Registry& r = registry();
    line_sink sink;
    {
        std::lock_guard<std::mutex> lock(r.outputMutex);
        if (r.capturing) {
            r.captured.push_back(std::move(l));
            return;
        }
        sink = r.sink;
    }
    if (sink) {
        sink(l);
    } else {
        std::fprintf(stderr, "%s: %s\n", l.logger.c_str(), l.text.c_str());
    }
}

// Turns the host's records (those carrying the logger attribute) into lines.
class LineBackend : public blog::sinks::basic_sink_backend<blog::sinks::synchronized_feeding> {
public:
    void consume(blog::record_view const& record) {
        line l;
        if (auto name = blog::extract<std::string>(kLoggerAttribute, record)) {
            l.logger = *name;
        }
        l.level = 0;
        if (auto level = blog::extract<unsigned>("Severity", record)) {
            l.level = *level;
        }
        if (auto message = record[blog::expressions::smessage]) {
            l.text = *message;
        }
        deliver(std::move(l));
    }
};

void installSinkOnce() {
    static bool const installed = [] {
        auto sink = boost::make_shared<blog::sinks::synchronous_sink<LineBackend>>();
        sink->set_filter(blog::expressions::has_attr(kLoggerAttribute));
        blog::core::get()->add_sink(sink);
        return true;
    }();
    (void)installed;
}

} // namespace

template <class CharT> struct basic_diagnostic_logger<CharT>::impl {
    blog::sources::severity_logger_mt<unsigned> source;
};

template <class CharT>
basic_diagnostic_logger<CharT>::basic_diagnostic_logger(std::string name)
    : name_(std::move(name)), impl_(std::make_unique<impl>()) {
    installSinkOnce();
    impl_->source.add_attribute(kLoggerAttribute, blog::attributes::constant<std::string>(name_));
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto const found = r.masks.find(name_);
    if (found != r.masks.end()) {
        mask_.store(found->second, std::memory_order_relaxed);
    }
    r.live.emplace(name_, &mask_);
}

template <class CharT> basic_diagnostic_logger<CharT>::~basic_diagnostic_logger() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto range = r.live.equal_range(name_);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == &mask_) {
            r.live.erase(it);
            break;
        }
    }
}

template <class CharT> void basic_diagnostic_logger<CharT>::unindent() noexcept {
    std::size_t depth = depth_.load(std::memory_order_relaxed);
    while (depth != 0 &&
           !depth_.compare_exchange_weak(depth, depth - 1, std::memory_order_relaxed)) {
    }
}

template <class CharT>
void basic_diagnostic_logger<CharT>::log(unsigned level, string_view_type text) {
    if (!enabled(level)) {
        return;
    }
    std::string out(2 * indentation(), ' ');
    if constexpr (std::is_same_v<CharT, char>) {
        out.append(text.data(), text.size());
    } else {
        out += utf::utf16ToUtf8(std::wstring_view(text.data(), text.size()), true);
    }
    blog::record record = impl_->source.open_record(blog::keywords::severity = level);
    if (record) {
        blog::record_ostream stream(record);
        stream << out;
        stream.flush();
        impl_->source.push_record(std::move(record));
    }
}

template class basic_diagnostic_logger<char>;
template class basic_diagnostic_logger<wchar_t>;

void set_level_mask(std::string const& logger_name, unsigned mask) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.masks[logger_name] = mask;
    auto range = r.live.equal_range(logger_name);
    for (auto it = range.first; it != range.second; ++it) {
        it->second->store(mask, std::memory_order_relaxed);
    }
}

line_sink set_line_sink(line_sink sink) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.outputMutex);
    return std::exchange(r.sink, std::move(sink));
}

bool set_capture(bool on) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.outputMutex);
    return std::exchange(r.capturing, on);
}

std::vector<line> captured_lines() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.outputMutex);
    return r.captured;
}

void clear_captured_lines() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.outputMutex);
    r.captured.clear();
}

} // namespace fl::log
