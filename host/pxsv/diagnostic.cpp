// pxsv diagnostics and pxsv::DiagnosticException.
//
// A diagnostic handed to callers (a "handle") is one host block (utMalloc, so that injected
// allocation failures reach diagnostic creation) holding a vector of items; the item texts use
// the ordinary heap. A cause is stored by value inside its item, so only top-level handles are
// counted as live. Static handles sit on an intrusive list that is emptied at unload; the shared
// out-of-memory diagnostic lives on the ordinary heap and is never freed.
#include "pxsv/diagnostic.hpp"

#include "fl/except.hpp"
#include "fl/utf_internal.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "ut/ut_alloc.hpp"

#include <atomic>
#include <climits>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace pxsv::detail {
struct DiagnosticItem;
} // namespace pxsv::detail

struct pxsvDiagnosticImpl {
    enum class Kind : unsigned char {
        kCause,  // stored by value inside an item
        kHandle, // an ordinary diagnostic owned by whoever holds it
        kStatic, // marked by pxsvSetDiagnosticStatic
        kShared, // the out-of-memory diagnostic
    };
    std::vector<pxsv::detail::DiagnosticItem> items;
    Kind kind = Kind::kCause;
    // Links of the list of static handles.
    pxsvDiagnosticImpl* prevStatic = nullptr;
    pxsvDiagnosticImpl* nextStatic = nullptr;
};

namespace pxsv::detail {
struct DiagnosticItem {
    std::string id;
    std::string message;
    std::vector<double> numbers;
    std::vector<pxsvDiagnosticImpl> causes;
};
} // namespace pxsv::detail

