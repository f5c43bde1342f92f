// in eval operators: arithmetic, comparisons, logical operators, ranges and concatenation.
#include "in/in_eval.hpp"
#include "in/in_eval_internal.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace in::eval {

namespace {

bool isArithmetic(BinaryOp op) noexcept {
    switch (op) {
    case BinaryOp::add:
    case BinaryOp::sub:
    case BinaryOp::times:
    case BinaryOp::rdivide:
    case BinaryOp::ldivide:
    case BinaryOp::power:
    case BinaryOp::mtimes:
    case BinaryOp::mrdivide:
    case BinaryOp::mldivide:
    case BinaryOp::mpower:
        return true;
    default:
        return false;
    }
}

// The class of an arithmetic result: integers win (two different integer classes do not mix),
// then single; logical and character operands count as double.
vxClassID arithmeticClass(BinaryOp op, vxClassID a, vxClassID b) {
    if (isIntegerClass(a) || isIntegerClass(b)) {
        if (isIntegerClass(a) && isIntegerClass(b) && a != b) {
            fail(korva::in::MixedClasses(opText(op), className(a), className(b)));
        }
        return isIntegerClass(a) ? a : b;
    }
    if (a == vxSingleClass || b == vxSingleClass) {
        return vxSingleClass;
    }
    return vxDoubleClass;
}

// Extents of a result of implicit expansion: equal extents, or 1 against any.
bool expand(Dims const& a, Dims const& b, Dims& out) {
    std::size_t const n = std::max(a.size(), b.size());
    out.assign(n, 1);
    for (std::size_t d = 0; d < n; ++d) {
        std::size_t const x = d < a.size() ? a[d] : 1;
        std::size_t const y = d < b.size() ? b[d] : 1;
        if (x != y && x != 1 && y != 1) {
            return false;
        }
        out[d] = x == 1 ? y : x;
    }
    return true;
}

// Strides of an operand inside an expanded result (0 along its singleton extents).
std::vector<std::size_t> expansionStrides(Dims const& operand, std::size_t n) {
    std::vector<std::size_t> strides(n, 0);
    std::size_t stride = 1;
    for (std::size_t d = 0; d < n; ++d) {
        std::size_t const e = d < operand.size() ? operand[d] : 1;
        strides[d] = e == 1 ? 0 : stride;
        stride *= e;
    }
    return strides;
}

[[noreturn]] void complexResult() {
    fail(korva::in::Unsupported("complex results (a negative number to a fractional power)"));
}

double power(double x, double y) {
    if (x < 0 && std::isfinite(y) && y != std::floor(y)) {
        complexResult();
    }
    return std::pow(x, y);
}

double logicalOf(double x) {
    if (std::isnan(x)) {
        fail(korva::in::NaNToLogical());
    }
    return x != 0 ? 1.0 : 0.0;
}

// r = f(a, b) element by element, with implicit expansion from extents da and db to dr.
template <class F>
void combine(vxArray const* a, vxArray const* b, vxArray* r, Dims const& da, Dims const& db,
             Dims const& dr, F f) {
    std::size_t const n = r->get_number_of_elements();
    std::size_t const na = a->get_number_of_elements();
    std::size_t const nb = b->get_number_of_elements();
    bool const flat = (na == n || na == 1) && (nb == n || nb == 1);
    std::size_t const sa = na == 1 ? 0 : 1;
    std::size_t const sb = nb == 1 ? 0 : 1;
    if (flat && vxGetClassID(r) == vxDoubleClass && vxGetClassID(a) == vxDoubleClass &&
        vxGetClassID(b) == vxDoubleClass) {
        // The common case: doubles, same sizes or a scalar operand (separate loops for a
        // scalar on either side keep them vectorizable).
        double const* pa = vxGetPr(a);
        double const* pb = vxGetPr(b);
        double* pr = vxGetPr(r);
        if (sa == 1 && sb == 1) {
            for (std::size_t k = 0; k < n; ++k) {
                pr[k] = f(pa[k], pb[k]);
            }
        } else if (sa == 1) {
            double const y = pb[0];
            for (std::size_t k = 0; k < n; ++k) {
                pr[k] = f(pa[k], y);
            }
        } else if (sb == 1) {
            double const x = pa[0];
            for (std::size_t k = 0; k < n; ++k) {
                pr[k] = f(x, pb[k]);
            }
        } else if (n == 1) {
            pr[0] = f(pa[0], pb[0]);
        }
        return;
    }
    Reader const ra(a);
    Reader const rb(b);
    Writer const w(r);
    if (flat) {
        for (std::size_t k = 0; k < n; ++k) {
            w(k, f(ra(k * sa), rb(k * sb)));
        }
        return;
    }
    std::vector<std::size_t> const stridesA = expansionStrides(da, dr.size());
    std::vector<std::size_t> const stridesB = expansionStrides(db, dr.size());
    std::vector<std::size_t> counter(dr.size(), 0);
    std::size_t ia = 0;
    std::size_t ib = 0;
    for (std::size_t k = 0; k < n; ++k) {
        w(k, f(ra(ia), rb(ib)));
        // Next position: an odometer over the result's extents.
        for (std::size_t d = 0; d < dr.size(); ++d) {
            ia += stridesA[d];
            ib += stridesB[d];
            if (++counter[d] < dr[d]) {
                break;
            }
            ia -= stridesA[d] * dr[d];
            ib -= stridesB[d] * dr[d];
            counter[d] = 0;
        }
    }
}

ArrayPtr elementwise(BinaryOp op, vxArray const* a, vxArray const* b) {
    char const* const text = opText(op);
    requireData(a, text);
    requireData(b, text);
    Dims const da = dimsOf(a);
    Dims const db = dimsOf(b);
    Dims dr;
    if (!expand(da, db, dr)) {
        fail(korva::in::OperandSizes(text, sizeText(da), sizeText(db)));
    }
    vxClassID const rc =
        isArithmetic(op) ? arithmeticClass(op, vxGetClassID(a), vxGetClassID(b)) : vxLogicalClass;
    ArrayPtr r = makeArray(rc, dr);
    vxArray* const out = r.get();
    auto run = [&](auto f) { combine(a, b, out, da, db, dr, f); };
    switch (op) {
    case BinaryOp::add:
        run([](double x, double y) { return x + y; });
        break;
    case BinaryOp::sub:
        run([](double x, double y) { return x - y; });
        break;
    case BinaryOp::times:
    case BinaryOp::mtimes:
        run([](double x, double y) { return x * y; });
        break;
    case BinaryOp::rdivide:
    case BinaryOp::mrdivide:
        run([](double x, double y) { return x / y; });
        break;
    case BinaryOp::ldivide:
    case BinaryOp::mldivide:
        run([](double x, double y) { return y / x; });
        break;
    case BinaryOp::power:
    case BinaryOp::mpower:
        run(&power);
        break;
    case BinaryOp::eq:
        run([](double x, double y) { return x == y ? 1.0 : 0.0; });
        break;
    case BinaryOp::ne:
        run([](double x, double y) { return x != y ? 1.0 : 0.0; });
        break;
    case BinaryOp::lt:
        run([](double x, double y) { return x < y ? 1.0 : 0.0; });
        break;
    case BinaryOp::le:
        run([](double x, double y) { return x <= y ? 1.0 : 0.0; });
        break;
    case BinaryOp::gt:
        run([](double x, double y) { return x > y ? 1.0 : 0.0; });
        break;
    case BinaryOp::ge:
        run([](double x, double y) { return x >= y ? 1.0 : 0.0; });
        break;
    case BinaryOp::and_:
        run([](double x, double y) { return logicalOf(x) * logicalOf(y); });
        break;
    case BinaryOp::or_:
        run([](double x, double y) { return logicalOf(x) + logicalOf(y) > 0 ? 1.0 : 0.0; });
        break;
    }
    return r;
}

ArrayPtr matrixProduct(vxArray const* a, vxArray const* b) {
    requireData(a, "*");
    requireData(b, "*");
    Dims const da = dimsOf(a);
    Dims const db = dimsOf(b);
    if (da.size() > 2 || db.size() > 2 || da[1] != db[0]) {
        fail(korva::in::InnerDimensions(sizeText(da), sizeText(db)));
    }
    vxClassID const rc = arithmeticClass(BinaryOp::mtimes, vxGetClassID(a), vxGetClassID(b));
    std::size_t const m = da[0];
    std::size_t const inner = da[1];
    std::size_t const n = db[1];
    ArrayPtr r = makeArray(rc, Dims{m, n});
    Reader const ra(a);
    Reader const rb(b);
    Writer const w(r.get());
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < m; ++i) {
            double sum = 0;
            for (std::size_t k = 0; k < inner; ++k) {
                sum += ra(i + k * m) * rb(k + j * inner);
            }
            w(i + j * m, sum);
        }
    }
    return r;
}

