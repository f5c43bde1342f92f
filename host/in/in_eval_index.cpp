// in eval indexing: subscripts, element selection, field reads and indexed assignment.
#include "in/in_eval.hpp"
#include "in/in_eval_internal.hpp"

#include "vx/vx_object.hpp"

#include <algorithm>
#include <cmath>

namespace in::eval {

namespace {

// Indices beyond this are refused before they are turned into integers.
constexpr double kLargestIndex = 9007199254740992.0; // 2^53

// The positions one subscript selects (0-based).
struct IndexList {
    bool all = false; // ':' over count positions
    std::size_t count = 0;
    std::vector<std::size_t> positions;
    std::size_t limit = 0; // largest position + 1
    Dims shape;            // the subscript's own shape (linear indexing takes it)

    std::size_t at(std::size_t k) const { return all ? k : positions[k]; }
};

std::string indexText(double v) {
    return resource_core::msgArg(v);
}

// extent: the extent the subscript runs over; growing: positions beyond it are allowed.
IndexList indexList(Subscript const& s, std::size_t extent, bool growing) {
    IndexList list;
    if (s.colon) {
        list.all = true;
        list.count = extent;
        list.limit = extent;
        list.shape = Dims{extent, 1};
        return list;
    }
    vxArray const* v = s.value.get();
    vxClassID const c = vxGetClassID(v);
    if (!isDataClass(c) || vxIsSparse(v) || vxIsComplex(v)) {
        fail(korva::in::BadIndex(std::string("a value of class ") + vxGetClassName(v)));
    }
    Dims const d = dimsOf(v);
    std::size_t const n = v->get_number_of_elements();
    if (c == vxLogicalClass) {
        auto const* mask = static_cast<vxLogical const*>(vxGetData(v));
        for (std::size_t k = 0; k < n; ++k) {
            if (!mask[k]) {
                continue;
            }
            if (k >= extent && !growing) {
                fail(korva::in::IndexOutOfBounds(k + 1, extent));
            }
            list.positions.push_back(k);
            list.limit = k + 1;
        }
        list.count = list.positions.size();
        // A mask selects like the positions of its true elements: a row for a row mask.
        bool const row = d.size() == 2 && d[0] == 1;
        list.shape = row ? Dims{1, list.count} : Dims{list.count, 1};
        return list;
    }
    list.positions.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        double const x = elementAsDouble(v, k);
        if (!(x >= 1) || x != std::floor(x)) {
            fail(korva::in::BadIndex(indexText(x)));
        }
        if (x > kLargestIndex || (!growing && x > static_cast<double>(extent))) {
            if (growing) {
                fail(korva::in::ArrayTooLarge(indexText(x), maxEvalElements()));
            }
            fail(korva::in::IndexOutOfBounds(indexText(x), extent));
        }
        auto const p = static_cast<std::size_t>(x) - 1;
        list.positions.push_back(p);
        list.limit = std::max(list.limit, p + 1);
    }
    list.count = n;
    list.shape = d;
    return list;
}

// The extents count subscripts run over: the array's extents with the last subscript taking
// the product of the remaining ones (one subscript: the element count).
Dims folded(Dims const& dims, std::size_t count) {
    Dims out(count, 1);
    for (std::size_t d = 0; d < dims.size(); ++d) {
        std::size_t const to = std::min(d, count - 1);
        out[to] *= dims[d];
    }
    return out;
}

bool isVector(Dims const& d) {
    return d.size() == 2 && (d[0] == 1 || d[1] == 1);
}

// Visits the linear positions (in extents) that lists select, in column order of the
// selection: visit(k, position) with k counting the visits.
template <class Visit>
void forEachSelected(std::vector<IndexList> const& lists, Dims const& extents, Visit visit) {
    std::size_t total = 1;
    for (IndexList const& l : lists) {
        total *= l.count;
    }
    if (total == 0) {
        return;
    }
    std::vector<std::size_t> strides(lists.size(), 1);
    for (std::size_t d = 1; d < lists.size(); ++d) {
        strides[d] = strides[d - 1] * extents[d - 1];
    }
    std::vector<std::size_t> counter(lists.size(), 0);
    for (std::size_t k = 0; k < total; ++k) {
        std::size_t position = 0;
        for (std::size_t d = 0; d < lists.size(); ++d) {
            position += lists[d].at(counter[d]) * strides[d];
        }
        visit(k, position);
        for (std::size_t d = 0; d < lists.size(); ++d) {
            if (++counter[d] < lists[d].count) {
                break;
            }
            counter[d] = 0;
        }
    }
}

void requireIndexable(vxArray const* a, char const* how) {
    vxClassID const c = vxGetClassID(a);
    if (c == vxOpaqueClass || c == vxFunctionClass || c == vxVoidClass || c == vxUnknownClass) {
        fail(korva::in::UndefinedOperator(how, vxGetClassName(a)));
    }
    if (isDataClass(c)) {
        requireData(a, how);
    }
}

// What an assignment through subscripts addresses: the grown extents and the positions.
struct AssignPlan {
    Dims grown;                   // the array's extents after the assignment
    Dims extents;                 // grown folded to the subscripts
    std::vector<IndexList> lists; // one per subscript
    std::size_t count = 1;        // positions addressed
};

AssignPlan planAssignment(vxArray const* a, Subscripts const& subs) {
    if (subs.empty()) {
        fail(korva::in::Unsupported("assignments with an empty index list"));
    }
    Dims const current = a != nullptr ? dimsOf(a) : Dims{0, 0};
    std::size_t const n = subs.size();
    Dims const before = folded(current, n);
    AssignPlan plan;
    for (std::size_t k = 0; k < n; ++k) {
        plan.lists.push_back(indexList(subs[k], before[k], true));
        plan.count *= plan.lists.back().count;
    }
    if (n == 1) {
        std::size_t const limit = plan.lists[0].limit;
        std::size_t const elements = before[0];
        plan.grown = current;
        if (limit > elements) {
            bool const empty =
                elements == 0 && current.size() == 2 && current[0] == 0 && current[1] == 0;
            if (empty || (current.size() == 2 && current[0] == 1)) {
                plan.grown = Dims{1, limit};
            } else if (current.size() == 2 && current[1] == 1) {
                plan.grown = Dims{limit, 1};
            } else {
                fail(korva::in::AmbiguousGrowth());
            }
        }
    } else {
        plan.grown = current;
        while (plan.grown.size() < n) {
            plan.grown.push_back(1);
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t const want = std::max(before[k], plan.lists[k].limit);
            if (want == before[k]) {
                continue;
            }
            if (k + 1 == n && current.size() > n) {
                fail(korva::in::AmbiguousGrowth()); // the last subscript spans several extents
            }
            plan.grown[k] = want;
        }
        normalize(plan.grown);
    }
    (void)checkedCount(plan.grown);
    plan.extents = folded(plan.grown, n);
    return plan;
}

// Extents without their singletons, for comparing shapes.
Dims withoutSingletons(Dims const& d) {
    Dims out;
    for (std::size_t e : d) {
        if (e != 1) {
            out.push_back(e);
        }
    }
    return out;
}

bool isEmptyDouble(vxArray const* a) {
    return a != nullptr && vxGetClassID(a) == vxDoubleClass && vxIsEmpty(a);
}

} // namespace

