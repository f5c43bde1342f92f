/// Reference model: one side of an item diff, a model built with keys or a saved record.
/// @file
#pragma once

#include "px_utility/model/model_file.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pxu_model {

/// What a diff reads of one side: the checksum, its top-level items by key (key, digest, byte
/// count) and their views, made when they are asked for.
class ItemSource {
public:
    virtual ~ItemSource();
    /// The checksum's four words.
    virtual pxChecksumValue checksum() const noexcept = 0;
    virtual bool isUnique() const noexcept = 0;
    /// One per top-level item that fed the digest, in order.
    virtual std::vector<ItemKey> const& keys() const noexcept = 0;
    /// The views of the items at the given positions of keys(), in the order given; a nested
    /// checksum's with the views of its items at every depth. Exhausted memory throws.
    virtual std::vector<ItemView> views(std::vector<std::size_t> const& positions) const = 0;
};

/// A model built with keys, its views made again from its text (itemViews).
class ModelItems final : public ItemSource {
public:
    /// Takes model over; std::logic_error when it was built without keys.
    explicit ModelItems(ModelChecksum model);
    pxChecksumValue checksum() const noexcept override;
    bool isUnique() const noexcept override;
    std::vector<ItemKey> const& keys() const noexcept override;
    std::vector<ItemView> views(std::vector<std::size_t> const& positions) const override;

private:
    ModelChecksum model_;
};

/// A saved record (`pxu checksum --model --json`, docs/MODEL_FORMAT.md) read back: its checksum
/// and each item's key, digest, byte count, head and texts; an array whose expression it kept
/// has its value made again, one kept as class and size alone has ItemView::arrayShape. The keys'
/// offsets mean nothing here. A top-level view's digest is its key's.
class SavedRecord final : public ItemSource {
public:
    pxChecksumValue checksum() const noexcept override { return checksum_; }
    bool isUnique() const noexcept override { return unique_; }
    std::vector<ItemKey> const& keys() const noexcept override { return keys_; }
    std::vector<ItemView> views(std::vector<std::size_t> const& positions) const override;

private:
    friend class RecordReader;
    pxChecksumValue checksum_;
    bool unique_ = false;
    std::vector<ItemKey> keys_;
    std::vector<ItemView> views_; ///< one per key
};

/// Whether text (JSON) is a saved record rather than a model file: the first member of its root
/// object that only one of the two has decides (`checksum`, `isUnique`, `blockerIds`,
/// `structure`, `details`, `debugLines`: a record), its name read unescaped as both readers read
/// it. Anything else, text that is no JSON object too, is taken for a model file, whose reader
/// says what is wrong with it. Exhausted memory throws std::bad_alloc.
bool isSavedRecord(std::string_view text);
/// Whether the members of text's root object are a saved record's and no others, each once, all
/// those it needs among them (`debugLines` may be left out), their names unescaped and their
/// values left unread: how a model reader knows a record it was given. A text cut short counts
/// the members before the cut. Exhausted memory throws std::bad_alloc.
bool hasSavedRecordMembers(std::string_view text);

/// Reads text as a saved record (name names it in messages), strictly: a member it does not know,
/// a member given twice, a value of the wrong type or form, a missing member or text that is not
/// JSON is refused with ModelError "name:line:column: ..."; kept array expressions are evaluated
/// as a model's are (as data, under options.maxElements elements in all), one that does not
/// evaluate refused at its place too. ModelInputError for a NUL or a byte that is not UTF-8.
/// Exhausted memory throws std::bad_alloc or the host's exception.
SavedRecord readSavedRecord(std::string_view text, std::string const& name,
                            BuildOptions const& options);

/// Reads the file at path ("-": standard input) once as checksumModelFile does (under
/// options.maxInputBytes) and gives a saved record read back, or the model built with options
/// and keys. Throws what readSavedRecord and checksumModelFile throw.
std::unique_ptr<ItemSource> readItemSource(std::string const& path, BuildOptions options);

} // namespace pxu_model