std::size_t countOf(vxArray const* a) {
    return a->get_number_of_elements();
}

} // namespace

char const* opText(BinaryOp op) noexcept {
    switch (op) {
    case BinaryOp::add:
        return "+";
    case BinaryOp::sub:
        return "-";
    case BinaryOp::times:
        return ".*";
    case BinaryOp::rdivide:
        return "./";
    case BinaryOp::ldivide:
        return ".\\";
    case BinaryOp::power:
        return ".^";
    case BinaryOp::mtimes:
        return "*";
    case BinaryOp::mrdivide:
        return "/";
    case BinaryOp::mldivide:
        return "\\";
    case BinaryOp::mpower:
        return "^";
    case BinaryOp::eq:
        return "==";
    case BinaryOp::ne:
        return "~=";
    case BinaryOp::lt:
        return "<";
    case BinaryOp::le:
        return "<=";
    case BinaryOp::gt:
        return ">";
    case BinaryOp::ge:
        return ">=";
    case BinaryOp::and_:
        return "&";
    case BinaryOp::or_:
        return "|";
    }
    return "?";
}

ArrayPtr binary(BinaryOp op, vxArray const* a, vxArray const* b) {
    switch (op) {
    case BinaryOp::mtimes:
        if (countOf(a) == 1 || countOf(b) == 1) {
            return elementwise(op, a, b);
        }
        return matrixProduct(a, b);
    case BinaryOp::mrdivide:
        if (countOf(b) != 1) {
            requireData(a, "/");
            requireData(b, "/");
            fail(korva::in::Unsupported("\"/\" with a divisor that is not a scalar"));
        }
        return elementwise(op, a, b);
    case BinaryOp::mldivide:
        if (countOf(a) != 1) {
            requireData(a, "\\");
            requireData(b, "\\");
            fail(korva::in::Unsupported("\"\\\" with a divisor that is not a scalar"));
        }
        return elementwise(op, a, b);
    case BinaryOp::mpower:
        if (countOf(a) != 1 || countOf(b) != 1) {
            requireData(a, "^");
            requireData(b, "^");
            fail(korva::in::Unsupported("\"^\" of operands that are not scalars (use \".^\")"));
        }
        return elementwise(op, a, b);
    default:
        return elementwise(op, a, b);
    }
}

