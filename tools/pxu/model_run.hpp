// pxu checksum --model / --diff: what the two forms share: a model file built under the tool's
// limits with its "<CSDBG>" lines captured, and the pieced text their output is built in.
#pragma once

#include "checksum_model_cmd.hpp"

#include "px_utility/model/item_source.hpp"
#include "px_utility/model/model_file.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pxu_tool {

// Text kept in pieces of about 2 KiB: millions of lines grow it without the doubling (and the
// copies) of one string, and pieces that small fit the holes that freed items leave in the heap
// (the details table grows into the memory of the saved items it frees; 64 KiB or 1 MiB pieces
// found no hole and grew the heap). Appending throws std::bad_alloc when memory runs out; writing
// it out allocates nothing.
class PieceText {
public:
    void append(std::string_view t) {
        constexpr std::size_t kPiece = std::size_t{1} << 11;
        if (pieces_.empty() || pieces_.back().size() + t.size() > pieces_.back().capacity()) {
            pieces_.emplace_back().reserve(std::max(kPiece, t.size()));
        }
        pieces_.back() += t;
    }
    void writeTo(std::ostream& out) const {
        for (std::string const& p : pieces_) {
            out << p;
        }
    }
    std::string str() const {
        std::string all;
        for (std::string const& p : pieces_) {
            all += p;
        }
        return all;
    }

private:
    std::vector<std::string> pieces_;
};

// Without --full-arrays: the longest "<CSDBG>" line kept whole.
constexpr std::size_t kDebugLineBytes = 4096;

// A model file's objects, context and built checksum.
struct Built : pxu_model::ModelChecksum {
    PieceText lines; // the "<CSDBG>" lines when printing was on
};

// Reads and builds the model at path ("-": standard input) under the tool's input limit. A text
// that is not text (a NUL, not UTF-8, too long) is bad usage, as every input of the tool.
// UsageError for such input; other failures pass through.
Built build(std::string const& path, pxu_model::BuildOptions options, bool fullArrays = false);

// One side of a diff: the model file at path ("-": standard input) built with item keys, or the
// saved record of a build (--model --json) read back, under the tool's input limit. Input that
// is not text is a UsageError as for build; other failures pass through.
std::unique_ptr<pxu_model::ItemSource> openDiffInput(std::string const& path,
                                                     pxu_model::BuildOptions options);

// The value text of a view as a diff shows it (numbers in the one double text, as --details
// prints them), an array's expression cut to an excerpt (its elements are explained below it),
// "not known" for a nested checksum whose value is not known from its side.
std::string viewValue(pxu_model::ItemView const& v);

// The build options that the command line sets (--max-elements).
pxu_model::BuildOptions buildOptions(ModelOptions const& o);

} // namespace pxu_tool
