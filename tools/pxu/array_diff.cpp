// pxu array diffs: element by element, through cells and structures.
#include "array_diff.hpp"

#include "array_text.hpp"
#include "command.hpp"

#include <cstdint>
#include <cstring>

namespace pxu_tool {

namespace {

// A numeric or logical element as text: numbers as --details prints them, complex as "1+2i".
std::string elementText(vxArray const* a, std::size_t i) {
    vxClassID const id = vxGetClassID(a);
    auto part = [&](void const* data) -> std::string {
        switch (id) {
        case vxLogicalClass:
            return static_cast<vxLogical const*>(data)[i] != 0 ? "true" : "false";
        case vxDoubleClass:
            return doubleText(static_cast<double const*>(data)[i]);
        case vxSingleClass:
            return doubleText(static_cast<float const*>(data)[i]);
        case vxInt8Class:
            return std::to_string(static_cast<std::int8_t const*>(data)[i]);
        case vxUint8Class:
            return std::to_string(static_cast<std::uint8_t const*>(data)[i]);
        case vxInt16Class:
            return std::to_string(static_cast<std::int16_t const*>(data)[i]);
        case vxUint16Class:
            return std::to_string(static_cast<std::uint16_t const*>(data)[i]);
        case vxInt32Class:
            return std::to_string(static_cast<std::int32_t const*>(data)[i]);
        case vxUint32Class:
            return std::to_string(static_cast<std::uint32_t const*>(data)[i]);
        case vxInt64Class:
            return std::to_string(static_cast<std::int64_t const*>(data)[i]);
        default:
            return std::to_string(static_cast<std::uint64_t const*>(data)[i]);
        }
    };
    std::string out = part(vxGetData(a));
    if (vxIsComplex(a)) {
        std::string im = part(vxGetImagData(a));
        out += (im[0] == '-' ? "" : "+") + im + "i";
    }
    return out;
}

std::size_t elementBytes(vxArray const* a) {
    switch (vxGetClassID(a)) {
    case vxLogicalClass:
    case vxInt8Class:
    case vxUint8Class:
        return 1;
    case vxInt16Class:
    case vxUint16Class:
    case vxCharClass:
        return 2;
    case vxSingleClass:
    case vxInt32Class:
    case vxUint32Class:
        return 4;
    default:
        return 8;
    }
}

// "(5)" for vectors, "(2,3)" (column order) else; braces for cells.
std::string subscript(vxArray const* a, std::size_t i, bool cell) {
    std::size_t const m = vxGetM(a);
    std::size_t const n = a->get_number_of_elements();
    std::string out(1, cell ? '{' : '(');
    if (m == 1 || m == n) {
        out += std::to_string(i + 1);
    } else {
        out += std::to_string(i % m + 1) + "," + std::to_string(i / m + 1);
    }
    out += cell ? '}' : ')';
    return out;
}

std::string shapeText(vxArray const* a) {
    return std::string(vxGetClassName(a)) + (vxIsComplex(a) ? " complex " : " ") +
           (vxIsSparse(a) ? "sparse " : "") + sizeText(a);
}

std::string fieldsText(vxArray const* a) {
    std::string out = "fields";
    for (int f = 0; f < a->get_number_of_struct_fields(); ++f) {
        out += std::string(" ") + vxGetFieldNameByNumber(a, f);
    }
    return out;
}

class Differ {
public:
    explicit Differ(std::size_t max) : max_(max) {}

    void add(std::string path, std::string before, std::string after) {
        if (out_.shown.size() < max_) {
            out_.shown.push_back({std::move(path), std::move(before), std::move(after)});
        } else {
            ++out_.more;
        }
    }

    void compare(vxArray const* a, vxArray const* b, std::string const& path, int depth) {
        if (a == nullptr || b == nullptr) {
            if (a != b) {
                add(path, a == nullptr ? "empty" : shapeText(a),
                    b == nullptr ? "empty" : shapeText(b));
            }
            return;
        }
        vxClassID const id = vxGetClassID(a);
        if (id != vxGetClassID(b) || vxIsComplex(a) != vxIsComplex(b) ||
            vxIsSparse(a) != vxIsSparse(b) || sizeText(a) != sizeText(b)) {
            add(path, shapeText(a), shapeText(b));
            return;
        }
        std::size_t const n = a->get_number_of_elements();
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
            if (fieldsText(a) != fieldsText(b) ||
                (id == vxObjectClass && std::strcmp(vxGetClassName(a), vxGetClassName(b)) != 0)) {
                add(path, fieldsText(a), fieldsText(b));
                return;
            }
            bool const one = n == 1;
            for (std::size_t i = 0; i < n; ++i) {
                std::string const at = path + (one ? "" : subscript(a, i, false));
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
            if (ta != tb) {
                add(path, "'" + excerpt(ta) + "'", "'" + excerpt(tb) + "'");
            }
            return;
        }
        default:
            break;
        }
        if (vxIsSparse(a) ||
            !(id == vxLogicalClass || (id >= vxDoubleClass && id <= vxUint64Class))) {
            add(path, shapeText(a), shapeText(b) + " (other values)");
            return;
        }
        std::size_t const bytes = elementBytes(a);
        auto const* ra = static_cast<unsigned char const*>(vxGetData(a));
        auto const* rb = static_cast<unsigned char const*>(vxGetData(b));
        auto const* ia =
            static_cast<unsigned char const*>(vxIsComplex(a) ? vxGetImagData(a) : nullptr);
        auto const* ib =
            static_cast<unsigned char const*>(vxIsComplex(b) ? vxGetImagData(b) : nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            bool same = std::memcmp(ra + i * bytes, rb + i * bytes, bytes) == 0;
            if (ia != nullptr) {
                same = same && std::memcmp(ia + i * bytes, ib + i * bytes, bytes) == 0;
            }
            if (!same) {
                if (out_.shown.size() < max_) { // a scalar has no subscript
                    add(n == 1 ? path : path + subscript(a, i, false), elementText(a, i),
                        elementText(b, i));
                } else {
                    ++out_.more;
                }
            }
        }
    }

    ArrayDiff take() { return std::move(out_); }

private:
    std::size_t max_;
    ArrayDiff out_;
};

} // namespace

ArrayDiff diffArrays(vxArray const* a, vxArray const* b, std::size_t max) {
    Differ d(max);
    d.compare(a, b, "", 0);
    return d.take();
}

} // namespace pxu_tool
