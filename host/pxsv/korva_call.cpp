// pxsv Korva calls: by name and by handle through the dispatcher, and the command wrapper.
#include "pxsv/korva_call.hpp"

#include "kd/kd_dispatcher.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "pxsv/host_error_internal.hpp"
#include "vx/vx_object.hpp"

#include <atomic>
#include <string>

namespace {

std::atomic<unsigned long long> gExecutes{0};

// A failure found before the dispatcher runs: the output places are emptied as it would.
pxsvDiagnosticImpl* failBeforeCall(int nlhs, vxArray** plhs, pxsvDiagnosticImpl* d) noexcept {
    if (plhs != nullptr) {
        for (int i = 0; i < nlhs; ++i) {
            plhs[i] = nullptr;
        }
    }
    return d;
}

int callFlags(bool requireOutputs) noexcept {
    return requireOutputs ? kdCallCheckOutputs : kdCallDefault;
}

} // namespace

pxsvDiagnosticImpl* pxsvFEVAL_NoThrow(int nlhs, vxArray** plhs, int nrhs,
                                      vxArray const* const* prhs, char const* functionName,
                                      bool requireOutputs, void const* reserved) {
    if (reserved != nullptr) {
        return failBeforeCall(nlhs, plhs,
                              pxsv::detail::diagnosticOf(korva::vx::InvalidArgument(
                                  "pxsvFEVAL_NoThrow", "the last argument must be null")));
    }
    return kdDoKorvaFcnCall(nlhs, plhs, nrhs, prhs, functionName, callFlags(requireOutputs));
}

pxsvDiagnosticImpl* pxsvInFullFevalFcn_NoThrow(int nlhs, vxArray** plhs, int nrhs,
                                               vxArray const* const* prhs, bool requireOutputs) {
    if (nrhs < 1 || prhs == nullptr) {
        return failBeforeCall(nlhs, plhs, pxsv::detail::diagnosticOf(korva::vx::NotEnoughInputs()));
    }
    vxArray const* function = prhs[0];
    int const flags = callFlags(requireOutputs);
    if (Kfh_KORVA_fn const* handle = vxGetFunctionHandle(function)) {
        return kdDoKorvaFcnCall(nlhs, plhs, nrhs - 1, prhs + 1, handle, flags);
    }
    if (vxGetClassID(function) != vxCharClass) {
        return failBeforeCall(nlhs, plhs,
                              pxsv::detail::diagnosticOf(korva::vx::InvalidArgument(
                                  "pxsvInFullFevalFcn_NoThrow",
                                  "the first input must be a function handle or name")));
    }
    std::string name;
    try {
        name = vxArrayToStdString(function);
    } catch (...) {
        return failBeforeCall(nlhs, plhs, pxsv::detail::diagnosticOfCaught("feval"));
    }
    if (name.find('\0') != std::string::npos) {
        name.clear(); // no function has a zero character in its name: undefined
    }
    return kdDoKorvaFcnCall(nlhs, plhs, nrhs - 1, prhs + 1, name.c_str(), flags);
}

CKorvaCommandNoWatermark::~CKorvaCommandNoWatermark() = default;

void CKorvaCommandNoWatermark::preprocess() {
    savedMode_ = vxSetErrorMode(mode_);
}

void CKorvaCommandNoWatermark::postprocess() {
    vxSetErrorMode(savedMode_);
}

pxsvDiagnosticImpl* CKorvaCommandNoWatermark::execute(bool trapErrors, vxErrorMode mode) {
    gExecutes.fetch_add(1, std::memory_order_relaxed);
    // Restored here as well, so a preprocess that fails after changing the mode leaves no trace.
    vxErrorMode const before = vxGetErrorMode();
    mode_ = mode;
    savedMode_ = before;
    pxsvDiagnosticImpl* d = nullptr;
    bool prepared = false;
    try {
        preprocess();
        prepared = true;
        d = body();
    } catch (...) {
        d = pxsv::detail::diagnosticOfCaught("command");
    }
    if (prepared) {
        try {
            postprocess();
        } catch (...) {
            d = pxsvConcatenateDiagnosticsNoCheck(d, pxsv::detail::diagnosticOfCaught("command"),
                                                  false);
        }
    }
    vxSetErrorMode(before);
    if (d != nullptr && !trapErrors) {
        pxsvThrowIExceptionFromDiagnostic(d, nullptr);
    }
    return d;
}

unsigned long long CKorvaCommandNoWatermark::executeCount() noexcept {
    return gExecutes.load(std::memory_order_relaxed);
}
