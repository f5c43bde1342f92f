// Feature registry: the process-wide tables of live switches and hooks, and the event record.
#include "feature/px_feature.hpp"

#include "fl/log.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace pxfeature {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<PxFeature*> features;  // registration order
    std::vector<PxTestingHook*> hooks; // registration order
    std::vector<RegistryEvent> events;
    RegistryObserver observer;
};

// Never destroyed: switches held in the statics of other libraries may be destroyed after every
// static object of this library.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// Records an event and shows it to the observer; the caller holds the lock.
void record(Registry& r, RegistryEvent event) {
    r.events.push_back(std::move(event));
    if (r.observer) {
        r.observer(r.events.back());
    }
}

std::string copyText(char const* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// The registry's own logger; errors are on unless a nonzero mask was set for its name. Never
// destroyed, as the registry is not.
fl::log::diagnostic_logger& logger() {
    static fl::log::diagnostic_logger* instance = [] {
        auto* created = new fl::log::diagnostic_logger("pxfeature");
        if (created->level_mask() == 0) {
            created->set_level_mask(fl::log::level_error);
        }
        return created;
    }();
    return *instance;
}

// Writes the error line of a refused registration. A line that cannot be written is dropped:
// the refusal is recorded already, and this runs in constructors at load.
void reportRefusal(std::string const& name, std::string const& sourceFile, bool hook) noexcept {
    try {
        logger().write(fl::log::level_error, "refused a second ", hook ? "testing hook" : "switch",
                       " named \"", name, "\" (from \"", sourceFile,
                       "\"): the one registered first stays in force");
    } catch (...) {
    }
}

// Enters item in table, or records a refusal when a live item has its name. Returns whether
// item was entered.
template <class T> bool enter(std::vector<T*>& table, T* item, bool hook) {
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        bool const taken = std::any_of(table.begin(), table.end(),
                                       [&](T const* live) { return live->name() == item->name(); });
        std::size_t const recorded = r.events.size();
        if (!taken) {
            table.push_back(item);
        }
        try {
            // Room for this record and for the removal records of every live item, so that a
            // removal never allocates.
            r.events.reserve(recorded + 1 + r.features.size() + r.hooks.size());
            record(r, {taken ? RegistryEvent::refused : RegistryEvent::registered, hook,
                       item->name()});
        } catch (...) {
            r.events.resize(recorded);
            if (!taken) {
                table.pop_back();
            }
            throw;
        }
        if (!taken) {
            return true;
        }
    }
    // Outside the lock: the logger's line sink may look at the registry.
    reportRefusal(item->name(), item->sourceFile(), hook);
    return false;
}

// Removes item; its record takes over the dying item's name, so nothing is allocated.
template <class T>
void leave(std::vector<T*>& table, T* item, bool hook, std::string&& name) noexcept {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    table.erase(std::remove(table.begin(), table.end(), item), table.end());
    record(r, {RegistryEvent::removed, hook, std::move(name)});
}

template <class T> T* find(std::vector<T*> const& table, std::string_view name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (T* item : table) {
        if (item->name() == name) {
            return item;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> snapshot(std::vector<T*> const& table) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return table;
}

} // namespace

PxFeature* findFeature(std::string_view name) {
    return find(registry().features, name);
}

PxTestingHook* findTestingHook(std::string_view name) {
    return find(registry().hooks, name);
}

std::vector<PxFeature*> registeredFeatures() {
    return snapshot(registry().features);
}

std::vector<PxTestingHook*> registeredTestingHooks() {
    return snapshot(registry().hooks);
}

std::vector<RegistryEvent> registrationLog() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.events;
}

void clearRegistrationLog() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.events.clear();
}

RegistryObserver setRegistryObserver(RegistryObserver observer) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return std::exchange(r.observer, std::move(observer));
}

} // namespace pxfeature

PxFeature::PxFeature(char const* name, char const* description, char const* sourceFile,
                     char const* category, int number, int defaultValue,
                     PxFeatureChangeHandler handler)
    : name_(pxfeature::copyText(name)), description_(pxfeature::copyText(description)),
      sourceFile_(pxfeature::copyText(sourceFile)), category_(pxfeature::copyText(category)),
      number_(number), default_(defaultValue), handler_(handler), value_(defaultValue),
      registered_(pxfeature::enter(pxfeature::registry().features, this, false)) {}

PxFeature::~PxFeature() {
    if (registered_) {
        pxfeature::leave(pxfeature::registry().features, this, false, std::move(name_));
    }
}

int PxFeature::value() const noexcept {
    reads_.fetch_add(1, std::memory_order_relaxed);
    return value_.load(std::memory_order_relaxed);
}

void PxFeature::setFeatValFromC(int newValue) {
    int const old = value_.exchange(newValue, std::memory_order_relaxed);
    if (old != newValue && handler_ != nullptr) {
        handler_(newValue);
    }
}

PxTestingHook::PxTestingHook(char const* name, char const* description, char const* sourceFile,
                             char const* category, int value, Handler handler)
    : name_(pxfeature::copyText(name)), description_(pxfeature::copyText(description)),
      sourceFile_(pxfeature::copyText(sourceFile)), category_(pxfeature::copyText(category)),
      handler_(std::move(handler)), value_(value),
      registered_(pxfeature::enter(pxfeature::registry().hooks, this, true)) {}

PxTestingHook::~PxTestingHook() {
    if (registered_) {
        pxfeature::leave(pxfeature::registry().hooks, this, true, std::move(name_));
    }
}

int PxTestingHook::value() const noexcept {
    reads_.fetch_add(1, std::memory_order_relaxed);
    return value_.load(std::memory_order_relaxed);
}

void PxTestingHook::setValue(int newValue) {
    int const old = value_.exchange(newValue, std::memory_order_relaxed);
    if (old != newValue && !handler_.empty()) {
        handler_(newValue);
    }
}
