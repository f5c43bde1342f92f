// Host evaluation and calls: private results of expression evaluation, command types, calls of
// Korva functions, `which` paths, function files and Plexa objects from graphics handles.
#include "px_utility/core_util/kv_eval_util.hpp"

#include "px_utility/core_util/array_helpers.hpp"
#include "px_utility/core_util/block_path_util.hpp"
#include "px_utility/core_util/errors.hpp"
#include "px_utility/core_util/names.hpp"

#include "fl/except.hpp"
#include "gui/gui_object.hpp"
#include "in/in_eval.hpp"
#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/wide_text.hpp"
#include "sv/prompt.hpp"
#include "ut/ut_alloc.hpp"
#include "vx/vx_matrix.hpp"

#include <memory>
#include <new>

namespace {

// The process error mode -1 (every error trapped) while an evaluation runs; the previous mode
// comes back at the end, also when an exception passes.
class TrapAllErrors {
public:
    TrapAllErrors() noexcept : previous_(vxSetErrorMode(vxErrorModeTrapAll)) {}
    ~TrapAllErrors() { (void)vxSetErrorMode(previous_); }
    TrapAllErrors(TrapAllErrors const&) = delete;
    TrapAllErrors& operator=(TrapAllErrors const&) = delete;

private:
    vxErrorMode previous_;
};

std::size_t placesOf(int nlhs, vxArray** outputs) {
    if (outputs == nullptr || nlhs < 0) {
        return 0;
    }
    return nlhs > 0 ? static_cast<std::size_t>(nlhs) : 1;
}

// Hands the caller private results, or cleans up after a failure. d is the evaluation's
// diagnostic; fetched is the workspace value placed in outputs[0] without a reference of its
// own (the counted handle keeps that reference and releases it afterwards). Every other array
// in the places is a reference the evaluation handed over. A temporary (kind word 4) is
// unshared where it is; any other array is replaced by a full copy and its reference dropped.
// When a private copy cannot be made the result is an out-of-memory diagnostic, and everything
// in the places is destroyed (the borrowed workspace value only released by its handle).
pxsvDiagnosticImpl* makeResultsPrivate(pxsvDiagnosticImpl* d, int nlhs, vxArray** outputs,
                                       vxArray const* fetched) {
    std::size_t const places = placesOf(nlhs, outputs);
    if (d == nullptr) {
        for (std::size_t i = 0; i < places && d == nullptr; ++i) {
            vxArray* const a = outputs[i];
            if (a == nullptr) {
                continue;
            }
            if (vxGetArrayKind(a) == vxKindTemporary) {
                d = pxu::VxArrayUtil::SafeUnshareArray(a);
                continue;
            }
            vxArray* const copy = pxu::VxArrayUtil::SafeDuplicateArray(a);
            if (copy == nullptr) {
                d = pxsvCreateOutOfMemoryDiagnostic();
                continue;
            }
            if (a != fetched) {
                vxDestroyArray(a);
            }
            outputs[i] = copy;
        }
        if (d == nullptr) {
            return nullptr;
        }
        for (std::size_t i = 0; i < places; ++i) {
            if (outputs[i] != fetched) {
                vxDestroyArray(outputs[i]);
            }
        }
    }
    for (std::size_t i = 0; i < places; ++i) {
        outputs[i] = nullptr;
    }
    return d;
}

// A diagnostic that holds items; the interpreter's item-less answer counts as success.
pxsvDiagnosticImpl* asFailure(pxsvDiagnosticImpl* d) {
    if (d != nullptr && pxsvGetNumItemsInDiagnostic(d) == 0) {
        pxsvDiscardDiagnostic(d);
        return nullptr;
    }
    return d != nullptr ? pxsvConcatenateDiagnosticsNoCheck(nullptr, d, false) : nullptr;
}

// The value of a variable of ws placed in outputs[0] when exactly one output is asked for.
boost::intrusive_ptr<vxArray_tag> fetchVariable(inWorkSpace_tag* ws, char const* name,
                                                vxArray** outputs) {
    boost::intrusive_ptr<vxArray_tag> value = inGetValueFromWorkspace(ws, name);
    if (value) {
        outputs[0] = value.get();
    }
    return value;
}

struct UtFree {
    void operator()(char* p) const noexcept { utFree(p); }
};

} // namespace

