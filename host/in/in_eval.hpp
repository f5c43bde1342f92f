/// in eval: the interpreter's evaluation of expression text in a workspace.
/// @file
#pragma once

#include "pxsv/diagnostic.hpp"
#include "vx/vx_array.hpp"

#include <cstddef>

struct inWorkSpace_tag;

/// Evaluates text (narrow UTF-8, or wide with one UTF-16 unit per wchar_t; null is the empty
/// text) in workspace ws (null: the current workspace), which is current while the text runs.
/// The text is parsed with the host parser as top-level statements (host/kps/GRAMMAR.md) and
/// run statement by statement; host/in/EVAL.md describes the language with examples.
///
/// Outputs. nlhs > 0: the last statement must be an expression giving at least nlhs values (a
/// function call asked for nlhs outputs, a comma-separated list such as c{:}); places 0..nlhs-1
/// receive the first nlhs. nlhs 0: plhs may be null; when it is not, place 0 receives the value
/// of the last statement when that statement is an expression giving one (a call of a
/// dispatcher function there is asked for no output and gives none), else null. Every output is an
/// array the caller owns (scope 0; destroy it with vxDestroyArray). A value made by the evaluation
/// carries the kind word vxKindTemporary; a value taken from a workspace or from inside a container
/// (a variable, s.f, c{k}) is that very record with a reference added for the caller, so it keeps
/// its kind word (not vxKindTemporary) and the caller must copy it before changing it.
///
/// Failure: a diagnostic the caller owns; the output places 0..nlhs-1 (place 0 when nlhs is 0
/// and plhs is not null) are then null and nothing the evaluation made is left behind, but the
/// statements that ran before the failing one keep their effects (assignments stay). Syntax
/// errors carry the parser's message with line and column ("korva:parser:..."); evaluation
/// errors are "korva:in:..." messages (undefined names, argument counts, bad or out-of-range
/// indices, incompatible sizes or classes, unsupported forms); called functions report their
/// own diagnostics (host/kd/kd_dispatcher.hpp); exhausted memory gives the out-of-memory
/// diagnostic. A negative nlhs or a null plhs with nlhs > 0: "korva:vx:InvalidArgument". Never
/// throws.
///
/// The language (see EVAL.md for the details):
///   literals      numbers (double), '...' and "..." texts (both character arrays), [ ] matrices
///                 (concatenation of numeric, logical, character, cell and structure arrays),
///                 { } cell arrays, \@name function handles;
///   names         variables of ws; otherwise functions: those of the dispatcher first (also
///                 dotted names, pkg.fn), then the evaluator's built-ins below;
///   operators     + - .* ./ .\\ .^ elementwise with implicit expansion; * (matrix product), / and
///                 \\ with a scalar divisor, ^ of scalars; unary - + ~ !; ' and .' (2-D);
///                 == ~= != < <= > >= and & | (elementwise, logical results); && || (scalar,
///                 short-circuit); a:b and a:s:b ranges. Numeric classes: double, single and the
///                 eight integer classes (results rounded and saturated; integers of different
///                 classes do not mix; int64 values beyond 2^53 lose precision in arithmetic);
///                 logical and character operands count as double. Complex and sparse operands
///                 are refused.
///   indexing      a(i), a(i, j, ...) 1-based with end, : and logical masks; c{...} (a
///                 comma-separated list); s.name, s.(expr); calls f(args) with several outputs
///                 ([a, b] = f(x)), function-handle variables called as h(args).
///   statements    expressions and assignments x = v, s.f = v, s.a(2).b = v, x(i, j) = v (with
///                 growth), c{k} = v, [a, ~, b] = f(...), separated by , ; or line ends.
///   built-ins     size numel length ndims isempty class isfield fieldnames zeros ones cell
///                 struct true false pi Inf inf NaN nan eps double single int8 int16 int32 int64
///                 uint8 uint16 uint32 uint64 logical char.
/// Not supported: anonymous functions, complex numbers, sparse arithmetic, matrix division by a
/// non-scalar, ^ of matrices, deleting elements (x(i) = []), control flow.
pxsvDiagnosticImpl* pxInEvalExpInDesiredWS_NoThrow(char const* text, inWorkSpace_tag* ws, int nlhs,
                                                   vxArray** plhs) noexcept;
pxsvDiagnosticImpl* pxInEvalExpInDesiredWS_NoThrow(wchar_t const* text, inWorkSpace_tag* ws,
                                                   int nlhs, vxArray** plhs) noexcept;

namespace in {

/// Largest number of elements an array made by the evaluation may have (ranges, zeros(n),
/// growth by assignment, concatenation...) unless a test lowers it; a larger one fails with
/// "korva:in:ArrayTooLarge".
inline constexpr std::size_t kMaxEvalElements = std::size_t{1} << 28;
/// The limit in force (process-wide), and a new one for tests and fuzzing (0 restores
/// kMaxEvalElements); returns the previous limit.
std::size_t maxEvalElements() noexcept;
std::size_t setMaxEvalElements(std::size_t limit) noexcept;

/// While one lives on a thread, evaluations on that thread treat their text as data: no function
/// of the dispatcher is reached (nothing prompts, reads the terminal or runs a command) and of
/// the built-ins only those that build values are there (kDataBuiltins); any other call fails
/// with "korva:in:NotInData". Variables of the workspace stay readable. Nests.
class DataEvaluation {
public:
    DataEvaluation() noexcept;
    ~DataEvaluation();
    DataEvaluation(DataEvaluation const&) = delete;
    DataEvaluation& operator=(DataEvaluation const&) = delete;
};
/// Whether a DataEvaluation lives on this thread.
bool evaluatingData() noexcept;
/// The built-ins a data evaluation may call, as the message lists them.
inline constexpr char const* kDataBuiltins =
    "zeros ones cell struct true false pi Inf inf NaN nan eps double single int8 int16 int32 "
    "int64 uint8 uint16 uint32 uint64 logical char complex sparse";

} // namespace in
