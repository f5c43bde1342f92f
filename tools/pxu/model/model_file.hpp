// Reference model: the JSON model file (objects and checksum items), its reader, and the
// builder that feeds its items to a detail record through the reference context.
#pragma once

#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pxu_model {

// A model file that cannot be read, or an item that cannot be built. The text names the file
// and either the line and column ("m.json:3:14: ...") or the item ("m.json: item 4: ...").
struct ModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ChecksumSpec;

// One argument of a description: a text for %s, an integer for %d.
struct DescriptionArg {
    bool isText = false;
    std::string text;
    int number = 0;
};

// One entry of "items", in file order.
struct ItemSpec {
    enum Kind { kDouble, kText, kWideText, kBytes, kArray, kChecksum, kBlocker, kCallGraphBlocker };
    Kind kind = kDouble;
    std::string where; // "item 3", or "item 3 > item 1" inside a nested checksum
    int description = 0;
    std::vector<DescriptionArg> args;
    // The object (exactly one is set), or for blockers the block.
    PXBlock const* block = nullptr;
    pxPort const* port = nullptr;
    PXCompBD const* compBD = nullptr;
    PxFcnCallMgr::PxCallGraphNode* node = nullptr;
    double number = 0;
    std::string text;  // kText; kArray: the host expression
    std::wstring wide; // kWideText; blockers: the blocker's text
    std::vector<unsigned char> bytes;
    std::unique_ptr<ChecksumSpec> nested; // kChecksum
    pxReuseBlockerType blockerType = PX_RB_MARKED_FUNCTION;
};

struct ChecksumSpec {
    std::wstring system;
    std::vector<ItemSpec> items;
};

// A model file read into memory: its objects and its checksum.
struct ModelFile {
    std::string name; // as given, for messages
    Model model;
    ChecksumSpec checksum;
};

// Nested "checksum" items deeper than this are refused.
inline constexpr int kMaxNesting = 64;
// JSON nested deeper than this (arrays and objects) is refused before it is parsed; a model
// nested kMaxNesting deep needs about three levels per checksum.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Reads a model from JSON text (the format of docs/MODEL_FORMAT.md). name is used in messages.
// Throws ModelError for malformed JSON (with line and column) and for any entry that does not
// fit the format (with its position).
std::unique_ptr<ModelFile> readModel(std::string const& text, std::string const& name);
// Reads the file; ModelError also when it cannot be opened.
std::unique_ptr<ModelFile> readModelFile(std::string const& path);

// What one built item looks like, for tables and diffs.
struct ItemView {
    std::string description;
    std::string object;     // "block gain" / "port gain.out1" / "diagram cbd"
    std::string value;      // display text of the value
    pxChecksumValue digest; // MD5 of the bytes this item alone fed
};

// The most elements the array items of one model may hold in all (cells and structures count
// what they hold), unless BuildOptions::maxElements says otherwise: 2^26, 512 MiB of doubles.
inline constexpr std::size_t kDefaultMaxModelElements = std::size_t{1} << 26;

struct BuildOptions {
    bool print = false; // the "<CSDBG>" lines (through the host's print)
    bool save = false;  // saved details
    bool views = false; // fill BuiltChecksum::views
    // Each array is made under what is left of this bound, so no evaluation builds beyond it.
    std::size_t maxElements = kDefaultMaxModelElements;
};

struct BuiltChecksum {
    std::unique_ptr<pxChecksumInfoValue> value;
    std::vector<ItemView> views; // one per item that fed the digest, in order
};

// Feeds the model's items to a new record over context (whose model must be file.model) and
// takes the value out. Array expressions are evaluated in a fresh workspace. Throws ModelError
// naming the item when a value does not evaluate or the arrays would hold more than
// options.maxElements elements; other failures pass through.
BuiltChecksum buildChecksum(ModelFile const& file, ModelContext& context,
                            BuildOptions const& options);

// The kind of each placeholder of a description format, in order: 's' or 'd'.
std::string placeholders(char const* format);

} // namespace pxu_model