std::size_t endOf(vxArray const* a, std::size_t position, std::size_t count) {
    Dims const f = folded(a != nullptr ? dimsOf(a) : Dims{0, 0}, count);
    return position < f.size() ? f[position] : 1;
}

ArrayPtr indexParen(vxArray const* a, Subscripts const& subs) {
    requireIndexable(a, "()");
    if (subs.empty()) {
        return privateCopy(a);
    }
    Dims const d = dimsOf(a);
    std::size_t const n = subs.size();
    Dims const extents = folded(d, n);
    std::vector<IndexList> lists;
    for (std::size_t k = 0; k < n; ++k) {
        lists.push_back(indexList(subs[k], extents[k], false));
    }
    Dims shape;
    if (n == 1) {
        IndexList const& l = lists[0];
        if (l.all) {
            shape = Dims{l.count, 1};
        } else if (isVector(d) && !(d[0] == 1 && d[1] == 1) && isVector(l.shape)) {
            shape = d[0] == 1 ? Dims{1, l.count} : Dims{l.count, 1};
        } else {
            shape = l.shape;
        }
    } else {
        for (IndexList const& l : lists) {
            shape.push_back(l.count);
        }
    }
    normalize(shape);
    ArrayPtr r = makeLike(a, shape);
    ElementCopier copier(r.get(), a);
    forEachSelected(lists, extents,
                    [&](std::size_t k, std::size_t position) { copier.copy(k, position); });
    return r;
}

Values indexBrace(vxArray const* a, Subscripts const& subs) {
    if (vxGetClassID(a) != vxCellClass) {
        fail(korva::in::BraceOnNonCell(vxGetClassName(a)));
    }
    Values out;
    if (subs.empty()) {
        out.push_back(privateCopy(a));
        return out;
    }
    Dims const extents = folded(dimsOf(a), subs.size());
    std::vector<IndexList> lists;
    for (std::size_t k = 0; k < subs.size(); ++k) {
        lists.push_back(indexList(subs[k], extents[k], false));
    }
    forEachSelected(lists, extents, [&](std::size_t, std::size_t position) {
        vxArray const* e = vxGetCell(a, position);
        out.push_back(e != nullptr ? share(e) : makeArray(vxDoubleClass, Dims{0, 0}));
    });
    return out;
}

