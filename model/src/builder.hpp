// Reference model internals: the builder that feeds items to detail records as they are read.
#pragma once

#include "array_eval.hpp"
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
    /// The items are read again alone (itemViews): an array that does not evaluate then gives
    /// a view without value (ItemView::valueUnknown) and feeds nothing, rather than failing,
    /// since it may read what the items left out set (exhausted memory still fails); the
    /// top-level nested checksum around such an array has an unknown value too.
    void readAlone() noexcept { alone_ = true; }

private:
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
    ArrayEvaluator arrays_; // the array items' values, under options_.maxElements
    bool alone_ = false;    // readAlone
    // readAlone: an array inside the top-level item being read did not evaluate.
    bool unknownInside_ = false;
};

} // namespace pxu_model
