// Reference model internals: the builder that feeds items to detail records as they are read.
#pragma once

#include "item_spec.hpp"

#include "px_utility/model/model_file.hpp"
#include "px_utility/model/workspace.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pxu_model {

// An item that cannot be built (a value that does not evaluate, a call-graph blocker the context
// refuses); the reader adds the file and the item's place.
struct ItemFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Feeds items to a stack of records: begin opens the top-level checksum or a nested one, add
// feeds an item to the innermost, end takes its value out. add throws ItemFailure; exhausted
// memory and host failures pass through. Keys (when keys is not null) are made of the top-level
// items only, views (when views is not null) of the items at every depth: those of a nested
// checksum's items go into its item's view. With saved details, the nested records save theirs
// too, kept in takeNested's tree.
class Builder {
public:
    Builder(ModelContext& context, BuildOptions const& options, std::vector<ItemView>* views,
            std::vector<ItemKey>* keys);
    ~Builder();
    Builder(Builder const&) = delete;
    Builder& operator=(Builder const&) = delete;

    void begin(std::wstring const& system);
    void add(ItemSpec& item);
    std::unique_ptr<pxChecksumInfoValue> end();
    /// After the top-level end: the details of the checksums nested in it.
    std::vector<NestedDetails> takeNested() { return std::move(topNested_); }

private:
    // The value of an array expression: one an earlier build kept for the same text
    // (options_.reuseArrays), else made now (and kept in options_.keepArrays).
    std::shared_ptr<vxArray const> arrayValue(std::string const& text);
    // The value of an array expression, made as data under what is left of the element bound.
    matrix::unique_vxarray_ptr evaluate(std::string const& text);
    // The element bound the next evaluation is made under.
    std::size_t elementBound() const noexcept;
    // Whether the workspace holds no variables (none made yet, or none assigned), so that an
    // expression's value depends on its text alone.
    bool noVariables() const;
    ItemFailure pastBound() const;
    void addView(ItemSpec const& item, pxChecksumRec* fed, std::uint64_t size, std::string head);
    bool top() const noexcept { return records_.size() == 1; }
    bool wantsViews() const noexcept { return views_ != nullptr || (keys_ != nullptr && top()); }

    ModelContext& context_;
    BuildOptions options_;
    std::vector<ItemView>* views_;
    std::vector<ItemKey>* keys_;
    std::vector<std::unique_ptr<pxChecksumInfoRec>> records_;
    // One per record: the views and nested details of its items so far. A nested record's are
    // left in pending* by end, for the add of the item that holds it.
    std::vector<std::vector<ItemView>> viewsStack_;
    std::vector<std::vector<NestedDetails>> detailsStack_;
    std::vector<ItemView> pendingViews_;
    std::vector<NestedDetails> pendingDetails_;
    std::vector<NestedDetails> topNested_;
    std::optional<Workspace> workspace_; // made when the first array item is evaluated
    std::size_t elements_ = 0;           // held by the arrays made so far
};

} // namespace pxu_model