ArrayPtr unary(UnaryOp op, vxArray const* a) {
    char const* const text = op == UnaryOp::minus ? "-" : op == UnaryOp::plus ? "+" : "~";
    requireData(a, text);
    vxClassID const c = vxGetClassID(a);
    vxClassID const rc = op == UnaryOp::not_ ? vxLogicalClass
                         : isNumericClass(c) ? c
                                             : vxDoubleClass;
    ArrayPtr r = makeArray(rc, dimsOf(a));
    std::size_t const n = countOf(a);
    Reader const read(a);
    Writer const write(r.get());
    for (std::size_t k = 0; k < n; ++k) {
        double const v = read(k);
        if (op == UnaryOp::not_ && std::isnan(v)) {
            fail(korva::in::NaNToLogical());
        }
        write(k, op == UnaryOp::minus ? -v : op == UnaryOp::plus ? v : (v == 0 ? 1.0 : 0.0));
    }
    return r;
}

ArrayPtr transpose(vxArray const* a) {
    Dims const d = dimsOf(a);
    vxClassID const c = vxGetClassID(a);
    if ((c == vxFunctionClass || c == vxOpaqueClass) && countOf(a) == 1) {
        return privateCopy(a);
    }
    if (d.size() > 2) {
        fail(korva::in::Unsupported("transposing arrays of more than two dimensions"));
    }
    ArrayPtr r = makeLike(a, Dims{d[1], d[0]});
    ElementCopier copier(r.get(), a);
    for (std::size_t j = 0; j < d[1]; ++j) {
        for (std::size_t i = 0; i < d[0]; ++i) {
            copier.copy(j + i * d[1], i + j * d[0]);
        }
    }
    return r;
}

