// in eval built-ins: the functions the evaluator provides itself (sizes, classes, constructors).
#include "in/in_eval.hpp"
#include "in/in_eval_internal.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <set>

namespace in::eval {

namespace {

std::string nameOf(BuiltinCall const& c) {
    return std::string(c.name);
}

} // namespace

void checkCounts(BuiltinCall const& c, std::size_t minIn, std::size_t maxIn, int maxOut) {
    if (c.args.size() < minIn) {
        fail(korva::in::NotEnoughInputs(nameOf(c)));
    }
    if (c.args.size() > maxIn) {
        fail(korva::in::TooManyInputs(nameOf(c)));
    }
    if (c.nargout > maxOut) {
        fail(korva::in::TooManyOutputs(nameOf(c)));
    }
}

void badArgument(BuiltinCall const& c, std::string const& why) {
    fail(korva::in::BadArgument(nameOf(c), why));
}

namespace {

// The extents given as size arguments: none (1x1), n (n-by-n), a vector [m n ...] or several
// scalars m, n, ...; integers, negative ones counting as 0.
Dims sizeArguments(BuiltinCall const& c, std::size_t count) {
    if (count == 0) {
        return Dims{1, 1};
    }
    std::vector<double> extents;
    for (std::size_t i = 0; i < count; ++i) {
        vxArray const* a = c.args[i].get();
        if (!isDataClass(vxGetClassID(a)) || vxIsSparse(a) || vxIsComplex(a)) {
            badArgument(c, "sizes must be numbers");
        }
        std::size_t const n = a->get_number_of_elements();
        if (count > 1 && n != 1) {
            badArgument(c, "each size must be a scalar");
        }
        if (n == 0) {
            badArgument(c, "the size vector is empty");
        }
        for (std::size_t k = 0; k < n; ++k) {
            double const v = elementAsDouble(a, k);
            if (!std::isfinite(v) || v != std::floor(v)) {
                badArgument(c, "sizes must be integers");
            }
            extents.push_back(v < 0 ? 0 : v);
        }
    }
    if (extents.size() == 1) {
        extents.push_back(extents[0]);
    }
    // Extents beyond the limit are refused before they are turned into integers.
    double const limit = static_cast<double>(maxEvalElements());
    if (std::any_of(extents.begin(), extents.end(), [limit](double e) { return e > limit; })) {
        std::string text;
        for (double e : extents) {
            text +=
                (text.empty() ? "" : "x") +
                (e < 1e15 ? std::to_string(static_cast<long long>(e)) : resource_core::msgArg(e));
        }
        fail(korva::in::ArrayTooLarge(text, maxEvalElements()));
    }
    Dims dims;
    for (double e : extents) {
        dims.push_back(static_cast<std::size_t>(e));
    }
    normalize(dims);
    return dims;
}

// zeros/ones/Inf/... : size arguments and an optional trailing class name.
void filled(BuiltinCall& c, double value, vxClassID defaultClass, bool anyNumericClass,
            bool classArgument) {
    checkCounts(c, 0, std::numeric_limits<std::size_t>::max(), 1);
    std::size_t count = c.args.size();
    vxClassID cls = defaultClass;
    std::string text;
    if (count > 0 && textOf(c.args[count - 1].get(), text)) {
        vxClassID const named = classFromName(text);
        bool const allowed = classArgument && (named == vxDoubleClass || named == vxSingleClass ||
                                               (anyNumericClass && isIntegerClass(named)));
        if (!allowed) {
            badArgument(c, "\"" + text + "\" is not a class name here");
        }
        cls = named;
        --count;
    }
    ArrayPtr r = makeArray(cls, sizeArguments(c, count));
    if (value != 0) {
        std::size_t const n = r->get_number_of_elements();
        for (std::size_t k = 0; k < n; ++k) {
            storeDouble(r.get(), k, value);
        }
    }
    c.results.push_back(std::move(r));
}

void zerosFn(BuiltinCall& c) {
    filled(c, 0, vxDoubleClass, true, true);
}
void onesFn(BuiltinCall& c) {
    filled(c, 1, vxDoubleClass, true, true);
}
void trueFn(BuiltinCall& c) {
    filled(c, 1, vxLogicalClass, false, false);
}
void falseFn(BuiltinCall& c) {
    filled(c, 0, vxLogicalClass, false, false);
}
void piFn(BuiltinCall& c) {
    filled(c, 3.14159265358979323846, vxDoubleClass, false, true);
}
void infFn(BuiltinCall& c) {
    filled(c, std::numeric_limits<double>::infinity(), vxDoubleClass, false, true);
}
void nanFn(BuiltinCall& c) {
    filled(c, std::numeric_limits<double>::quiet_NaN(), vxDoubleClass, false, true);
}
void epsFn(BuiltinCall& c) {
    filled(c, DBL_EPSILON, vxDoubleClass, false, true);
}

void cellFn(BuiltinCall& c) {
    checkCounts(c, 0, std::numeric_limits<std::size_t>::max(), 1);
    Dims const dims = c.args.empty() ? Dims{0, 0} : sizeArguments(c, c.args.size());
    c.results.push_back(makeArray(vxCellClass, dims));
}

void sizeFn(BuiltinCall& c) {
    checkCounts(c, 1, 2, std::numeric_limits<int>::max());
    Dims const d = dimsOf(c.args[0].get());
    if (c.args.size() == 2) {
        if (c.nargout > 1) {
            fail(korva::in::TooManyOutputs(nameOf(c)));
        }
        vxArray const* which = c.args[1].get();
        double const v = isDataClass(vxGetClassID(which)) && which->get_number_of_elements() == 1
                             ? elementAsDouble(which, 0)
                             : 0;
        if (!(v >= 1) || v != std::floor(v) || std::isinf(v)) {
            badArgument(c, "the dimension must be a positive integer");
        }
        // Extents beyond the last are 1.
        double const extent = v > static_cast<double>(d.size())
                                  ? 1.0
                                  : static_cast<double>(d[static_cast<std::size_t>(v) - 1]);
        c.results.push_back(doubleScalar(extent));
        return;
    }
    if (c.nargout <= 1) {
        ArrayPtr r = makeArray(vxDoubleClass, Dims{1, d.size()});
        for (std::size_t k = 0; k < d.size(); ++k) {
            storeDouble(r.get(), k, static_cast<double>(d[k]));
        }
        c.results.push_back(std::move(r));
        return;
    }
    // [m, n, ...] = size(x): the last output takes the product of the remaining extents.
    auto const outputs = static_cast<std::size_t>(c.nargout);
    for (std::size_t k = 0; k < outputs; ++k) {
        double extent = 1;
        if (k + 1 < outputs) {
            extent = k < d.size() ? static_cast<double>(d[k]) : 1.0;
        } else {
            for (std::size_t j = k; j < d.size(); ++j) {
                extent *= static_cast<double>(d[j]);
            }
        }
        c.results.push_back(doubleScalar(extent));
    }
}

void numelFn(BuiltinCall& c) {
    checkCounts(c, 1, 1, 1);
    c.results.push_back(doubleScalar(static_cast<double>(c.args[0]->get_number_of_elements())));
}

void lengthFn(BuiltinCall& c) {
    checkCounts(c, 1, 1, 1);
    Dims const d = dimsOf(c.args[0].get());
    std::size_t const longest =
        vxIsEmpty(c.args[0].get()) ? 0 : *std::max_element(d.begin(), d.end());
    c.results.push_back(doubleScalar(static_cast<double>(longest)));
}

void ndimsFn(BuiltinCall& c) {
    checkCounts(c, 1, 1, 1);
    c.results.push_back(doubleScalar(static_cast<double>(dimsOf(c.args[0].get()).size())));
}

void isemptyFn(BuiltinCall& c) {
    checkCounts(c, 1, 1, 1);
    c.results.push_back(logicalScalar(vxIsEmpty(c.args[0].get())));
}

void classFn(BuiltinCall& c) {
    checkCounts(c, 1, 1, 1);
    c.results.push_back(charRow(vxGetClassName(c.args[0].get())));
}

bool hasFields(vxArray const* a) {
    vxClassID const k = vxGetClassID(a);
    return k == vxStructClass || k == vxObjectClass;
}

void isfieldFn(BuiltinCall& c) {
    checkCounts(c, 2, 2, 1);
    vxArray const* s = c.args[0].get();
    vxArray const* names = c.args[1].get();
    std::string name;
    if (vxGetClassID(names) != vxCellClass) {
        bool const found = hasFields(s) && textOf(names, name) && !name.empty() &&
                           vxGetFieldNumber(s, name.c_str()) >= 0;
        c.results.push_back(logicalScalar(found));
        return;
    }
    ArrayPtr r = makeArray(vxLogicalClass, dimsOf(names));
    std::size_t const n = names->get_number_of_elements();
    for (std::size_t k = 0; k < n; ++k) {
        vxArray const* e = vxGetCell(names, k);
        bool const found = hasFields(s) && e != nullptr && textOf(e, name) && !name.empty() &&
                           vxGetFieldNumber(s, name.c_str()) >= 0;
        storeDouble(r.get(), k, found ? 1 : 0);
    }
    c.results.push_back(std::move(r));
}

void fieldnamesFn(BuiltinCall& c) {
    checkCounts(c, 1, 1, 1);
    vxArray const* s = c.args[0].get();
    if (!hasFields(s)) {
        badArgument(c, "the input must be a structure or an object");
    }
    auto const n = static_cast<std::size_t>(s->get_number_of_struct_fields());
    ArrayPtr r = makeArray(vxCellClass, Dims{n, 1});
    for (std::size_t f = 0; f < n; ++f) {
        setCell(r.get(), f, charRow(vxGetFieldNameByNumber(s, static_cast<int>(f))));
    }
    c.results.push_back(std::move(r));
}

// struct(name, value, ...): a cell value gives one element per cell element (all such cells of
// one size; a 1x1 cell gives its element to every element), any other value goes to every
// element.
void structFn(BuiltinCall& c) {
    checkCounts(c, 0, std::numeric_limits<std::size_t>::max(), 1);
    if (c.args.size() % 2 != 0) {
        badArgument(c, "field names and values must come in pairs");
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    Dims dims{1, 1};
    bool sized = false;
    for (std::size_t i = 0; i < c.args.size(); i += 2) {
        std::string name;
        if (!textOf(c.args[i].get(), name)) {
            badArgument(c, "field names must be character rows");
        }
        checkFieldName(name);
        if (!seen.insert(name).second) {
            badArgument(c, "duplicate field name \"" + name + "\"");
        }
        names.push_back(name);
        vxArray const* v = c.args[i + 1].get();
        if (vxGetClassID(v) == vxCellClass && v->get_number_of_elements() != 1) {
            Dims const d = dimsOf(v);
            if (sized && d != dims) {
                badArgument(c, "the cell values must have the same size");
            }
            dims = d;
            sized = true;
        }
    }
    ArrayPtr s = makeArray(vxStructClass, dims);
    std::size_t const n = s->get_number_of_elements();
    for (std::size_t f = 0; f < names.size(); ++f) {
        vxArray const* v = c.args[2 * f + 1].get();
        bool const isCell = vxGetClassID(v) == vxCellClass;
        bool const single = isCell && v->get_number_of_elements() == 1;
        (void)vxAddField(s.get(), names[f].c_str());
        for (std::size_t k = 0; k < n; ++k) {
            vxArray const* e = !isCell ? v : vxGetCell(v, single ? 0 : k);
            setField(s.get(), k, names[f], share(e));
        }
    }
    c.results.push_back(std::move(s));
}

template <vxClassID Class> void convertFn(BuiltinCall& c) {
    checkCounts(c, 1, 1, 1);
    c.results.push_back(convert(c.args[0].get(), Class));
}

struct Entry {
    std::string_view name;
    Builtin fn;
};

// Sorted by name for the binary search below.
constexpr Entry kBuiltins[] = {
    {"Inf", &infFn},
    {"NaN", &nanFn},
    {"cell", &cellFn},
    {"char", &convertFn<vxCharClass>},
    {"class", &classFn},
    {"complex", &complexFn},
    {"double", &convertFn<vxDoubleClass>},
    {"eps", &epsFn},
    {"false", &falseFn},
    {"fieldnames", &fieldnamesFn},
    {"inf", &infFn},
    {"int16", &convertFn<vxInt16Class>},
    {"int32", &convertFn<vxInt32Class>},
    {"int64", &convertFn<vxInt64Class>},
    {"int8", &convertFn<vxInt8Class>},
    {"isempty", &isemptyFn},
    {"isfield", &isfieldFn},
    {"length", &lengthFn},
    {"logical", &convertFn<vxLogicalClass>},
    {"nan", &nanFn},
    {"ndims", &ndimsFn},
    {"numel", &numelFn},
    {"ones", &onesFn},
    {"pi", &piFn},
    {"single", &convertFn<vxSingleClass>},
    {"size", &sizeFn},
    {"sparse", &sparseFn},
    {"struct", &structFn},
    {"true", &trueFn},
    {"uint16", &convertFn<vxUint16Class>},
    {"uint32", &convertFn<vxUint32Class>},
    {"uint64", &convertFn<vxUint64Class>},
    {"uint8", &convertFn<vxUint8Class>},
    {"zeros", &zerosFn},
};

} // namespace

bool isDataBuiltin(std::string_view name) noexcept {
    std::string_view rest = kDataBuiltins;
    while (!rest.empty()) {
        std::size_t const space = rest.find(' ');
        if (rest.substr(0, space) == name) {
            return true;
        }
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    return false;
}

Builtin findBuiltin(std::string_view name) noexcept {
    auto const* end = std::end(kBuiltins);
    auto const* it =
        std::lower_bound(std::begin(kBuiltins), end, name,
                         [](Entry const& e, std::string_view n) { return e.name < n; });
    return it != end && it->name == name ? it->fn : nullptr;
}

} // namespace in::eval
