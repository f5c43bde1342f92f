// in eval built-ins: complex(re, im) and sparse(i, j, v, m, n, nzmax), the constructors of the
// two kinds of values that the evaluator's operators refuse but that can be built and stored.
#include "in/in_eval.hpp"
#include "in/in_eval_internal.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace in::eval {

namespace {

// a converted to class cls and, when it is a scalar, repeated to extents dims.
ArrayPtr partOf(vxArray const* a, vxClassID cls, Dims const& dims) {
    ArrayPtr converted = convert(a, cls);
    if (dimsOf(converted.get()) == dims) {
        return converted;
    }
    ArrayPtr out = makeArray(cls, dims);
    std::size_t const es = vxGetElementSize(out.get());
    std::size_t const n = out->get_number_of_elements();
    auto* to = static_cast<unsigned char*>(vxGetData(out.get()));
    auto const* from = static_cast<unsigned char const*>(vxGetData(converted.get()));
    for (std::size_t k = 0; k < n; ++k) {
        std::memcpy(to + k * es, from, es);
    }
    return out;
}

} // namespace

// complex(re) and complex(re, im): a complex array of re's size (a scalar part is repeated to
// the other's size) whose imaginary part is im (zero when absent). The parts are real numeric
// arrays of one class, or one of them double (converted to the other's class).
void complexFn(BuiltinCall& c) {
    checkCounts(c, 1, 2, 1);
    vxArray const* re = c.args[0].get();
    vxArray const* im = c.args.size() == 2 ? c.args[1].get() : nullptr;
    for (vxArray const* part : {re, im}) {
        if (part != nullptr &&
            (!isNumericClass(vxGetClassID(part)) || vxIsSparse(part) || vxIsComplex(part))) {
            badArgument(c, "the parts must be real, full numeric arrays");
        }
    }
    vxClassID cls = vxGetClassID(re);
    Dims dims = dimsOf(re);
    if (im != nullptr) {
        vxClassID const other = vxGetClassID(im);
        if (cls == vxDoubleClass) {
            cls = other;
        } else if (other != vxDoubleClass && other != cls) {
            badArgument(c, "the parts must be of one class, or one of them double");
        }
        Dims const imDims = dimsOf(im);
        if (re->get_number_of_elements() == 1) {
            dims = imDims;
        } else if (im->get_number_of_elements() != 1 && imDims != dims) {
            badArgument(c, "the parts must have the same size, or one of them be a scalar");
        }
    }
    std::size_t const n = checkedCount(dims);
    ArrayPtr const real = partOf(re, cls, dims);
    ArrayPtr out = adopt(vxCreateNumericArray(dims.size(), dims.data(), cls, vxComplex));
    std::size_t const bytes = n * vxGetElementSize(out.get());
    if (bytes != 0) {
        std::memcpy(vxGetData(out.get()), vxGetData(real.get()), bytes);
        if (im != nullptr) {
            ArrayPtr const imag = partOf(im, cls, dims);
            std::memcpy(vxGetImagData(out.get()), vxGetData(imag.get()), bytes);
        }
    }
    c.results.push_back(std::move(out));
}

