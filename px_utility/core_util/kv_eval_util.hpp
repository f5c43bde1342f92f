/// Host evaluation and calls: expressions evaluated in workspaces, Korva function calls by name or
/// @file
// handle, command types, `which` paths, function files and Plexa objects behind graphics handles.
#pragma once

#include "px_utility/pxu_export.h"

#include "pxsv/korva_call.hpp"
#include "vx/vx_array.hpp"

#include <string>

struct inWorkSpace_tag;
struct pxsvDiagnosticImpl;
struct Kfh_KORVA_fn;
class PXSVVNObjectBase;

namespace pxu {

class PXU_EXPORT KVEvalUtil {
public:
    /// What GetKorvaCmdType answers.
    enum KorvaCmdType : int {
        kKorvaFunctionOrLongText = 0, ///< a Korva function, or a text too long to be a name
        kNotAKorvaFunction = 1,       ///< a short text that names no Korva function
    };

    /// The class has no data; assignment has nothing to copy.
    KVEvalUtil& operator=(KVEvalUtil const&) { return *this; }

    /// Evaluates expr in workspace ws (null: the current one) and hands the caller private
    /// results: null on success, outputs[0..nlhs-1] (and place 0 when nlhs is 0 and outputs is
    /// not null) then hold arrays the caller owns and may change in place (destroy them with
    /// vxDestroyArray; a place may stay null). With one output and an expr that is, trimmed, a
    /// variable of ws, the value is copied from the workspace without running the
    /// interpreter; otherwise the interpreter evaluates it (pxInEvalExpInDesiredWS_NoThrow).
    /// Failure: a diagnostic the caller owns (the interpreter's, or out of memory when a
    /// private copy cannot be made, or for the narrow form when the expression cannot be
    /// copied) and every output place null. The process error mode is -1 while this runs and
    /// restored afterwards. A null narrow expr is the empty text. Never throws.
    static pxsvDiagnosticImpl* EvalKorvaExpressionInDesiredWS(std::wstring const& expr,
                                                              inWorkSpace_tag* ws, int nlhs,
                                                              vxArray** outputs);
    static pxsvDiagnosticImpl* EvalKorvaExpressionInDesiredWS(char const* expr, inWorkSpace_tag* ws,
                                                              int nlhs, vxArray** outputs);

    /// command trimmed at both ends: kKorvaFunctionOrLongText when 64 or more characters remain
    /// or the dispatcher knows a function of that name (of any kind), kNotAKorvaFunction
    /// otherwise (the empty text included, unless a function has the empty name). Null is the
    /// empty text. Never throws.
    static KorvaCmdType GetKorvaCmdType(char const* command);

    /// Calls the Korva function fcnName with the inputs while requests for user input are
    /// trapped (an input request inside fails instead of waiting for the user). Null on
    /// success, outputs[0..nlhs-1] then hold new arrays the caller owns, each one assigned;
    /// otherwise the call's diagnostic (the caller owns it) and null outputs. The last
    /// argument is not used. Never throws.
    static pxsvDiagnosticImpl* pxCallFcnWithTrappingPrompt(int nlhs, vxArray** outputs, int nrhs,
                                                           vxArray** inputs, char const* fcnName,
                                                           int unused);
};

} // namespace pxu

/// The host command that calls a Korva function through its handle (pxDoKorvaFcnCall). Lives on
/// its caller's stack for one call; the arrays and the handle stay the caller's.
class PXU_EXPORT DoFcnCall_KVCommandNoWatermark : public CKorvaCommandNoWatermark {
public:
    DoFcnCall_KVCommandNoWatermark(int nlhs, vxArray** outputs, int nrhs, vxArray const** inputs,
                                   Kfh_KORVA_fn const* function) noexcept;
    ~DoFcnCall_KVCommandNoWatermark() override;

protected:
    /// The dispatcher's call of the handle with every output required (kdCallCheckOutputs).
    pxsvDiagnosticImpl* body() override;

private:
    int nlhs_;
    vxArray** outputs_;
    void* reserved_ = nullptr;
    int nrhs_;
    vxArray const** inputs_;
    Kfh_KORVA_fn const* function_;
};

/// Calls the function of handle function with the inputs through the host's command wrapper,
/// with the process error mode set to mode for the call. Null on success: outputs[0..nlhs-1]
/// then hold new arrays the caller owns, each one assigned. A failure (a null handle included)
/// gives the diagnostic the caller owns when trapErrors is true, and is thrown as
/// pxsv::DiagnosticException when it is false. The two functions are the same.
PXU_EXPORT pxsvDiagnosticImpl* pxDoKorvaFcnCall(int nlhs, vxArray** outputs, int nrhs,
                                                vxArray const** inputs,
                                                Kfh_KORVA_fn const* function, bool trapErrors,
                                                vxErrorMode mode);
PXU_EXPORT pxsvDiagnosticImpl* pxDoKorvaFcnCallNoWatermark(int nlhs, vxArray** outputs, int nrhs,
                                                           vxArray const** inputs,
                                                           Kfh_KORVA_fn const* function,
                                                           bool trapErrors, vxErrorMode mode);

/// What Korva's which(name) answers (null name: the empty text): the file of a Korva function,
/// "built-in (name)", "variable", or whatever else which gives. When the call fails, or gives
/// no text, the empty text. Exhausted memory before or after the call throws the out-of-memory
/// exception (pxu::MemoryLimitExceededException::throwException).
PXU_EXPORT std::wstring getFullPathFromWhich(wchar_t const* name);

/// The full path of the file that implements the Korva function name (UTF-16; the host's text,
/// valid while the function stays registered), or null for a function without a file, an
/// unknown name or null. Exhausted memory while the dispatcher is first made throws the
/// out-of-memory exception.
PXU_EXPORT wchar_t const* pxGetKFileFullPathFileName(char const* name);

/// The Plexa object behind a graphics handle (the host's object, not the caller's), or null
/// for a handle of 0 or less, NaN, a handle no live object has, and objects that are not Plexa
/// objects (object types outside 5..14). Never throws.
PXU_EXPORT PXSVVNObjectBase* pxuGetPlexaObjectFromHandle(double handle);
