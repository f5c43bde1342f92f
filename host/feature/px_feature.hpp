/// Feature registry: named integer switches and testing hooks that libraries register at load.
/// @file
#pragma once

#include <boost/function.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Libraries turn optional behaviour on and off with switches kept here. A library constructs
// each PxFeature from its registration record (usually as a static object, so at load) and
// destroys it at unload; other modules find a switch by name, read its value and change it.
//
// - Registration: the constructor enters the switch in the registry under its name and the
//   destructor removes it. Names are unique among live switches (and, separately, among live
//   hooks): a second registration of a live name is refused, never thrown (it usually happens
//   at load, where an exception would end the process). The first stays in force; the second
//   object works on its own but is not in the registry (registered() is false), and the refusal
//   is written as an error line through the "pxfeature" logger (errors are on unless a nonzero
//   mask is set for that name). Every registration, refusal and removal is recorded
//   (pxfeature::registrationLog) so tests can check load and unload order.
// - Values: a plain int. value() is the accessor modules read through; each call adds one to
//   the switch's read count. setFeatValFromC stores a value and, when it differs from the one
//   held, calls the change handler with the new value (after storing it, outside any lock).
//   The registry never refuses a value.
// - Threads: registration, lookup, reads and changes may come from any thread. The registry's
//   own tables are locked; values and counts are atomics. A change handler runs on the thread
//   that changed the value. Records (names, texts) never change after construction.
// - Memory: construction copies the record's texts with the standard allocator and throws
//   std::bad_alloc when that fails (nothing registered or recorded then). A refusal's error
//   line that cannot be written is dropped (the refusal is recorded already). Removal allocates
//   nothing: its record is always kept.

/// Called with the new value when a switch's value changes; null for none.
using PxFeatureChangeHandler = void (*)(int newValue);

class PxFeature {
public:
    /// Registers the switch, or refuses it when a live switch has the name (see above); texts
    /// are copied. The value starts at defaultValue.
    PxFeature(char const* name, char const* description, char const* sourceFile,
              char const* category, int number, int defaultValue, PxFeatureChangeHandler handler);
    /// Removes the switch from the registry (a refused one was never in it).
    ~PxFeature();
    PxFeature(PxFeature const&) = delete;
    PxFeature& operator=(PxFeature const&) = delete;

    /// The current value; counts one read.
    int value() const noexcept;
    /// Stores newValue; calls the change handler with it when it differs from the value held.
    /// Exceptions of the handler pass through (the value is stored already).
    void setFeatValFromC(int newValue);

    /// The current value without counting a read (for listings and tests).
    int peekValue() const noexcept { return value_.load(std::memory_order_relaxed); }
    /// Reads through value() since construction (or the last resetReadCount).
    std::size_t readCount() const noexcept { return reads_.load(std::memory_order_relaxed); }
    void resetReadCount() noexcept { reads_.store(0, std::memory_order_relaxed); }

    std::string const& name() const noexcept { return name_; }
    std::string const& description() const noexcept { return description_; }
    std::string const& sourceFile() const noexcept { return sourceFile_; }
    std::string const& category() const noexcept { return category_; }
    int number() const noexcept { return number_; }
    int defaultValue() const noexcept { return default_; }
    PxFeatureChangeHandler changeHandler() const noexcept { return handler_; }
    /// False when the registration was refused because the name was taken.
    bool registered() const noexcept { return registered_; }

private:
    std::string name_;
    std::string description_;
    std::string sourceFile_;
    std::string category_;
    int number_;
    int default_;
    PxFeatureChangeHandler handler_;
    std::atomic<int> value_;
    mutable std::atomic<std::size_t> reads_{0};
    bool registered_;
};

/// A testing hook: a named integer that test code sets to steer a library. Registered and
/// removed like a switch (in a table of its own); its change handler is a callable, possibly
/// empty.
class PxTestingHook {
public:
    using Handler = boost::function<void(int)>;

    /// Registers the hook, or refuses it when a live hook has the name; texts are copied.
    /// Throws only as PxFeature's constructor does.
    PxTestingHook(char const* name, char const* description, char const* sourceFile,
                  char const* category, int value, Handler handler);
    ~PxTestingHook();
    PxTestingHook(PxTestingHook const&) = delete;
    PxTestingHook& operator=(PxTestingHook const&) = delete;

    /// The current value; counts one read.
    int value() const noexcept;
    /// Stores newValue; calls the handler (when not empty) with it when it differs from the
    /// value held. Exceptions of the handler pass through.
    void setValue(int newValue);

    int peekValue() const noexcept { return value_.load(std::memory_order_relaxed); }
    std::size_t readCount() const noexcept { return reads_.load(std::memory_order_relaxed); }

    std::string const& name() const noexcept { return name_; }
    std::string const& description() const noexcept { return description_; }
    std::string const& sourceFile() const noexcept { return sourceFile_; }
    std::string const& category() const noexcept { return category_; }
    bool hasHandler() const noexcept { return !handler_.empty(); }
    /// False when the registration was refused because the name was taken.
    bool registered() const noexcept { return registered_; }

private:
    std::string name_;
    std::string description_;
    std::string sourceFile_;
    std::string category_;
    Handler handler_;
    std::atomic<int> value_;
    mutable std::atomic<std::size_t> reads_{0};
    bool registered_;
};

namespace pxfeature {

/// The live switch or hook of that name, or null. The pointer is valid until the object is
/// destroyed (for a library's switches: until the library unloads).
PxFeature* findFeature(std::string_view name);
PxTestingHook* findTestingHook(std::string_view name);

/// The live switches and hooks in the order they were registered. Throws std::bad_alloc.
std::vector<PxFeature*> registeredFeatures();
std::vector<PxTestingHook*> registeredTestingHooks();

/// One recorded registration, refusal (a second registration of a live name) or removal.
struct RegistryEvent {
    enum Kind { registered, removed, refused };
    Kind kind;
    bool hook; ///< a testing hook, else a switch
    std::string name;

    friend bool operator==(RegistryEvent const& a, RegistryEvent const& b) {
        return a.kind == b.kind && a.hook == b.hook && a.name == b.name;
    }
};
/// Every event since the process started (or the last clear), in order.
std::vector<RegistryEvent> registrationLog();
void clearRegistrationLog();

/// Called with every event as it happens (after it is recorded), under the
/// registry's lock: the observer must neither throw nor call back into the registry. Tests use it
/// to watch what happens at unload, after which no log can be read. Returns the previous observer;
/// an empty function removes it.
using RegistryObserver = std::function<void(RegistryEvent const&)>;
RegistryObserver setRegistryObserver(RegistryObserver observer);

} // namespace pxfeature