// sparse(i, j, v), sparse(i, j, v, m, n), sparse(i, j, v, m, n, nzmax): an m-by-n sparse array
// with v(k) at row i(k), column j(k). i, j and v have one count (a scalar is repeated);
// indices are positive integers within m and n (default: the largest index, 0 when none).
// Values at the same place are added (logical: or); places whose value is then zero are not
// stored. v double (real or complex) gives a double array, logical a logical one; other
// numeric classes are converted to double. nzmax (default: the stored count) is the capacity,
// at least the stored count; every unused row index is 0.
void sparseFn(BuiltinCall& c) {
    checkCounts(c, 3, 6, 1);
    if (c.args.size() == 4) {
        badArgument(c, "give both sizes m and n");
    }
    vxArray const* const iArg = c.args[0].get();
    vxArray const* const jArg = c.args[1].get();
    vxArray const* const vArg = c.args[2].get();
    vxClassID const vClass = vxGetClassID(vArg);
    bool const logical = vClass == vxLogicalClass;
    if ((!logical && !isNumericClass(vClass)) || vxIsSparse(vArg) ||
        (vxIsComplex(vArg) && vClass != vxDoubleClass)) {
        badArgument(c,
                    "the values must be a full numeric or logical array (complex only as double)");
    }
    std::size_t count = 1;
    for (vxArray const* a : {iArg, jArg, vArg}) {
        std::size_t const k = a->get_number_of_elements();
        if (k != 1) {
            if (count != 1 && k != count) {
                badArgument(c, "the indices and values must have the same count, or be scalars");
            }
            count = k;
        }
    }
    if (iArg->get_number_of_elements() == 0 || jArg->get_number_of_elements() == 0 ||
        vArg->get_number_of_elements() == 0) {
        count = 0;
    }
    double const limit = static_cast<double>(maxEvalElements());
    auto integerOf = [&](vxArray const* a, std::size_t k, double lowest, char const* what) {
        if (!isDataClass(vxGetClassID(a)) || vxIsSparse(a) || vxIsComplex(a)) {
            badArgument(c, std::string(what) + " must be real numbers");
        }
        double const v = elementAsDouble(a, a->get_number_of_elements() == 1 ? 0 : k);
        if (!(v >= lowest) || v != std::floor(v) || v > limit) {
            badArgument(c, std::string(what) + " must be integers from " +
                               std::to_string(static_cast<int>(lowest)) + " to " +
                               std::to_string(maxEvalElements()));
        }
        return static_cast<std::size_t>(v);
    };
    struct Entry {
        std::size_t row, column; // 0-based
        double re, im;
    };
    bool const isComplex = vxIsComplex(vArg);
    Reader const readRe(vArg);
    double const* const pi = isComplex ? static_cast<double const*>(vxGetImagData(vArg)) : nullptr;
    std::vector<Entry> entries;
    entries.reserve(count);
    std::size_t maxRow = 0;
    std::size_t maxColumn = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t const row = integerOf(iArg, k, 1, "row indices");
        std::size_t const column = integerOf(jArg, k, 1, "column indices");
        std::size_t const vk = vArg->get_number_of_elements() == 1 ? 0 : k;
        maxRow = std::max(maxRow, row);
        maxColumn = std::max(maxColumn, column);
        entries.push_back({row - 1, column - 1, readRe(vk), pi != nullptr ? pi[vk] : 0.0});
    }
    std::size_t m = maxRow;
    std::size_t n = maxColumn;
    if (c.args.size() >= 5) {
        m = integerOf(c.args[3].get(), 0, 0, "the sizes");
        n = integerOf(c.args[4].get(), 0, 0, "the sizes");
        if (c.args[3]->get_number_of_elements() != 1 || c.args[4]->get_number_of_elements() != 1) {
            badArgument(c, "the sizes must be scalars");
        }
        if (maxRow > m || maxColumn > n) {
            badArgument(c,
                        "an index exceeds the size " + std::to_string(m) + "x" + std::to_string(n));
        }
    }
    // Column by column, rows ascending; equal places are added up.
    std::stable_sort(entries.begin(), entries.end(), [](Entry const& a, Entry const& b) {
        return std::tie(a.column, a.row) < std::tie(b.column, b.row);
    });
    std::vector<Entry> stored;
    for (Entry const& e : entries) {
        if (!stored.empty() && stored.back().row == e.row && stored.back().column == e.column) {
            Entry& s = stored.back();
            if (logical) {
                s.re = (s.re != 0 || e.re != 0) ? 1 : 0;
            } else {
                s.re += e.re;
                s.im += e.im;
            }
        } else {
            stored.push_back(e);
        }
    }
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [](Entry const& e) { return e.re == 0 && e.im == 0; }),
                 stored.end());
    std::size_t nzmax = stored.size();
    if (c.args.size() == 6) {
        vxArray const* a = c.args[5].get();
        if (a->get_number_of_elements() != 1) {
            badArgument(c, "nzmax must be a scalar");
        }
        nzmax = integerOf(a, 0, 0, "nzmax");
        if (nzmax < stored.size()) {
            badArgument(c, "nzmax " + std::to_string(nzmax) + " is less than the " +
                               std::to_string(stored.size()) + " stored values");
        }
    }
    ArrayPtr out = adopt(logical ? vxCreateSparseLogicalMatrix(m, n, nzmax)
                                 : vxCreateSparse(m, n, nzmax, isComplex ? vxComplex : vxReal));
    vxIndex* const ir = vxGetIr(out.get());
    vxIndex* const jc = vxGetJc(out.get());
    void* const re = vxGetData(out.get());
    double* const im = isComplex ? vxGetPi(out.get()) : nullptr;
    for (std::size_t k = 0; k < stored.size(); ++k) {
        Entry const& e = stored[k];
        ir[k] = e.row;
        if (logical) {
            static_cast<vxLogical*>(re)[k] = true;
        } else {
            static_cast<double*>(re)[k] = e.re;
        }
        if (im != nullptr) {
            im[k] = e.im;
        }
        ++jc[e.column + 1];
    }
    for (std::size_t j = 0; j < n; ++j) {
        jc[j + 1] += jc[j];
    }
    c.results.push_back(std::move(out));
}

} // namespace in::eval
