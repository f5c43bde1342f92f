/// Reference model: the values of array expressions one build leaves for a later one.
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

namespace pxu_model {

/// Array values by expression text, kept by one build (BuildOptions::keepArrays) and taken by a
/// later one (BuildOptions::reuseArrays) in place of evaluating the same text again: a diff's
/// second model reads mostly the expressions of the first. Only values made in a workspace that
/// held no variables before and after are kept (so the text alone made them), only small ones
/// and only up to a budget in all. Not thread-safe; keep it alive while a build uses it.
class ArrayValues {
public:
    /// A kept value and the elements it holds (cells and structures count what they hold).
    struct Value {
        std::shared_ptr<vxArray const> array;
        std::size_t elements = 0;
    };
    /// The most elements a kept value holds, and the bytes (texts and an estimate of the
    /// values) all kept values may take.
    static constexpr std::size_t kMaxElements = 4096;
    static constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;

    /// The value kept for text if an evaluation under an element bound of bound is known to
    /// make it (the text made it under a bound no larger), else null.
    Value const* find(std::string const& text, std::size_t bound) const;
    /// Keeps array, which text made under bound, when it is small enough and the budget has room;
    /// for a text kept before, only lowers the bound it is known to be made under. Exhausted
    /// memory throws std::bad_alloc (nothing is kept then).
    void keep(std::string const& text, std::size_t bound, Value const& value);
    /// How many texts are kept.
    std::size_t size() const noexcept { return entries_.size(); }

private:
    struct Entry {
        Value value;
        std::size_t bound; ///< the least element bound it was made under
    };
    std::unordered_map<std::string, Entry> entries_;
    std::size_t bytes_ = 0;
};

} // namespace pxu_model
