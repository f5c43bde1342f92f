// kd built-ins: "which", "px" and "input".
#include "kd/kd_builtins.hpp"

#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/host_error_internal.hpp"
#include "sv/prompt.hpp"
#include "ut/ut_print.hpp"
#include "vx/vx_matrix.hpp"

#include <string>

namespace {

std::vector<std::string>& pxLog() {
    static std::vector<std::string> log;
    return log;
}
std::size_t gPxRefreshes = 0;

// The text of input i of fn, which must be a character array.
std::string textArgument(char const* fn, vxArray const* a, char const* what) {
    if (vxGetClassID(a) != vxCharClass) {
        pxsv::detail::throwHostError(korva::vx::InvalidArgument(fn, what));
    }
    return matrix::get_string(a);
}

void checkCounts(int nlhs, int maxOutputs, int nrhs, int minInputs, int maxInputs) {
    if (nrhs < minInputs) {
        matrix::detail::error_minrhs();
    }
    if (nrhs > maxInputs) {
        matrix::detail::error_maxrhs();
    }
    if (nlhs > maxOutputs) {
        matrix::detail::error_maxlhs();
    }
}

void which(int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
    checkCounts(nlhs, 1, nrhs, 1, 1);
    std::string const name = textArgument("which", prhs[0], "the name must be text");
    std::wstring answer;
    bool known = true;
    // A name with a zero character inside is no function's or variable's name.
    kdKorvaFunction const* f = name.find('\0') == std::string::npos
                                   ? Kdispatcher::getDispatcher().find(name.c_str())
                                   : nullptr;
    if (f != nullptr) {
        kdImplementation const* impl = f->getImplementation();
        if (impl->hasFullPath()) {
            answer = impl->fullPath();
        } else {
            answer = ConvertStdStringToUString("built-in (" + name + ")", true).str();
        }
    } else if (name.find('\0') == std::string::npos &&
               inGetValueFromWorkspace(nullptr, name.c_str())) {
        answer = L"variable";
    } else {
        known = false;
    }
    if (nlhs == 0) {
        if (known) {
            utPrintf("%s\n", ConvertUStringToStdString(answer, true).c_str());
        } else {
            utPrintf("'%s' not found.\n", name.c_str());
        }
        return;
    }
    plhs[0] = matrix::to_korva(matrix::create(answer));
}

void px(int nlhs, vxArray* /*plhs*/[], int nrhs, vxArray const* const prhs[]) {
    checkCounts(nlhs, 0, nrhs, 1, 1);
    std::string command = textArgument("px", prhs[0], "the command must be text");
    pxLog().push_back(command);
    if (command != "px_refresh_customizations") {
        pxsv::detail::throwHostError(korva::kd::UnknownPxCommand(command));
    }
    ++gPxRefreshes;
}

void input(int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
    checkCounts(nlhs, 1, nrhs, 1, 2);
    std::string const prompt = textArgument("input", prhs[0], "the prompt must be text");
    if (nrhs == 2 && (vxGetClassID(prhs[1]) != vxCharClass || matrix::get_string(prhs[1]) != "s")) {
        pxsv::detail::throwHostError(
            korva::vx::InvalidArgument("input", "the second argument must be 's'"));
    }
    std::string const reply = services::prompt::requestInput(prompt);
    plhs[0] = matrix::to_korva(matrix::create(reply));
}

} // namespace

namespace kd {

std::vector<std::string> pxCommandLog() {
    return pxLog();
}

std::size_t pxRefreshCount() noexcept {
    return gPxRefreshes;
}

void resetPxRecords() noexcept {
    pxLog().clear();
    gPxRefreshes = 0;
}

void registerBuiltins(Kdispatcher& dispatcher) {
    dispatcher.registerFunction("which", &which);
    dispatcher.registerFunction("px", &px);
    dispatcher.registerFunction("input", &input);
}

} // namespace kd