namespace pxu {

pxsvDiagnosticImpl* KVEvalUtil::EvalKorvaExpressionInDesiredWS(std::wstring const& expr,
                                                               inWorkSpace_tag* ws, int nlhs,
                                                               vxArray** outputs) {
    try {
        TrapAllErrors trap;
        pxsvDiagnosticImpl* d = nullptr;
        boost::intrusive_ptr<vxArray_tag> fetched;
        std::wstring name;
        if (nlhs == 1 && outputs != nullptr && pxIsValidKvName(expr, name)) {
            fetched = fetchVariable(ws, ConvertUStringToStdString(name, true).c_str(), outputs);
        }
        if (!fetched) {
            d = asFailure(pxInEvalExpInDesiredWS_NoThrow(expr.c_str(), ws, nlhs, outputs));
        }
        return makeResultsPrivate(d, nlhs, outputs, fetched.get());
    } catch (std::bad_alloc const&) {
        // Only the name test and its conversion can throw, before anything is placed.
        return pxsvCreateOutOfMemoryDiagnostic();
    }
}

pxsvDiagnosticImpl* KVEvalUtil::EvalKorvaExpressionInDesiredWS(char const* expr,
                                                               inWorkSpace_tag* ws, int nlhs,
                                                               vxArray** outputs) {
    try {
        TrapAllErrors trap;
        std::unique_ptr<char, UtFree> copy(utStrdup(expr != nullptr ? expr : ""));
        if (!copy) {
            return makeResultsPrivate(pxsvCreateOutOfMemoryDiagnostic(), nlhs, outputs, nullptr);
        }
        pxsvDiagnosticImpl* d = nullptr;
        boost::intrusive_ptr<vxArray_tag> fetched;
        char name[kPxuMaxKvNameLength + 1];
        if (nlhs == 1 && outputs != nullptr && pxIsValidKvName(copy.get(), name)) {
            fetched = fetchVariable(ws, name, outputs);
        }
        if (!fetched) {
            d = asFailure(pxInEvalExpInDesiredWS_NoThrow(copy.get(), ws, nlhs, outputs));
        }
        copy.reset();
        return makeResultsPrivate(d, nlhs, outputs, fetched.get());
    } catch (std::bad_alloc const&) {
        return pxsvCreateOutOfMemoryDiagnostic();
    }
}

KVEvalUtil::KorvaCmdType KVEvalUtil::GetKorvaCmdType(char const* command) {
    char name[kPxuMaxKvNameLength + 1];
    if (!BlockPathUtil::getStrippedKorvaName(command != nullptr ? command : "", name)) {
        return kKorvaFunctionOrLongText;
    }
    return kdDoesKorvaFcnOfTypeExist(name, kdAnyFunction) ? kKorvaFunctionOrLongText
                                                          : kNotAKorvaFunction;
}

pxsvDiagnosticImpl* KVEvalUtil::pxCallFcnWithTrappingPrompt(int nlhs, vxArray** outputs, int nrhs,
                                                            vxArray** inputs, char const* fcnName,
                                                            int /*unused*/) {
    services::prompt::InputRequesterGuard trapInput(-1, true);
    return pxsvFEVAL_NoThrow(nlhs, outputs, nrhs, inputs, fcnName, true, nullptr);
}

} // namespace pxu

DoFcnCall_KVCommandNoWatermark::DoFcnCall_KVCommandNoWatermark(
    int nlhs, vxArray** outputs, int nrhs, vxArray const** inputs,
    Kfh_KORVA_fn const* function) noexcept
    : nlhs_(nlhs), outputs_(outputs), nrhs_(nrhs), inputs_(inputs), function_(function) {}

DoFcnCall_KVCommandNoWatermark::~DoFcnCall_KVCommandNoWatermark() = default;

pxsvDiagnosticImpl* DoFcnCall_KVCommandNoWatermark::body() {
    (void)reserved_; // kept null: the command's layout has a place for it
    return kdDoKorvaFcnCall(nlhs_, outputs_, nrhs_, inputs_, function_, kdCallCheckOutputs);
}

pxsvDiagnosticImpl* pxDoKorvaFcnCall(int nlhs, vxArray** outputs, int nrhs, vxArray const** inputs,
                                     Kfh_KORVA_fn const* function, bool trapErrors,
                                     vxErrorMode mode) {
    DoFcnCall_KVCommandNoWatermark command(nlhs, outputs, nrhs, inputs, function);
    return command.execute(trapErrors, mode);
}

pxsvDiagnosticImpl* pxDoKorvaFcnCallNoWatermark(int nlhs, vxArray** outputs, int nrhs,
                                                vxArray const** inputs,
                                                Kfh_KORVA_fn const* function, bool trapErrors,
                                                vxErrorMode mode) {
    return pxDoKorvaFcnCall(nlhs, outputs, nrhs, inputs, function, trapErrors, mode);
}

std::wstring getFullPathFromWhich(wchar_t const* name) {
    matrix::unique_vxarray_ptr input;
    try {
        input = matrix::create(name != nullptr ? name : L"", pxsvStrlen(name));
    } catch (std::bad_alloc const&) {
        pxu::MemoryLimitExceededException::throwException();
    }
    vxArray* output = nullptr;
    vxArray const* const inputs[] = {input.get()};
    pxsvDiagnosticImpl* const d = pxsvFEVAL_NoThrow(1, &output, 1, inputs, "which", true, nullptr);
    if (d != nullptr) {
        pxsvDiscardDiagnostic(d);
        return pxsvGetEmptyUString().str();
    }
    matrix::unique_vxarray_ptr const answer = matrix::from_korva(output);
    try {
        if (vxGetClassID(answer.get()) != vxCharClass) {
            return pxsvGetEmptyUString().str(); // no text came back
        }
        return matrix::get_ustring(answer.get());
    } catch (std::bad_alloc const&) {
        pxu::MemoryLimitExceededException::throwException();
    }
}

wchar_t const* pxGetKFileFullPathFileName(char const* name) {
    Kdispatcher* dispatcher = nullptr;
    try {
        dispatcher = &Kdispatcher::getDispatcher();
    } catch (std::bad_alloc const&) {
        pxu::MemoryLimitExceededException::throwException();
    }
    kdKorvaFunction const* function = qa_kdAcquireKorvaFunction_helper(*dispatcher, name);
    if (function == nullptr) {
        return nullptr;
    }
    kdImplementation const* implementation = function->getImplementation();
    return implementation->hasFullPath() ? implementation->fullPath() : nullptr;
}

PXSVVNObjectBase* pxuGetPlexaObjectFromHandle(double handle) {
    if (!(handle > 0)) {
        return nullptr;
    }
    void* const record = handle2pointer(handle);
    if (record == nullptr || !gui::isPlexaType(get_any_object_type(record))) {
        return nullptr;
    }
    // A Plexa object's graphics record lies 8 bytes into its PXSVVNObjectBase part, right
    // after the pointer to its table of virtual operations.
    return reinterpret_cast<PXSVVNObjectBase*>(static_cast<char*>(record) - 8);
}