ArrayPtr range(vxArray const* first, vxArray const* step, vxArray const* last) {
    vxClassID rc = vxDoubleClass;
    for (vxArray const* x : {first, step, last}) {
        if (x == nullptr) {
            continue;
        }
        requireData(x, ":");
        vxClassID const c = vxGetClassID(x);
        if (isIntegerClass(c)) {
            if (isIntegerClass(rc) && rc != c) {
                fail(korva::in::MixedClasses(":", className(rc), className(c)));
            }
            rc = c;
        } else if (c == vxSingleClass && !isIntegerClass(rc)) {
            rc = vxSingleClass;
        }
    }
    if (vxIsEmpty(first) || vxIsEmpty(last) || (step != nullptr && vxIsEmpty(step))) {
        return makeArray(rc, Dims{1, 0});
    }
    double const a = elementAsDouble(first, 0);
    double const s = step != nullptr ? elementAsDouble(step, 0) : 1.0;
    double const b = elementAsDouble(last, 0);
    if (std::isnan(a) || std::isnan(s) || std::isnan(b) || s == 0 || (s > 0 && a > b) ||
        (s < 0 && a < b)) {
        return makeArray(rc, Dims{1, 0});
    }
    double const q = (b - a) / s;
    // b - a is exact to a few units in the last place of the larger bound: allow for that, so
    // that 0:0.1:0.3 ends at 0.3.
    double const tolerance = 4 * DBL_EPSILON * std::max(std::fabs(a), std::fabs(b)) / std::fabs(s);
    double const steps = std::floor(q + tolerance);
    if (!std::isfinite(steps) || steps >= static_cast<double>(maxEvalElements())) {
        fail(korva::in::ArrayTooLarge(
            "1x" + (steps < 1e19 ? std::to_string(static_cast<unsigned long long>(steps) + 1)
                                 : resource_core::msgArg(steps)),
            maxEvalElements()));
    }
    auto const n = static_cast<std::size_t>(steps) + 1;
    ArrayPtr r = makeArray(rc, Dims{1, n});
    Writer const write(r.get());
    for (std::size_t k = 0; k < n; ++k) {
        double v = a + static_cast<double>(k) * s;
        if (k + 1 == n && std::fabs(v - b) <= tolerance * std::fabs(s)) {
            v = b;
        }
        write(k, v);
    }
    return r;
}

bool truth(vxArray const* a, char const* op) {
    if (!isDataClass(vxGetClassID(a)) || vxIsSparse(a) || vxIsComplex(a) || countOf(a) != 1) {
        fail(korva::in::NotLogicalScalar(op));
    }
    double const v = elementAsDouble(a, 0);
    if (std::isnan(v)) {
        fail(korva::in::NaNToLogical());
    }
    return v != 0;
}

