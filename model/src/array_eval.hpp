// Reference model internals: a model's array expressions evaluated as data under one bound.
#pragma once

#include "px_utility/model/workspace.hpp"

#include "vx/vx_matrix.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace pxu_model {

class ArrayValues;

// An item that cannot be built (a value that does not evaluate, a call-graph blocker the context
// refuses); the reader adds the file and the item's place.
struct ItemFailure : std::runtime_error {
    explicit ItemFailure(std::string const& what, bool memory = false)
        : std::runtime_error(what), memory(memory) {}
    // Memory ran out while it was made: no sign that the item cannot be made.
    bool memory;
};

// Evaluates array expressions one after another in one fresh workspace (made at the first), as
// data (no dispatcher function, only the value-building built-ins), each under what is left of
// maxElements elements in all (cells and structures count what they hold).
class ArrayEvaluator {
public:
    explicit ArrayEvaluator(std::size_t maxElements) : maxElements_(maxElements) {}

    // The value of text, the caller's. ItemFailure when it does not evaluate, gives no value or
    // goes past the bound; exhausted memory throws std::bad_alloc or the host's exception.
    matrix::unique_vxarray_ptr evaluate(std::string const& text);

    // The value of text, shared: the one reuse (may be null) holds for the same text, taken only
    // while the workspace holds no variables and under a bound it was made under, else made now
    // by evaluate and, when keep (may be null) is given and the text alone made it, kept there.
    // Counts the elements either way; fails as evaluate does.
    std::shared_ptr<vxArray const> value(std::string const& text, ArrayValues* keep,
                                         ArrayValues const* reuse);

private:
    ItemFailure pastBound() const;
    // The element bound the next evaluation is made under: what is left of maxElements, at
    // least 1 and at most the evaluator's own.
    std::size_t elementBound() const noexcept;
    // Whether the workspace holds no variables (none made yet, or none assigned), so that an
    // expression's value depends on its text alone.
    bool noVariables() const;

    std::optional<Workspace> workspace_;
    std::size_t maxElements_;
    std::size_t elements_ = 0; // held by the arrays made so far
};

} // namespace pxu_model
