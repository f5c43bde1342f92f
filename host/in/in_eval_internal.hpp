// in eval internals: values, array operations and built-ins shared by the evaluator's files.
#pragma once

#include "pxsv/host_error_internal.hpp"
#include "pxsv/message_id.hpp"
#include "vx/vx_array.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Conventions of everything here: values are counted handles (vx::ArrayPtr). An array the
// evaluation makes is taken into its handle at once with scope 0 (adopt), so host call scopes
// never reclaim it behind the handle's back. Values read from workspaces and containers are
// handles to those records (share) and are never changed in place: every operation builds a
// new array. Failures throw: the host error (pxsv::DiagnosticException, through fail) or
// std::bad_alloc; the caller of the evaluation turns them into its diagnostic.
namespace in::eval {

using ArrayPtr = vx::ArrayPtr;
using Values = std::vector<ArrayPtr>;
using Dims = std::vector<std::size_t>;

[[noreturn]] inline void fail(resource_core::BaseMsgID const& id) {
    pxsv::detail::throwHostError(id);
}

// A new array from the create and copy families (null: std::bad_alloc) with scope 0.
ArrayPtr adopt(vxArray* a);
// A handle to an array someone else keeps (a reference added); null stays null.
ArrayPtr share(vxArray const* a);
// What a container slot can take over: the record itself when the handle holds the only
// reference to a temporary, else a new shared-data copy. The result is the caller's until the
// container takes it.
vxArray* slotValue(ArrayPtr v);

// ---- Shapes
Dims dimsOf(vxArray const* a);
// The element count of dims; above maxEvalElements() (or overflowing): korva:in:ArrayTooLarge.
std::size_t checkedCount(Dims const& dims);
// "2x3", "1x1x4".
std::string sizeText(Dims const& dims);
std::string sizeText(vxArray const* a);
// Drops trailing singleton extents beyond the second.
void normalize(Dims& dims);

// ---- Classes
bool isIntegerClass(vxClassID c) noexcept;
bool isNumericClass(vxClassID c) noexcept; // double, single and the integers
// Numeric, logical or character: arrays whose elements convert to double.
bool isDataClass(vxClassID c) noexcept;
char const* className(vxClassID c) noexcept;
// The class named by text ("int8"), or vxUnknownClass.
vxClassID classFromName(std::string_view text) noexcept;
// Refuses complex and sparse arrays (korva:in:Unsupported), and arrays that are not data
// arrays (korva:in:UndefinedOperator for op).
void requireData(vxArray const* a, char const* op);

// Reads the elements of a data array as doubles (real part), and writes doubles into one,
// converted to its class (integers rounded to nearest, ties away from zero, and saturated; NaN
// gives 0; logical: non-zero; character: rounded and clamped to a UTF-16 unit). The class is
// looked up once, so loops pay one indirect call per element. Valid while the array keeps its
// data (write only into arrays the caller owns alone).
class Reader {
public:
    explicit Reader(vxArray const* a) noexcept;
    double operator()(std::size_t k) const noexcept { return read_(data_, k); }

private:
    double (*read_)(void const*, std::size_t) noexcept;
    void const* data_;
};
class Writer {
public:
    explicit Writer(vxArray* a) noexcept;
    void operator()(std::size_t k, double v) const noexcept { write_(data_, k, v); }

private:
    void (*write_)(void*, std::size_t, double) noexcept;
    void* data_;
};

// Element k of a data array as a double (real part).
double elementAsDouble(vxArray const* a, std::size_t k) noexcept;
// A new array of class c (data classes, cell, struct: no fields) and extents dims, zeroed.
ArrayPtr makeArray(vxClassID c, Dims const& dims);
// A new array of extents dims of like's kind: its class, field names or class name.
ArrayPtr makeLike(vxArray const* like, Dims const& dims);
// Writes v into element k of data array a, converted to a's class (as Writer).
void storeDouble(vxArray* a, std::size_t k, double v) noexcept;
// A copy of data array a converted to class c. Logical targets refuse NaN
// (korva:in:NaNToLogical); non-data sources: korva:in:BadConversion.
ArrayPtr convert(vxArray const* a, vxClassID c);
ArrayPtr doubleScalar(double v);
ArrayPtr logicalScalar(bool v);
ArrayPtr charRow(std::string const& utf8);
// Whether a is a character row (or an empty character array); its UTF-8 text goes to out.
bool textOf(vxArray const* a, std::string& out);

// Copies elements between arrays of compatible classes: data classes convert, cells copy
// their element slots, structures and objects copy slots by field name (every source field
// must exist in the target). Slots receive shared-data copies of the source elements.
class ElementCopier {
public:
    ElementCopier(vxArray* target, vxArray const* source);
    void copy(std::size_t targetIndex, std::size_t sourceIndex);

private:
    vxArray* target_;
    vxArray const* source_;
    enum class Mode { bytes, convert, cell, fields } mode_;
    std::size_t elementSize_ = 0;
    Reader read_;
    Writer write_;
    bool toLogical_ = false;
    std::vector<int> fieldMap_; // source field -> target field
};

// ---- Operators
enum class BinaryOp {
    add,
    sub,
    times,
    rdivide,
    ldivide,
    power,
    mtimes,
    mrdivide,
    mldivide,
    mpower,
    eq,
    ne,
    lt,
    le,
    gt,
    ge,
    and_,
    or_
};
char const* opText(BinaryOp op) noexcept;
ArrayPtr binary(BinaryOp op, vxArray const* a, vxArray const* b);
enum class UnaryOp { minus, plus, not_ };
ArrayPtr unary(UnaryOp op, vxArray const* a);
ArrayPtr transpose(vxArray const* a);
// first:step:last (step null: 1).
ArrayPtr range(vxArray const* first, vxArray const* step, vxArray const* last);
// The truth of a && / || operand (a logical-scalar conversion).
bool truth(vxArray const* a, char const* op);
// [ ... ] of rows of elements, and { ... } of rows of elements.
ArrayPtr concatenate(std::vector<Values> const& rows);
ArrayPtr cellOf(std::vector<Values> const& rows);

// ---- Indexing. A subscript is ':' (colon) or a value.
struct Subscript {
    bool colon = false;
    ArrayPtr value;
};
using Subscripts = std::vector<Subscript>;
// The value of `end` at position of count subscripts into a.
std::size_t endOf(vxArray const* a, std::size_t position, std::size_t count);
ArrayPtr indexParen(vxArray const* a, Subscripts const& subs);
Values indexBrace(vxArray const* a, Subscripts const& subs);
// s.name of every element (a comma-separated list).
Values fieldOf(vxArray const* a, std::string const& name);
// Whether name is a valid field name; korva:in:InvalidFieldName otherwise.
void checkFieldName(std::string const& name);

// Assignment pieces: each returns the new value of the whole (a may be null: no value yet).
// a(subs) = rhs.
ArrayPtr assignParen(vxArray const* a, Subscripts const& subs, vxArray const* rhs);
// The single element a(subs) (or a{subs}) addresses, as a linear index into the grown array
// whose extents are put into grown; korva:in:SingleElementRequired otherwise.
std::size_t singleElement(vxArray const* a, Subscripts const& subs, Dims& grown);
// A private copy of a grown (zero-filled, empty slots) to extents grown; a new array of class
// emptyClass when a is null or an empty double array.
ArrayPtr grow(vxArray const* a, Dims const& grown, vxClassID emptyClass);
// Element index of cell c (the caller's private array) replaced by v (null: an empty slot).
void setCell(vxArray* c, std::size_t index, ArrayPtr v);
// A private 1x1 structure or object to take an assignment to field: a copy of a 1x1 a, a new
// structure for a null or empty data array, a 1x1 one with a's fields for an empty structure;
// other values: korva:in:FieldOfNonStruct, korva:in:ScalarStructRequired.
ArrayPtr structForAssign(vxArray const* a, std::string const& field);
// Field name of element index of s (the caller's private array) set to v; a structure gains
// the field when it lacks it.
void setField(vxArray* s, std::size_t index, std::string const& name, ArrayPtr v);
// A private copy of a (a new record sharing a's data; writes unshare it).
ArrayPtr privateCopy(vxArray const* a);

// ---- Built-in functions
struct BuiltinCall {
    std::string_view name;
    int nargout;
    Values const& args;
    Values& results;
};
using Builtin = void (*)(BuiltinCall& call);
// Refuses a call with fewer than minIn or more than maxIn arguments (korva:in:NotEnoughInputs,
// korva:in:TooManyInputs) or asking for more than maxOut results (korva:in:TooManyOutputs).
void checkCounts(BuiltinCall const& call, std::size_t minIn, std::size_t maxIn, int maxOut);
// Refuses an argument of the call: korva:in:BadArgument with the function's name and why.
[[noreturn]] void badArgument(BuiltinCall const& call, std::string const& why);
// complex(re, im) and sparse(i, j, v, m, n, nzmax) (in_eval_sparse_complex.cpp).
void complexFn(BuiltinCall& call);
void sparseFn(BuiltinCall& call);
// The built-in of that name, or null.
Builtin findBuiltin(std::string_view name) noexcept;
// Whether name is one of the built-ins a data evaluation may call (kDataBuiltins).
bool isDataBuiltin(std::string_view name) noexcept;

} // namespace in::eval
