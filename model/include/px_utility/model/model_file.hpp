/// Reference model: the JSON model file, read as a stream and fed to a detail record.
/// @file
#pragma once

#include "px_utility/model/model.hpp"

#include "px_utility/core_util/checksum_info.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pxu_model {

class ArrayValues;

/// A model file that cannot be read, or an item that cannot be built. The text names the file
/// and either the line and column ("m.json:3:14: ...") or the place in the model
/// ("m.json: item 4: ...", "m.json: blocks entry 2: ...").
struct ModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// A model text that is not text: a NUL byte, a byte that starts no UTF-8 character, or more
/// bytes than the limit the caller set. A ModelError of its own, so that a tool can treat it as
/// bad input rather than a bad model; offset is the byte's (or the limit's).
struct ModelInputError : ModelError {
    enum Kind { kNul, kNotUtf8, kTooLarge };
    ModelInputError(std::string const& what, Kind kind, std::size_t offset)
        : ModelError(what), kind(kind), offset(offset) {}
    Kind kind;
    std::size_t offset;
};

/// Nested "checksum" items deeper than this are refused.
inline constexpr int kMaxNesting = 64;
/// JSON nested deeper than this (arrays and objects) is refused where it goes deeper; a model
/// nested kMaxNesting deep needs about three levels per checksum.
inline constexpr std::size_t kMaxJsonDepth = 256;
/// The most elements the array items of one model may hold in all (cells and structures count
/// what they hold), unless BuildOptions::maxElements says otherwise: 2^26, 512 MiB of doubles.
inline constexpr std::size_t kDefaultMaxModelElements = std::size_t{1} << 26;

/// An item view keeps at most this many of the bytes its item fed (ItemView::head).
inline constexpr std::size_t kHeadBytes = 4096;

/// What one built item looks like, for tables and diffs.
struct ItemView {
    std::string description;
    std::string object;     ///< "block gain" / "port gain.out1" / "diagram cbd"
    std::string value;      ///< display text of the value
    pxChecksumValue digest; ///< MD5 of the bytes this item alone fed
    std::uint64_t size = 0; ///< how many bytes it fed
    std::string head;       ///< the first of them, at most kHeadBytes
    std::string array;      ///< kind "array": the host expression, as the model wrote it
    std::shared_ptr<vxArray const> arrayValue; ///< kind "array": its value (never changed)
    /// kind "array" read back from a saved record that kept its class and size alone ("double
    /// 1x5000"): no expression, no value.
    std::string arrayShape;
    /// kind "array" made again from a model file alone, without what the items before it set:
    /// its value was not the item's (or it did not evaluate), so it has none; its digest and
    /// size are then its key's, and it has no head. A top-level nested checksum so made whose
    /// value was not the item's (an array inside read what earlier items set) has no value
    /// text and no nested views either.
    bool valueUnknown = false;
    bool nestedChecksum = false;  ///< kind "checksum": nested holds its items
    std::vector<ItemView> nested; ///< the views of a nested checksum's items, in order
};

/// A top-level item as a diff compares it without its texts: key, a hash of its description
/// (entry and arguments) and object (kind and id), stands for both (items of equal keys are
/// matched); digest stands for the bytes it alone fed (up to 14 bytes: the bytes themselves with
/// their count, else their MD5), so equal digests are equal bytes; offset is where its text
/// starts, from which itemViews makes its view again.
struct ItemKey {
    std::uint64_t key = 0;
    pxChecksumValue digest;
    std::size_t offset = 0;
    std::uint64_t size = 0; ///< how many bytes it fed (where the byte streams part)
};

