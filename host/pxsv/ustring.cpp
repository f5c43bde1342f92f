// pxsvString: one process-wide table keeps exactly one counted representation per text.
//
// A representation is a host block: the header below followed by the UTF-16 units and a
// terminator. The table maps text to representation under one mutex. Copies only increment
// the count. The last release must erase the representation from the table before any lookup
// can find it again, so the decrement from 1 to 0 happens under the table's lock; every other
// decrement is lock-free.
#include "pxsv/ustring.hpp"

#include "pxsv/conversion.hpp"
#include "ut/ut_alloc.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_set>

struct pxsvString::Rep {
    std::atomic<std::size_t> refs;
    std::size_t length;
    std::size_t hash;

    wchar_t* units() noexcept { return reinterpret_cast<wchar_t*>(this + 1); }
};

namespace {

using Rep = pxsvString::Rep;

static_assert(alignof(Rep) >= alignof(wchar_t), "units follow the header unpadded");

// A table entry names its text, so that a lookup needs no representation of its own.
struct Entry {
    Rep* rep;
    wchar_t const* text;
    std::size_t length;
    std::size_t hash;
};

struct EntryHash {
    std::size_t operator()(Entry const& e) const noexcept { return e.hash; }
};

struct EntryEqual {
    bool operator()(Entry const& a, Entry const& b) const noexcept {
        return a.length == b.length && std::wmemcmp(a.text, b.text, a.length) == 0;
    }
};

struct Table {
    std::mutex mutex;
    std::unordered_set<Entry, EntryHash, EntryEqual> entries;
};

// Never destroyed: values with static storage in other libraries are released during exit.
Table& table() {
    static Table* const instance = new Table;
    return *instance;
}

std::size_t hashOf(wchar_t const* text, std::size_t length) noexcept {
    return std::hash<std::wstring_view>{}(std::wstring_view(text, length));
}

// The representation of text (length > 0) with one more reference; throws std::bad_alloc.
Rep* intern(wchar_t const* text, std::size_t length) {
    constexpr std::size_t kMaxLength =
        (std::numeric_limits<std::size_t>::max() - sizeof(Rep)) / sizeof(wchar_t) - 1;
    if (length > kMaxLength) {
        throw std::bad_alloc();
    }
    std::size_t const hash = hashOf(text, length);
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.entries.find(Entry{nullptr, text, length, hash});
    if (found != t.entries.end()) {
        found->rep->refs.fetch_add(1, std::memory_order_relaxed);
        return found->rep;
    }
    void* block = utMalloc(sizeof(Rep) + (length + 1) * sizeof(wchar_t));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    Rep* rep = new (block) Rep{{1}, length, hash};
    std::wmemcpy(rep->units(), text, length);
    rep->units()[length] = L'\0';
    try {
        t.entries.insert(Entry{rep, rep->units(), length, hash});
    } catch (...) {
        rep->~Rep();
        utFree(block);
        throw;
    }
    return rep;
}

Rep* intern(std::wstring_view text) {
    return text.empty() ? nullptr : intern(text.data(), text.size());
}

void retainRep(Rep* rep) noexcept {
    if (rep != nullptr) {
        rep->refs.fetch_add(1, std::memory_order_relaxed);
    }
}

void releaseRep(Rep* rep) noexcept {
    if (rep == nullptr) {
        return;
    }
    std::size_t n = rep->refs.load(std::memory_order_relaxed);
    while (n > 1) {
        if (rep->refs.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel,
                                            std::memory_order_relaxed)) {
            return;
        }
    }
    // Possibly the last reference: a lookup may still take a new one, but only under the lock.
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        t.entries.erase(Entry{rep, rep->units(), rep->length, rep->hash});
        rep->~Rep();
        utFree(rep);
    }
}

} // namespace

pxsvString::pxsvString(wchar_t const* text)
    : rep_(text == nullptr ? nullptr : intern(std::wstring_view(text))) {}

pxsvString::pxsvString(wchar_t const* text, std::size_t length)
    : rep_(text == nullptr || length == 0 ? nullptr : intern(text, length)) {}

pxsvString::pxsvString(std::wstring const& text) : rep_(intern(text)) {}

pxsvString::pxsvString(pxsvString const& other) noexcept : rep_(other.rep_) {
    retainRep(rep_);
}

pxsvString::pxsvString(pxsvString&& other) noexcept : rep_(other.rep_) {
    other.rep_ = nullptr;
}

pxsvString& pxsvString::operator=(pxsvString const& other) noexcept {
    retainRep(other.rep_); // first, so that self-assignment keeps the representation
    releaseRep(rep_);
    rep_ = other.rep_;
    return *this;
}

pxsvString& pxsvString::operator=(pxsvString&& other) noexcept {
    if (this != &other) {
        releaseRep(rep_);
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

pxsvString::~pxsvString() {
    releaseRep(rep_);
}

wchar_t const* pxsvString::c_str() const noexcept {
    return rep_ == nullptr ? L"" : rep_->units();
}

std::size_t pxsvString::length() const noexcept {
    return rep_ == nullptr ? 0 : rep_->length;
}

void pxsvString::release() noexcept {
    releaseRep(rep_);
    rep_ = nullptr;
}

pxsvString& pxsvString::append(pxsvString const& other) {
    if (other.rep_ == nullptr) {
        return *this;
    }
    if (rep_ == nullptr) {
        return *this = other;
    }
    std::wstring joined;
    joined.reserve(rep_->length + other.rep_->length);
    joined.append(rep_->units(), rep_->length).append(other.rep_->units(), other.rep_->length);
    return *this = pxsvString(joined);
}

pxsvString& pxsvString::append(wchar_t const* text) {
    if (text == nullptr || *text == L'\0') {
        return *this;
    }
    std::wstring joined(c_str(), length());
    joined.append(text);
    return *this = pxsvString(joined);
}

pxsvString pxsvString::substr(std::size_t pos, std::size_t count) const {
    std::size_t const n = length();
    if (pos >= n) {
        return pxsvString();
    }
    std::size_t const taken = std::min(count, n - pos);
    if (taken == n) {
        return *this;
    }
    return pxsvString(rep_->units() + pos, taken);
}

std::wstring pxsvString::str() const {
    return std::wstring(c_str(), length());
}

std::string pxsvString::get_converted_lcp_str() const {
    return ConvertUStringToStdString(*this, true);
}

bool operator<(pxsvString const& a, pxsvString const& b) noexcept {
    if (a.rep_ == b.rep_) {
        return false;
    }
    wchar_t const* pa = a.c_str();
    wchar_t const* pb = b.c_str();
    std::size_t const na = a.length();
    std::size_t const nb = b.length();
    std::size_t const n = std::min(na, nb);
    for (std::size_t i = 0; i < n; ++i) {
        auto const ua = static_cast<std::uint32_t>(pa[i]);
        auto const ub = static_cast<std::uint32_t>(pb[i]);
        if (ua != ub) {
            return ua < ub;
        }
    }
    return na < nb;
}

namespace pxsv {
std::size_t internedStringCount() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.entries.size();
}
} // namespace pxsv
