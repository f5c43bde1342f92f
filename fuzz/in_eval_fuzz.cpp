// Fuzzes expression evaluation: arbitrary bytes as statements run in a fresh workspace holding
// a few variables, narrow and as UTF-16 units, with 0 to 2 outputs. The two forms must agree
// (success or the same failure identifier, the same values), a failure must leave every output
// place null, and nothing may be left behind: no host array, block or diagnostic.
#include "fuzz_check.hpp"

#include "in/in_eval.hpp"
#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "support/vx_render.hpp"
#include "sv/prompt.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using pxu_fuzz::check;

struct Outcome {
    std::string error; // identifier of the failure, "" on success
    std::vector<std::string> values;
    std::vector<std::string> variables;
};

template <class C> Outcome run(C const* text, int nlhs) {
    inWorkSpace_tag* ws = in::createWorkspace("fuzz");
    pxsvDiagnosticImpl* setup = pxInEvalExpInDesiredWS_NoThrow(
        "x = [1 2; 3 4]; c = {1, 'two', [3 4]}; s.a = 1; s(2).b = 'z'; h = @size", ws, 0, nullptr);
    check(setup == nullptr);
    std::vector<vxArray*> places(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    pxsvDiagnosticImpl* d = pxInEvalExpInDesiredWS_NoThrow(text, ws, nlhs, places.data());
    Outcome o;
    if (d != nullptr) {
        o.error = pxsvGetDiagnosticItemId(d, 0);
        check(!o.error.empty());
        pxsvDiscardDiagnostic(d);
        for (vxArray* p : places) {
            check(p == nullptr);
        }
    }
    for (vxArray* p : places) {
        o.values.push_back(pxu::testing::renderArray(p));
        vxDestroyArray(p);
    }
    for (std::string const& name : in::variableNames(ws)) {
        vx::ArrayPtr const v = inGetValueFromWorkspace(ws, name.c_str());
        o.variables.push_back(name + "=" + pxu::testing::renderArray(v.get()));
    }
    in::destroyWorkspace(ws);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static bool const ready = [] {
        (void)inGetBaseWorkspace();
        (void)Kdispatcher::getDispatcher();
        // Small arrays only: zeros(1e4) must be refused, not made.
        (void)in::setMaxEvalElements(std::size_t{1} << 16);
        // input(...) must not wait for a reply.
        (void)services::prompt::setInputSource(
            [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
        return true;
    }();
    (void)ready;
    if (size == 0 || size > 512) {
        return 0;
    }
    int const nlhs = data[0] % 3;
    std::string const text(reinterpret_cast<char const*>(data) + 1, size - 1);
    std::wstring const wide = ConvertStdStringToUString(text, true).str();

    std::size_t const arrays = vx::liveArrayCount();
    std::size_t const blocks = ut::fault::liveAllocations();
    std::size_t const diagnostics = pxsv::liveDiagnostics();
    Outcome const narrow = run(text.c_str(), nlhs);
    Outcome const utf16 = run(wide.c_str(), nlhs);
    check(vx::liveArrayCount() == arrays);
    check(ut::fault::liveAllocations() == blocks);
    check(pxsv::liveDiagnostics() == diagnostics);
    // A zero byte ends the narrow text and the wide text alike, so both forms see the same.
    check(narrow.error == utf16.error);
    check(narrow.values == utf16.values);
    check(narrow.variables == utf16.variables);
    return 0;
}