namespace {

// The class a concatenation makes: cells take everything in (others are wrapped), structures
// only join structures, then the leftmost integer class, character, single, double, and
// logical when every part is logical.
vxClassID joinedClass(std::vector<vxArray const*> const& parts) {
    bool cell = false;
    bool structure = false;
    bool other = false;
    vxArray const* unsupported = nullptr;
    vxClassID integer = vxUnknownClass;
    bool character = false;
    bool single = false;
    bool allLogical = true;
    for (vxArray const* p : parts) {
        vxClassID const c = vxGetClassID(p);
        if (c == vxCellClass) {
            cell = true;
        } else if (c == vxStructClass) {
            structure = true;
        } else if (!isDataClass(c)) {
            unsupported = unsupported != nullptr ? unsupported : p;
        } else {
            requireData(p, "[]");
            other = true;
            if (isIntegerClass(c) && integer == vxUnknownClass) {
                integer = c;
            }
            character = character || c == vxCharClass;
            single = single || c == vxSingleClass;
            allLogical = allLogical && c == vxLogicalClass;
        }
    }
    if (cell) {
        return vxCellClass;
    }
    if (unsupported != nullptr) {
        if (parts.size() > 1) {
            fail(korva::in::Unsupported(std::string("concatenating values of class ") +
                                        vxGetClassName(unsupported)));
        }
        return vxGetClassID(unsupported);
    }
    if (structure) {
        if (other) {
            fail(korva::in::BadConversion("double", "struct"));
        }
        return vxStructClass;
    }
    if (integer != vxUnknownClass) {
        return integer;
    }
    if (character) {
        return vxCharClass;
    }
    if (single) {
        return vxSingleClass;
    }
    return allLogical && !parts.empty() ? vxLogicalClass : vxDoubleClass;
}

// A 1x1 cell holding v.
ArrayPtr wrapInCell(vxArray const* v) {
    ArrayPtr c = makeArray(vxCellClass, Dims{1, 1});
    setCell(c.get(), 0, share(v));
    return c;
}

bool isZeroByZero(vxArray const* a) {
    return vxGetNumberOfDimensions(a) == 2 && vxGetM(a) == 0 && vxGetN(a) == 0;
}

// Joins parts along dimension dim (0: one above the other, 1: side by side).
ArrayPtr join(std::vector<vxArray const*> const& all, std::size_t dim) {
    vxClassID const rc = joinedClass(all);
    if (all.size() == 1) {
        return privateCopy(all[0]);
    }
    std::vector<ArrayPtr> wrapped; // cells made for non-cell parts of a cell result
    std::vector<vxArray const*> parts;
    for (vxArray const* p : all) {
        if (isZeroByZero(p) && vxGetClassID(p) != vxCellClass) {
            continue; // [] joins anything
        }
        if (rc == vxCellClass && vxGetClassID(p) != vxCellClass) {
            // [c, x] holds x as one more element of the cell.
            wrapped.push_back(wrapInCell(p));
            p = wrapped.back().get();
        }
        if (vxGetNumberOfDimensions(p) > 2) {
            fail(korva::in::Unsupported("concatenating arrays of more than two dimensions"));
        }
        parts.push_back(p);
    }
    std::size_t const across = 1 - dim;
    Dims out{0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Dims const d = dimsOf(parts[i]);
        if (i == 0) {
            out = d;
            continue;
        }
        if (d[across] != out[across]) {
            fail(korva::in::ConcatenationSizes());
        }
        out[dim] += d[dim];
    }
    (void)checkedCount(out);
    vxArray const* structLike = nullptr;
    for (vxArray const* p : parts) {
        if (vxGetClassID(p) == vxStructClass) {
            if (structLike == nullptr) {
                structLike = p;
            } else if (p->get_number_of_struct_fields() !=
                       structLike->get_number_of_struct_fields()) {
                fail(korva::in::DissimilarStructures());
            }
        }
    }
    ArrayPtr r = structLike != nullptr ? makeLike(structLike, out) : makeArray(rc, out);
    std::size_t offset = 0; // rows (dim 0) or columns (dim 1) filled so far
    for (vxArray const* p : parts) {
        Dims const d = dimsOf(p);
        ElementCopier copier(r.get(), p);
        for (std::size_t j = 0; j < d[1]; ++j) {
            for (std::size_t i = 0; i < d[0]; ++i) {
                std::size_t const ti = dim == 0 ? i + offset : i;
                std::size_t const tj = dim == 1 ? j + offset : j;
                copier.copy(ti + tj * out[0], i + j * d[0]);
            }
        }
        offset += d[dim];
    }
    return r;
}

std::vector<vxArray const*> raw(Values const& values) {
    std::vector<vxArray const*> out;
    out.reserve(values.size());
    for (ArrayPtr const& v : values) {
        out.push_back(v.get());
    }
    return out;
}

} // namespace

ArrayPtr concatenate(std::vector<Values> const& rows) {
    Values joinedRows;
    for (Values const& row : rows) {
        if (!row.empty()) {
            joinedRows.push_back(join(raw(row), 1));
        }
    }
    if (joinedRows.empty()) {
        return makeArray(vxDoubleClass, Dims{0, 0});
    }
    return join(raw(joinedRows), 0);
}

ArrayPtr cellOf(std::vector<Values> const& rows) {
    std::size_t columns = 0;
    std::size_t count = 0;
    for (Values const& row : rows) {
        if (row.empty()) {
            continue;
        }
        if (count > 0 && row.size() != columns) {
            fail(korva::in::ConcatenationSizes());
        }
        columns = row.size();
        ++count;
    }
    ArrayPtr c = makeArray(vxCellClass, Dims{count, columns});
    std::size_t i = 0;
    for (Values const& row : rows) {
        if (row.empty()) {
            continue;
        }
        for (std::size_t j = 0; j < row.size(); ++j) {
            setCell(c.get(), i + j * count, row[j]);
        }
        ++i;
    }
    return c;
}

} // namespace in::eval
