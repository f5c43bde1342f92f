// pxu array diffs: element by element, through cells and structures.
#include "array_diff.hpp"

#include "array_text.hpp"
#include "command.hpp"

#include "px_utility/core_util/checksum.hpp"

#include <cstdint>
#include <cstring>

namespace pxu_tool {

namespace {

// "(5)" for vectors, "(2,3)" (column order) else; braces for cells.
std::string subscript(vxArray const* a, std::size_t i, bool cell) {
    std::size_t const m = vxGetM(a);
    std::size_t const n = a->get_number_of_elements();
    std::string out(1, cell ? '{' : '(');
    // Row vectors (m == 1) and column vectors (m == n) get a single one-based index.
    if (m == 1 || m == n) {
        out += std::to_string(i + 1);
    } else {
        // Elements are stored column by column: in a 2-by-3 array, i = 3 gives 3 % 2 + 1 = 2 and 3
        // / 2 + 1 = 2, so "(2,2)".
        out += std::to_string(i % m + 1) + "," + std::to_string(i / m + 1);
    }
    out += cell ? '}' : ')';
    return out;
}

std::string shapeText(vxArray const* a) {
    return std::string(vxGetClassName(a)) + (vxIsComplex(a) ? " complex " : " ") +
           (vxIsSparse(a) ? "sparse " : "") + sizeText(a);
}

// Names are joined in field order, so the same fields in another order give a different text.
std::string fieldsText(vxArray const* a) {
    std::string out = "fields";
    for (int f = 0; f < a->get_number_of_struct_fields(); ++f) {
        out += std::string(" ") + vxGetFieldNameByNumber(a, f);
    }
    return out;
}

// Whether two arrays of the same class and size hold the same values: the digests of their
// checksum streams (the bytes they would feed a checksum) are compared.
bool sameData(vxArray const* a, vxArray const* b) {
    pxChecksumRec ra;
    pxChecksumRec rb;
    ra.addToChecksum(a);
    rb.addToChecksum(b);
    return pxChecksumValue(ra.getValueAndReset()) == pxChecksumValue(rb.getValueAndReset());
}

// Walks two arrays in parallel and collects their differences. compare calls itself for cells and
// fields, extending the path on the way down, and the entries land in out_ in visiting order; take
// hands the result over at the end.
class Differ {
public:
    explicit Differ(std::size_t max) : max_(max) {}

    void add(std::string path, std::string before, std::string after) {
        // Past the limit differences are only counted: with max_ = 2 and five differences, two are
        // shown and more is 3.
        if (out_.shown.size() < max_) {
            out_.shown.push_back({std::move(path), std::move(before), std::move(after)});
        } else {
            ++out_.more;
        }
    }

    void compare(vxArray const* a, vxArray const* b, std::string const& path, int depth) {
        // Null stands for an unset cell or field: two nulls are equal, and one null against an
        // array is a difference.
        if (a == nullptr || b == nullptr) {
            if (a != b) {
                add(path, a == nullptr ? "empty" : shapeText(a),
                    b == nullptr ? "empty" : shapeText(b));
            }
            return;
        }
        vxClassID const id = vxGetClassID(a);
        // Everything below relies on this check: with class, size, complexity and sparsity equal,
        // one element count and one index serve both arrays.
        if (id != vxGetClassID(b) || vxIsComplex(a) != vxIsComplex(b) ||
            vxIsSparse(a) != vxIsSparse(b) || sizeText(a) != sizeText(b)) {
            add(path, shapeText(a), shapeText(b));
            return;
        }
        std::size_t const n = a->get_number_of_elements();
        // Bounds the recursion: at the limit a single entry stands for the whole array, and its
        // contents are not examined.
        if (depth >= kMaxArrayDiffDepth) {
            add(path, "nested deeper than " + std::to_string(kMaxArrayDiffDepth) + " levels",
                "differs");
            return;
        }
        switch (id) {
        case vxCellClass:
            for (std::size_t i = 0; i < n; ++i) {
                compare(vxGetCell(a, i), vxGetCell(b, i), path + subscript(a, i, true), depth + 1);
            }
            return;
        case vxStructClass:
        case vxObjectClass: {
            // Equal field texts mean equal names in equal order, so field number f names the same
            // field in both arrays below.
            if (fieldsText(a) != fieldsText(b) ||
                (id == vxObjectClass && std::strcmp(vxGetClassName(a), vxGetClassName(b)) != 0)) {
                add(path, fieldsText(a), fieldsText(b));
                return;
            }
            for (std::size_t i = 0; i < n; ++i) {
                // A single structure adds no subscript, giving ".x"; the second element of a
                // 1-by-3 array gives "(2).x".
                std::string const at = path + (n == 1 ? "" : subscript(a, i, false));
                for (int f = 0; f < a->get_number_of_struct_fields(); ++f) {
                    std::size_t const field = static_cast<std::size_t>(f);
                    compare(a->get_struct_field_by_number(i, field),
                            b->get_struct_field_by_number(i, field),
                            at + "." + vxGetFieldNameByNumber(a, f), depth + 1);
                }
            }
            return;
        }
        case vxCharClass: {
            std::string const ta = matrix::get_string(a);
            std::string const tb = matrix::get_string(b);
            // The full texts are compared; excerpt only affects what is displayed.
            if (ta != tb) {
                add(path, "'" + excerpt(ta) + "'", "'" + excerpt(tb) + "'");
            }
            return;
        }
        default:
            break;
        }
        // Complex and sparse arrays, function handles and opaque values are compared whole.
        if (vxIsSparse(a) || vxIsComplex(a) || !isNumberClass(id)) {
            // Both shapes are already known to match, so the suffix is what tells the two sides of
            // the entry apart.
            if (!sameData(a, b)) {
                add(path, shapeText(a), shapeText(b) + " (other values)");
            }
            return;
        }
        std::size_t const bytes = vxGetElementSize(a);
        auto const* ra = static_cast<unsigned char const*>(vxGetData(a));
        auto const* rb = static_cast<unsigned char const*>(vxGetData(b));
        for (std::size_t i = 0; i < n; ++i) {
            // Elements are compared by their bytes, not numerically: 0.0 and -0.0 differ, while
            // NaNs with the same bit pattern are equal.
            if (std::memcmp(ra + i * bytes, rb + i * bytes, bytes) == 0) {
                continue;
            }
            // The limit is tested here as well as in add, so that large arrays with many
            // differences don't format subscripts and values that would be dropped.
            if (out_.shown.size() < max_) { // a scalar has no subscript
                add(n == 1 ? path : path + subscript(a, i, false), elementText(elementAt(a, i)),
                    elementText(elementAt(b, i)));
            } else {
                ++out_.more;
            }
        }
    }

    // Moves the result out, so call it once, after the last compare.
    ArrayDiff take() { return std::move(out_); }

private:
    std::size_t max_;
    ArrayDiff out_;
};

} // namespace

// The root path is empty, so a difference in the outermost arrays themselves, such as their size,
// is reported with an empty path.
ArrayDiff diffArrays(vxArray const* a, vxArray const* b, std::size_t max) {
    Differ d(max);
    d.compare(a, b, "", 0);
    return d.take();
}

} // namespace pxu_tool
