// Reference model: the JSON model file (docs/MODEL_FORMAT.md), read as a stream and fed item by
// item to a detail record through the reference context.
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

// A model file that cannot be read, or an item that cannot be built. The text names the file
// and either the line and column ("m.json:3:14: ...") or the place in the model
// ("m.json: item 4: ...", "m.json: blocks entry 2: ...").
struct ModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Nested "checksum" items deeper than this are refused.
inline constexpr int kMaxNesting = 64;

// What one built item looks like, for tables and diffs.
struct ItemView {
    std::string description;
    std::string object;     // "block gain" / "port gain.out1" / "diagram cbd"
    std::string value;      // display text of the value
    pxChecksumValue digest; // MD5 of the bytes this item alone fed
};

// A top-level item as a diff compares it without its texts: key, a hash of its description
// (entry and arguments) and object (kind and id), stands for both (items of equal keys are
// matched); digest stands for the bytes it alone fed (up to 14 bytes: the bytes themselves with
// their count, else their MD5), so equal digests are equal bytes; offset is where its text
// starts, from which itemViews makes its view again.
struct ItemKey {
    std::uint64_t key = 0;
    pxChecksumValue digest;
    std::size_t offset = 0;
};

struct BuildOptions {
    bool print = false; // the "<CSDBG>" lines (through the host's print)
    bool save = false;  // saved details
    bool views = false; // fill BuiltChecksum::views (needs no saved details)
    bool keys = false;  // fill BuiltChecksum::keys and keep the text for itemViews
};

struct BuiltChecksum {
    std::unique_ptr<pxChecksumInfoValue> value;
    std::vector<ItemView> views; // one per top-level item that fed the digest, in order
    std::vector<ItemKey> keys;   // the same items, when keys were asked for
};

class PaddedText;

// A model read and its checksum built. The saved details point at the objects of model, which
// context reads; keep them together (the members are destroyed in reverse order). text is the
// model's text, kept only when keys were asked for.
struct ModelChecksum {
    ModelChecksum();
    ~ModelChecksum();
    ModelChecksum(ModelChecksum&&) noexcept;
    ModelChecksum& operator=(ModelChecksum&&) noexcept;

    std::unique_ptr<Model> model;
    std::unique_ptr<ModelContext> context;
    BuiltChecksum checksum;
    std::unique_ptr<PaddedText> text;
};

// Reads the JSON text of a model (name names it in messages) and feeds each item, as it is read,
// to a new record over the reference context; nothing of an item is kept once it is fed (unless
// options save details or views). Array expressions are evaluated as data (docs/MODEL_FORMAT.md:
// no dispatcher function, only the value-building built-ins) in one fresh workspace. Throws
// ModelError for text that is not JSON (with line and column) or that does not fit the format,
// and for a value that does not evaluate (with the item); exhausted memory throws
// std::bad_alloc or the host's exception.
ModelChecksum checksumModel(std::string_view text, std::string const& name,
                            BuildOptions const& options);
// Reads the file at path ("-": standard input, named "standard input" in messages) as
// checksumModel does. ModelError also when it cannot be opened or read, or is a directory.
ModelChecksum checksumModelFile(std::string const& path, BuildOptions const& options);

// The views of the top-level items at the given positions of m.checksum.keys (built with keys),
// in the order given: each item is read again from the kept text and built on its own (through a
// context of its own over m.model). Exhausted memory throws; logic_error without keys.
std::vector<ItemView> itemViews(ModelChecksum const& m, std::vector<std::size_t> const& positions);

// The kind of each placeholder of a description format, in order: 's' or 'd'.
std::string placeholders(char const* format);

} // namespace pxu_model