namespace {

using Item = pxsv::detail::DiagnosticItem;
using Kind = pxsvDiagnosticImpl::Kind;
using Items = std::vector<Item>;

std::atomic<std::size_t> gLive{0};

// ---- handles -----------------------------------------------------------------------------

pxsvDiagnosticImpl* makeHandle(Items&& items) noexcept {
    void* block = utMalloc(sizeof(pxsvDiagnosticImpl));
    if (block == nullptr) {
        return nullptr;
    }
    auto* d = new (block) pxsvDiagnosticImpl;
    d->items = std::move(items);
    d->kind = Kind::kHandle;
    gLive.fetch_add(1, std::memory_order_relaxed);
    return d;
}

void destroyHandle(pxsvDiagnosticImpl* d) noexcept {
    if (d->kind == Kind::kHandle) {
        gLive.fetch_sub(1, std::memory_order_relaxed);
    }
    d->~pxsvDiagnosticImpl();
    utFree(d);
}

// A new handle with the items of d (null when memory is exhausted).
pxsvDiagnosticImpl* copyHandle(pxsvDiagnosticImpl const* d) noexcept {
    try {
        return makeHandle(Items(d->items));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

bool consumable(pxsvDiagnosticImpl const* d) noexcept {
    return d->kind == Kind::kHandle;
}

// Makes a handle from items built by build(); null when memory is exhausted.
template <class Build> pxsvDiagnosticImpl* create(Build&& build) {
    try {
        return makeHandle(build());
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

Items oneItem(std::string id, std::string message, std::vector<double> numbers = {}) {
    Items items(1);
    items[0].id = std::move(id);
    items[0].message = std::move(message);
    items[0].numbers = std::move(numbers);
    return items;
}

void appendAfterBlank(std::string& message, std::string const& text) {
    if (text.empty()) {
        return;
    }
    if (!message.empty()) {
        message.push_back(' ');
    }
    message.append(text);
}

// ---- static diagnostics ------------------------------------------------------------------

// Constant-initialized, so usable before and during this library's own static initialisation.
std::mutex gStaticMutex;
pxsvDiagnosticImpl* gStaticHead = nullptr;

void unlinkStatic(pxsvDiagnosticImpl* d) noexcept {
    if (d->prevStatic != nullptr) {
        d->prevStatic->nextStatic = d->nextStatic;
    } else {
        gStaticHead = d->nextStatic;
    }
    if (d->nextStatic != nullptr) {
        d->nextStatic->prevStatic = d->prevStatic;
    }
    d->prevStatic = d->nextStatic = nullptr;
}

// Frees the static diagnostics that remain when the library unloads. Built at load, so it is
// destroyed after the libraries that use this one.
struct StaticsAtUnload {
    StaticsAtUnload() = default;
    StaticsAtUnload(StaticsAtUnload const&) = delete;
    StaticsAtUnload& operator=(StaticsAtUnload const&) = delete;
    ~StaticsAtUnload() {
        std::lock_guard<std::mutex> lock(gStaticMutex);
        while (gStaticHead != nullptr) {
            pxsvDiagnosticImpl* d = gStaticHead;
            unlinkStatic(d);
            destroyHandle(d);
        }
    }
};
StaticsAtUnload gStaticsAtUnload;

// ---- the shared out-of-memory diagnostic -------------------------------------------------

pxsvDiagnosticImpl* sharedOutOfMemory() {
    // Ordinary heap, never freed: it must exist when nothing else can be allocated.
    static pxsvDiagnosticImpl* const shared = [] {
        auto* d = new pxsvDiagnosticImpl;
        korva::services::OutOfMemory const id;
        d->items = oneItem(id.text(), id.renderedMessage());
        d->kind = Kind::kShared;
        return d;
    }();
    return shared;
}
[[maybe_unused]] pxsvDiagnosticImpl* const gOutOfMemoryMadeAtLoad = sharedOutOfMemory();

// ---- warnings ----------------------------------------------------------------------------

struct SinkSlot {
    std::mutex mutex;
    pxsv::WarningSink sink; // empty: the default sink
};

SinkSlot& sinkSlot() {
    static SinkSlot* const slot = new SinkSlot; // never destroyed: warnings may come at exit
    return *slot;
}

void defaultSink(std::string_view /*identifier*/, std::string_view message) {
    std::string line = "Warning: ";
    line.append(message).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void reportItems(pxsv::WarningSink const& sink, pxsvDiagnosticImpl const& d) {
    for (Item const& item : d.items) {
        sink(item.id, item.message);
        for (pxsvDiagnosticImpl const& cause : item.causes) {
            reportItems(sink, cause);
        }
    }
}

// ---- reading -----------------------------------------------------------------------------

Item const* itemAt(pxsvDiagnosticImpl const* d, int index) noexcept {
    if (d == nullptr || index < 0 || static_cast<std::size_t>(index) >= d->items.size()) {
        return nullptr;
    }
    return &d->items[static_cast<std::size_t>(index)];
}

int clampedCount(std::size_t n) noexcept {
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

void appendText(std::string& out, pxsvDiagnosticImpl const& d, std::size_t depth) {
    for (Item const& item : d.items) {
        out.append(2 * depth, ' ');
        out.append(item.id);
        if (!item.message.empty()) {
            if (!item.id.empty()) {
                out.append(": ");
            }
            out.append(item.message);
        }
        out.push_back('\n');
        for (pxsvDiagnosticImpl const& cause : item.causes) {
            appendText(out, cause, depth + 1);
        }
    }
}

} // namespace

// ---- creation ----------------------------------------------------------------------------

pxsvDiagnosticImpl* pxsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID const& id) {
    return create([&] { return oneItem(id.text(), id.renderedMessage()); });
}

pxsvDiagnosticImpl* pxsvCreateDiagnostic(resource_core::BaseMsgID const& id,
                                         std::string const& text) {
    return pxsvCreateDiagnostic(nullptr, 0, id, text);
}

pxsvDiagnosticImpl* pxsvCreateDiagnostic(double const* numbers, int count,
                                         resource_core::BaseMsgID const& id,
                                         std::string const& text) {
    return create([&] {
        std::string message = id.renderedMessage();
        appendAfterBlank(message, text);
        std::vector<double> kept;
        if (numbers != nullptr && count > 0) {
            kept.assign(numbers, numbers + count);
        }
        return oneItem(id.text(), std::move(message), std::move(kept));
    });
}

pxsvDiagnosticImpl* pxsvCreateDiagnosticFromIdAndMsg(char const* id, char const* message) {
    return create(
        [&] { return oneItem(id == nullptr ? "" : id, message == nullptr ? "" : message); });
}

pxsvDiagnosticImpl* pxsvCreateDiagnosticFromIdAndMsg(char const* id, wchar_t const* message) {
    return create(
        [&] { return oneItem(id == nullptr ? "" : id, ConvertUStringToStdString(message, true)); });
}

pxsvDiagnosticImpl* pxsvCreateDiagnosticFromIException(fl::except::IException const& e,
                                                       bool /*flag*/) {
    if (auto const* carried = dynamic_cast<pxsv::DiagnosticException const*>(&e)) {
        pxsvDiagnosticImpl const* d = carried->diagnostic();
        if (d == nullptr) {
            return pxsvCreateDiagnosticFromMessageID(korva::services::UnknownError());
        }
        return d->kind == Kind::kShared ? sharedOutOfMemory() : copyHandle(d);
    }
    if (dynamic_cast<fl::except::bad_alloc const*>(&e) != nullptr) {
        return sharedOutOfMemory();
    }
    try {
        if (auto const* user = dynamic_cast<fl::except::IUserException const*>(&e)) {
            return pxsvCreateDiagnosticFromIdAndMsg(user->GetID().c_str(), user->what());
        }
        char const* what = e.what();
        return pxsvCreateDiagnostic(korva::services::UnknownError(),
                                    what == nullptr ? std::string() : std::string(what));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

pxsvDiagnosticImpl* pxsvCreateOutOfMemoryDiagnostic() {
    return sharedOutOfMemory();
}

// ---- combining ---------------------------------------------------------------------------

pxsvDiagnosticImpl* pxsvConcatenateDiagnosticsNoCheck(pxsvDiagnosticImpl* into,
                                                      pxsvDiagnosticImpl* added, bool /*flag*/) {
    if (added == nullptr || added == into) {
        return into; // a diagnostic concatenated with itself stays as it is
    }
    if (into == nullptr) {
        if (consumable(added) || added->kind == Kind::kShared) {
            return added;
        }
        pxsvDiagnosticImpl* copy = copyHandle(added);
        return copy != nullptr ? copy : sharedOutOfMemory();
    }
    if (into->kind == Kind::kShared) {
        // The shared diagnostic never changes: the result is a new one holding its items.
        pxsvDiagnosticImpl* fresh = copyHandle(into);
        if (fresh == nullptr) {
            if (consumable(added)) {
                destroyHandle(added);
            }
            return into;
        }
        into = fresh;
    }
    try {
        if (consumable(added)) {
            into->items.reserve(into->items.size() + added->items.size());
            into->items.insert(into->items.end(), std::make_move_iterator(added->items.begin()),
                               std::make_move_iterator(added->items.end()));
        } else {
            Items copy(added->items);
            into->items.reserve(into->items.size() + copy.size());
            into->items.insert(into->items.end(), std::make_move_iterator(copy.begin()),
                               std::make_move_iterator(copy.end()));
        }
    } catch (std::bad_alloc const&) {
        // into keeps its own items; added is ended all the same.
    }
    if (consumable(added)) {
        destroyHandle(added);
    }
    return into;
}

void pxsvAddCauseToDiagnosticItem(pxsvDiagnosticImpl* d, int index, pxsvDiagnosticImpl* cause) {
    if (cause == nullptr) {
        return;
    }
    bool const takeOver = consumable(cause) && cause != d;
    if (d != nullptr && d->kind != Kind::kShared && itemAt(d, index) != nullptr) {
        try {
            pxsvDiagnosticImpl value;
            value.items = takeOver ? std::move(cause->items) : Items(cause->items);
            d->items[static_cast<std::size_t>(index)].causes.push_back(std::move(value));
        } catch (std::bad_alloc const&) {
            // The cause is lost; d stays as it was.
        }
    }
    if (takeOver) {
        destroyHandle(cause); // static and shared causes are not consumed
    }
}

int pxsvGetNumItemsInDiagnostic(pxsvDiagnosticImpl const* d) {
    return d == nullptr ? 0 : clampedCount(d->items.size());
}

// ---- ending ------------------------------------------------------------------------------

void pxsvDiscardDiagnostic(pxsvDiagnosticImpl* d) {
    if (d == nullptr) {
        return;
    }
    switch (d->kind) {
    case Kind::kHandle:
        destroyHandle(d);
        return;
    case Kind::kStatic: {
        {
            std::lock_guard<std::mutex> lock(gStaticMutex);
            unlinkStatic(d);
        }
        destroyHandle(d);
        return;
    }
    case Kind::kShared: // never freed
    case Kind::kCause:  // belongs to its item
        return;
    }
}

void pxsvReportAsWarning(pxsvDiagnosticImpl* d) {
    if (d == nullptr) {
        return;
    }
    // d is consumed on every way out, also when copying the sink or the sink throws (the
    // exception passes on).
    struct Consume {
        pxsvDiagnosticImpl* d;
        ~Consume() {
            if (consumable(d)) {
                destroyHandle(d);
            }
        }
    } const consume{d};
    pxsv::WarningSink sink;
    {
        SinkSlot& slot = sinkSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        sink = slot.sink;
    }
    if (!sink) {
        sink = defaultSink;
    }
    reportItems(sink, *d);
}

void pxsvThrowIExceptionFromDiagnostic(pxsvDiagnosticImpl* d, char const* extra) {
    pxsvDiagnosticImpl* owned = d;
    if (owned == nullptr) {
        owned = pxsvCreateDiagnosticFromMessageID(korva::services::UnknownError());
    } else if (owned->kind == Kind::kStatic) {
        owned = copyHandle(owned);
    }
    if (owned == nullptr) {
        owned = sharedOutOfMemory();
    }
    if (extra != nullptr && *extra != '\0' && !owned->items.empty()) {
        if (owned->kind == Kind::kShared) {
            pxsvDiagnosticImpl* copy = copyHandle(owned);
            owned = copy != nullptr ? copy : owned;
        }
        if (owned->kind == Kind::kHandle) {
            try {
                appendAfterBlank(owned->items.front().message, extra);
            } catch (std::bad_alloc const&) {
                // Thrown without the extra text.
            }
        }
    }
    throw pxsv::DiagnosticException(owned);
}

void pxsvSetDiagnosticStatic(pxsvDiagnosticImpl* d) {
    if (d == nullptr || d->kind != Kind::kHandle) {
        return;
    }
    gLive.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(gStaticMutex);
    d->kind = Kind::kStatic;
    d->nextStatic = gStaticHead;
    if (gStaticHead != nullptr) {
        gStaticHead->prevStatic = d;
    }
    gStaticHead = d;
}

void pxsvUnsetDiagnosticStatic(pxsvDiagnosticImpl* d) {
    if (d == nullptr || d->kind != Kind::kStatic) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gStaticMutex);
        unlinkStatic(d);
        d->kind = Kind::kHandle;
    }
    gLive.fetch_add(1, std::memory_order_relaxed);
}

// ---- reading -----------------------------------------------------------------------------

std::string pxsvGetDiagnosticItemId(pxsvDiagnosticImpl const* d, int index) {
    Item const* item = itemAt(d, index);
    return item == nullptr ? std::string() : item->id;
}

std::string pxsvGetDiagnosticItemMessage(pxsvDiagnosticImpl const* d, int index) {
    Item const* item = itemAt(d, index);
    return item == nullptr ? std::string() : item->message;
}

std::vector<double> pxsvGetDiagnosticItemNumbers(pxsvDiagnosticImpl const* d, int index) {
    Item const* item = itemAt(d, index);
    return item == nullptr ? std::vector<double>() : item->numbers;
}

int pxsvGetNumCausesOfDiagnosticItem(pxsvDiagnosticImpl const* d, int index) {
    Item const* item = itemAt(d, index);
    return item == nullptr ? 0 : clampedCount(item->causes.size());
}

pxsvDiagnosticImpl const* pxsvGetDiagnosticItemCause(pxsvDiagnosticImpl const* d, int index,
                                                     int cause) {
    Item const* item = itemAt(d, index);
    if (item == nullptr || cause < 0 || static_cast<std::size_t>(cause) >= item->causes.size()) {
        return nullptr;
    }
    return &item->causes[static_cast<std::size_t>(cause)];
}

std::string pxsvDiagnosticToString(pxsvDiagnosticImpl const* d) {
    std::string out;
    if (d != nullptr) {
        appendText(out, *d, 0);
    }
    return out;
}

bool pxsvIsOutOfMemoryDiagnostic(pxsvDiagnosticImpl const* d) {
    if (d == nullptr) {
        return false;
    }
    if (d->kind == Kind::kShared) {
        return true;
    }
    return !d->items.empty() && d->items.front().id == sharedOutOfMemory()->items.front().id;
}

namespace pxsv {

WarningSink setWarningSink(WarningSink sink) {
    SinkSlot& slot = sinkSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    std::swap(slot.sink, sink);
    return sink;
}

std::size_t liveDiagnostics() {
    return gLive.load(std::memory_order_relaxed);
}

// ---- DiagnosticException -----------------------------------------------------------------

namespace {
// A static diagnostic is never taken over: the exception gets a copy (or, when memory is
// exhausted, the shared out-of-memory diagnostic).
pxsvDiagnosticImpl* ownable(pxsvDiagnosticImpl* d) noexcept {
    if (d == nullptr || d->kind != pxsvDiagnosticImpl::Kind::kStatic) {
        return d;
    }
    pxsvDiagnosticImpl* copy = copyHandle(d);
    return copy != nullptr ? copy : sharedOutOfMemory();
}

pxsvDiagnosticImpl* copyOf(pxsvDiagnosticImpl const* d) noexcept {
    if (d == nullptr || d->kind == pxsvDiagnosticImpl::Kind::kShared) {
        return const_cast<pxsvDiagnosticImpl*>(d);
    }
    pxsvDiagnosticImpl* copy = copyHandle(d);
    return copy != nullptr ? copy : sharedOutOfMemory();
}

} // namespace

DiagnosticException::DiagnosticException(pxsvDiagnosticImpl* owned) : diagnostic_(ownable(owned)) {}

DiagnosticException::DiagnosticException(DiagnosticException const& other)
    : fl::except::IException(other), diagnostic_(copyOf(other.diagnostic_)) {}

DiagnosticException::~DiagnosticException() {
    pxsvDiscardDiagnostic(diagnostic_);
}

boost::exception_detail::clone_base const* DiagnosticException::clone() const {
    return new DiagnosticException(*this);
}

void DiagnosticException::rethrow() const {
    throw *this;
}

char const* DiagnosticException::what() const noexcept {
    // The text lives in the diagnostic, which the exception owns and nobody changes.
    Item const* item = itemAt(diagnostic_, 0);
    return item == nullptr ? "" : item->message.c_str();
}

std::string DiagnosticException::GetID() const {
    return pxsvGetDiagnosticItemId(diagnostic_, 0);
}

std::wstring DiagnosticException::GetUnicodeMessageTxt() const {
    return fl::utf::utf8ToUtf16(what(), true);
}

} // namespace pxsv
