// sv installation root: every root text ever set is kept for the whole process, so pointers
// handed out by svKorvaRoot never dangle.
#include "sv/install_root.hpp"

#include <atomic>
#include <cstdlib>
#include <forward_list>
#include <mutex>

namespace {

char const kDefaultRoot[] = "C:\\Program Files\\Korva";

struct RootStore {
    std::mutex mutex;
    std::forward_list<std::string> texts; // never shrinks
    std::atomic<char const*> current{nullptr};
};

RootStore& store() {
    // Never destroyed: the texts must outlive every static object of every library.
    static RootStore* instance = new RootStore;
    return *instance;
}

std::string normalised(std::string text) {
    while (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) {
        text.pop_back();
    }
    return text;
}

// Stores text (reusing an equal one) and makes it the current root; caller holds the lock.
char const* publish(RootStore& s, std::string text) {
    char const* kept = nullptr;
    for (std::string const& existing : s.texts) {
        if (existing == text) {
            kept = existing.c_str();
            break;
        }
    }
    if (kept == nullptr) {
        s.texts.push_front(std::move(text));
        kept = s.texts.front().c_str();
    }
    s.current.store(kept, std::memory_order_release);
    return kept;
}

} // namespace

char const* svKorvaRoot() {
    RootStore& s = store();
    if (char const* root = s.current.load(std::memory_order_acquire)) {
        return root;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (char const* root = s.current.load(std::memory_order_acquire)) {
        return root;
    }
    char const* env = std::getenv("KORVA_ROOT");
    return publish(s, normalised(env != nullptr && *env != '\0' ? env : kDefaultRoot));
}

namespace korva {

void setInstallRoot(std::string const& utf8) {
    RootStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    publish(s, normalised(utf8));
}

} // namespace korva