Values fieldOf(vxArray const* a, std::string const& name) {
    vxClassID const c = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    Values out;
    if (c == vxOpaqueClass) {
        for (std::size_t i = 0; i < n; ++i) {
            vxArray* p = vxGetPropertyShared(a, i, name.c_str());
            if (p == nullptr) {
                fail(korva::in::NoSuchField(name));
            }
            out.push_back(adopt(p));
        }
        return out;
    }
    if (c != vxStructClass && c != vxObjectClass) {
        fail(korva::in::FieldOfNonStruct(name, vxGetClassName(a)));
    }
    int const f = vxGetFieldNumber(a, name.c_str());
    if (f < 0) {
        fail(korva::in::NoSuchField(name));
    }
    for (std::size_t i = 0; i < n; ++i) {
        vxArray const* e = a->get_struct_field_by_number(i, static_cast<std::size_t>(f));
        out.push_back(e != nullptr ? share(e) : makeArray(vxDoubleClass, Dims{0, 0}));
    }
    return out;
}

ArrayPtr grow(vxArray const* a, Dims const& grown, vxClassID emptyClass) {
    if (a == nullptr || isEmptyDouble(a)) {
        return makeArray(emptyClass, grown);
    }
    Dims const current = dimsOf(a);
    if (current == grown) {
        ArrayPtr r = privateCopy(a);
        if (vxUnshareArray(r.get(), 1) != 0) { // own storage: element slots stay shared
            throw std::bad_alloc();
        }
        return r;
    }
    ArrayPtr r = makeLike(a, grown);
    ElementCopier copier(r.get(), a);
    std::vector<IndexList> lists;
    for (std::size_t e : current) {
        IndexList l;
        l.all = true;
        l.count = e;
        lists.push_back(std::move(l));
    }
    Dims extents = grown;
    while (extents.size() < current.size()) {
        extents.push_back(1);
    }
    std::size_t k = 0;
    forEachSelected(lists, extents,
                    [&](std::size_t, std::size_t position) { copier.copy(position, k++); });
    return r;
}

ArrayPtr assignParen(vxArray const* a, Subscripts const& subs, vxArray const* rhs) {
    if (a != nullptr && !isEmptyDouble(a)) {
        requireIndexable(a, "()");
    }
    requireIndexable(rhs, "()");
    AssignPlan const plan = planAssignment(a, subs);
    std::size_t const values = rhs->get_number_of_elements();
    if (values != plan.count && values != 1) {
        if (values == 0 && isEmptyDouble(rhs)) {
            fail(korva::in::Unsupported("deleting elements (x(i) = [])"));
        }
        fail(korva::in::AssignmentCount(plan.count, values));
    }
    if (values != 1 && subs.size() > 1) {
        Dims counts;
        for (IndexList const& l : plan.lists) {
            counts.push_back(l.count);
        }
        if (withoutSingletons(counts) != withoutSingletons(dimsOf(rhs))) {
            fail(korva::in::OperandSizes("=", sizeText(counts), sizeText(rhs)));
        }
    }
    bool const takesRhsClass = a == nullptr || isEmptyDouble(a);
    ArrayPtr r;
    if (takesRhsClass) {
        r = makeLike(rhs, plan.grown);
    } else {
        r = grow(a, plan.grown, vxDoubleClass);
    }
    ElementCopier copier(r.get(), rhs);
    forEachSelected(plan.lists, plan.extents, [&](std::size_t k, std::size_t position) {
        copier.copy(position, values == 1 ? 0 : k);
    });
    return r;
}

std::size_t singleElement(vxArray const* a, Subscripts const& subs, Dims& grown) {
    AssignPlan const plan = planAssignment(a, subs);
    if (plan.count != 1) {
        fail(korva::in::SingleElementRequired());
    }
    std::size_t out = 0;
    forEachSelected(plan.lists, plan.extents,
                    [&](std::size_t, std::size_t position) { out = position; });
    grown = plan.grown;
    return out;
}

ArrayPtr structForAssign(vxArray const* a, std::string const& field) {
    if (a == nullptr || (isDataClass(vxGetClassID(a)) && vxIsEmpty(a))) {
        return makeArray(vxStructClass, Dims{1, 1});
    }
    vxClassID const c = vxGetClassID(a);
    if (c != vxStructClass && c != vxObjectClass) {
        fail(korva::in::FieldOfNonStruct(field, vxGetClassName(a)));
    }
    std::size_t const n = a->get_number_of_elements();
    if (n == 0) {
        return makeLike(a, Dims{1, 1});
    }
    if (n != 1) {
        fail(korva::in::ScalarStructRequired());
    }
    return privateCopy(a);
}

} // namespace in::eval
