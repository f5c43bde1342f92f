// pxu JSON trees: taking a JSON tree apart without allocating, so exhausted memory never ends in
// a destructor that throws.
#pragma once

#include <nlohmann/json.hpp>

#include <iterator>

namespace pxu_tool {

// Frees every value under j, the deepest first, and leaves j null; allocates nothing.
// nlohmann's own destructor first moves a container's children to a new heap stack, which
// throws (and so terminates the program) when memory is exhausted. Recurses as deep as j goes:
// for trees of bounded depth (the host arrays pxu writes as JSON are cut at depth 100).
inline void releaseJson(nlohmann::json& j) noexcept {
    if (j.is_array()) {
        auto& elements = *j.get_ptr<nlohmann::json::array_t*>();
        while (!elements.empty()) {
            releaseJson(elements.back());
            elements.pop_back();
        }
    } else if (j.is_object()) {
        auto& members = *j.get_ptr<nlohmann::json::object_t*>();
        while (!members.empty()) {
            auto const last = std::prev(members.end());
            releaseJson(last->second);
            members.erase(last);
        }
    }
    j = nullptr; // an empty container is freed without a stack
}

// Owns a JSON tree and frees it with releaseJson. A tree being built while memory may run out
// lives in one: fill containers in place (`j.push_back(nullptr); j.back() = f();`, `json& s =
// j[k]; s = f();`), so no full temporary is ever left to nlohmann's destructor.
class JsonTree {
public:
    JsonTree() = default;
    ~JsonTree() { releaseJson(root_); }
    JsonTree(JsonTree const&) = delete;
    JsonTree& operator=(JsonTree const&) = delete;
    nlohmann::json& root() noexcept { return root_; }
    // Moves the tree out whole (for a function that returns what it built); leaves null.
    nlohmann::json take() noexcept { return std::move(root_); }

private:
    nlohmann::json root_;
};

} // namespace pxu_tool
