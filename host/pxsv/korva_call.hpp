/// pxsv Korva calls: calling Korva functions by name or handle, and the command wrapper.
/// @file
#pragma once

#include "pxsv/diagnostic.hpp"
#include "vx/vx_array.hpp"

// Every call here goes through the dispatcher (kd/kd_dispatcher.hpp, where the rules a called
// function follows and the failures it can report are listed) and never throws. Null is
// success: the output places 0..nlhs-1 then hold new arrays (scope 0) that the caller owns; a
// function may leave a place null unless requireOutputs is true. Otherwise the result is a
// diagnostic the caller owns and the output places are null. nlhs 0 with null plhs is allowed;
// plhs must have nlhs places and prhs nrhs non-null arrays (else "korva:vx:InvalidArgument").
//
// Expression-text evaluation in a workspace (pxInEvalExpInDesiredWS_NoThrow) comes with the
// expression parser and is declared beside it, not here.

/// Calls functionName with the inputs. requireOutputs true: every requested output must be
/// assigned ("korva:kd:OutputNotAssigned" otherwise). reserved must be null (anything else:
/// "korva:vx:InvalidArgument"); the library passes null.
pxsvDiagnosticImpl* pxsvFEVAL_NoThrow(int nlhs, vxArray** plhs, int nrhs,
                                      vxArray const* const* prhs, char const* functionName,
                                      bool requireOutputs, void const* reserved);
/// Calls the function that prhs[0] names, a function-handle array or a character array holding
/// the name, with the other nrhs - 1 inputs. nrhs below 1: "korva:vx:NotEnoughInputs"; a
/// prhs[0] of another class: "korva:vx:InvalidArgument".
pxsvDiagnosticImpl* pxsvInFullFevalFcn_NoThrow(int nlhs, vxArray** plhs, int nrhs,
                                               vxArray const* const* prhs, bool requireOutputs);

/// A command the host runs with its error handling around it. A subclass supplies the body;
/// execute runs preprocess, the body and postprocess. Virtual operations in declaration order:
/// destructor, preprocess, postprocess, body.
class CKorvaCommandNoWatermark {
public:
    CKorvaCommandNoWatermark() = default;
    CKorvaCommandNoWatermark(CKorvaCommandNoWatermark const&) = delete;
    CKorvaCommandNoWatermark& operator=(CKorvaCommandNoWatermark const&) = delete;
    virtual ~CKorvaCommandNoWatermark();

    /// Runs the command with the process error mode (vxSetErrorMode) set to mode, restored at
    /// the end. postprocess runs whenever preprocess succeeded, also after a failed body. The
    /// result is the body's diagnostic, or one made from what preprocess, the body or
    /// postprocess threw (as the dispatcher converts exceptions); a postprocess failure after
    /// a failed body is appended to the body's diagnostic. trapErrors true: the diagnostic is
    /// returned (null on success), nothing is thrown. trapErrors false: a failure is thrown
    /// instead, as pxsv::DiagnosticException carrying that diagnostic (null is then returned
    /// on success).
    pxsvDiagnosticImpl* execute(bool trapErrors, vxErrorMode mode);

    /// Times execute ran since the process started (for tests).
    static unsigned long long executeCount() noexcept;

protected:
    /// The base's preprocess sets the command's error mode (saving the previous one) and its
    /// postprocess restores it; an override calls the base first (preprocess) or last
    /// (postprocess). Either may throw.
    virtual void preprocess();
    virtual void postprocess();
    /// The command itself: null on success, else a diagnostic handed to execute. May throw.
    virtual pxsvDiagnosticImpl* body() = 0;

    vxErrorMode errorMode() const noexcept { return mode_; }

private:
    vxErrorMode mode_ = vxErrorModeDefault;
    vxErrorMode savedMode_ = vxErrorModeDefault;
};
