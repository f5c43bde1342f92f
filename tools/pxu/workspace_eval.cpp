// pxu evaluation: expression text evaluated in a fresh workspace (pxu eval, pxu checksum).
#include "workspace_eval.hpp"

#include "command.hpp"

#include "px_utility/core_util/kv_eval_util.hpp"

#include "vx/vx.hpp"

namespace pxu_tool {

Results::Results(int n) : asked(n), arrays(static_cast<std::size_t>(n > 0 ? n : 1), nullptr) {}

Results::~Results() {
    for (vxArray* a : arrays) {
        vxDestroyArray(a);
    }
}

void evaluate(std::string const& text, inWorkSpace_tag* ws, Results& out, bool wide) {
    int const n = out.asked;
    pxsvDiagnosticImpl* const d = wide ? pxu::KVEvalUtil::EvalKorvaExpressionInDesiredWS(
                                             toWide(text), ws, n, out.arrays.data())
                                       : pxu::KVEvalUtil::EvalKorvaExpressionInDesiredWS(
                                             text.c_str(), ws, n, out.arrays.data());
    failOnDiagnostic(d);
}

} // namespace pxu_tool