struct BuildOptions {
    bool print = false; ///< the "<CSDBG>" lines (through the host's print)
    bool save = false;  ///< saved details, nested ones in BuiltChecksum::nested
    bool views = false; ///< fill BuiltChecksum::views (needs no saved details), nested ones too
    bool keys = false;  ///< fill BuiltChecksum::keys and keep the text for itemViews
    /// Each array is made under what is left of this bound, so no evaluation builds beyond it.
    std::size_t maxElements = kDefaultMaxModelElements;
    /// checksumModelFile: a file or standard input of more bytes is refused (0: no limit).
    std::size_t maxInputBytes = 0;
    /// Not null: the array values this build makes are kept there for a later build (not read).
    ArrayValues* keepArrays = nullptr;
    /// Not null: array values an earlier build kept there are taken for the same texts instead
    /// of evaluating them again (with the same outcome; the elements count as if made).
    ArrayValues const* reuseArrays = nullptr;
};

/// The details of a nested checksum, kept beside the saved item that holds its value without
/// them: value has its own saved details, nested those of the checksums nested in it, in the
/// order of its items of value kind kInfoValue.
struct NestedDetails {
    std::unique_ptr<pxChecksumInfoValue> value;
    std::vector<NestedDetails> nested;
};

struct BuiltChecksum {
    std::unique_ptr<pxChecksumInfoValue> value;
    /// With saved details: those of the nested checksums, in the order of value's detail items of
    /// value kind kInfoValue (each such item holds a copy of the value without details).
    std::vector<NestedDetails> nested;
    std::vector<ItemView> views; ///< one per top-level item that fed the digest, in order
    std::vector<ItemKey> keys;   ///< the same items, when keys were asked for
};

class ModelSource;

/// A model read and its checksum built. The saved details point at the objects of model, which
/// context reads; keep them together (the members are destroyed in reverse order). source (the
/// model's text and its ids) is kept only when keys were asked for.
struct ModelChecksum {
    ModelChecksum();
    ~ModelChecksum();
    ModelChecksum(ModelChecksum&&) noexcept;
    ModelChecksum& operator=(ModelChecksum&&) noexcept;

    std::unique_ptr<Model> model;
    std::unique_ptr<ModelContext> context;
    BuiltChecksum checksum;
    std::unique_ptr<ModelSource> source;
};

/// Reads the JSON text of a model (name names it in messages) and feeds each item, as it is read,
/// to a new record over the reference context; nothing of an item is kept once it is fed (unless
/// options save details, views or keys). Array expressions are evaluated as data
/// (docs/MODEL_FORMAT.md: no dispatcher function, only the value-building built-ins) in one fresh
/// workspace, holding options.maxElements elements in all. Throws ModelInputError for a NUL or a
/// byte that is not UTF-8 ("m.json holds a NUL at byte offset 7"), ModelError for text that is not
/// JSON (with line and column) or that does not fit the format, and for a value that does not
/// evaluate or goes past the bound (with the item); exhausted memory throws std::bad_alloc or the
/// host's exception.
ModelChecksum checksumModel(std::string_view text, std::string const& name,
                            BuildOptions const& options);
/// Reads the file at path ("-": standard input, named "standard input" in messages) as
/// checksumModel does: a regular file mapped (its pages given back as they are read), anything
/// else read, and refused as soon as it holds a NUL or more than options.maxInputBytes bytes
/// (ModelInputError). ModelError "m.json: cannot open the file (...)", "m.json: cannot read the
/// file: it is a directory" or "...: cannot read the file (...)" when it cannot be read.
ModelChecksum checksumModelFile(std::string const& path, BuildOptions const& options);

/// The views of the top-level items at the given positions of m.checksum.keys (built with keys),
/// in the order given: each item is read again from the kept text and built on its own (through a
/// context of its own over m.model), a nested checksum with the views of its items at every
/// depth. An array or a nested checksum whose value made so is not the item's (its digest is
/// not its key's: an expression reads what earlier items set), or that does not evaluate so (or
/// holds an array that does not), is valueUnknown. Exhausted memory throws; logic_error without
/// keys.
std::vector<ItemView> itemViews(ModelChecksum const& m, std::vector<std::size_t> const& positions);

/// The kind of each placeholder of a description format, in order: 's' or 'd'.
std::string placeholders(char const* format);

} // namespace pxu_model
