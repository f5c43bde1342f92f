// Host evaluation: the workspace-lookup road of EvalKorvaExpressionInDesiredWS against the copy
// it must make, the interpreter road against the lookup, and the interpreter's elementwise
// arithmetic against plain loops over the same host arrays.
#include "px_utility/core_util/array_helpers.hpp"
#include "px_utility/core_util/kv_eval_util.hpp"

#include "in/in_eval.hpp"
#include "in/in_workspace.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A workspace with x (a double vector of n elements), y (the same) and i8 (int8, n elements).
struct Workspace {
    inWorkSpace_tag* ws = in::createWorkspace("bench");
    explicit Workspace(std::size_t n) {
        std::string const setup = "x = 1:" + std::to_string(n) + "; y = x * 0.5; i8 = int8(x);";
        pxsvDiagnosticImpl* d = pxInEvalExpInDesiredWS_NoThrow(setup.c_str(), ws, 0, nullptr);
        if (d != nullptr) {
            std::abort();
        }
    }
    Workspace(Workspace const&) = delete;
    Workspace& operator=(Workspace const&) = delete;
    ~Workspace() { in::destroyWorkspace(ws); }
    vx::ArrayPtr get(char const* name) const { return inGetValueFromWorkspace(ws, name); }
};

void evalOrDie(char const* text, inWorkSpace_tag* ws) {
    vxArray* out = nullptr;
    pxsvDiagnosticImpl* d = pxu::KVEvalUtil::EvalKorvaExpressionInDesiredWS(text, ws, 1, &out);
    if (d != nullptr || out == nullptr) {
        std::abort();
    }
    benchmark::DoNotOptimize(out);
    vxDestroyArray(out);
}

constexpr int kBatch = 100; // evaluations per timed batch

using pxu::bench::timePerUnit;

// "x" with one output: name test, lookup and full copy. Reference: the lookup and the copy.
void BM_LookupAgainstCopy(benchmark::State& state) {
    Workspace w(static_cast<std::size_t>(state.range(0)));
    timePerUnit(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                evalOrDie("x", w.ws);
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                vx::ArrayPtr const x = w.get("x");
                vxArray* copy = pxu::VxArrayUtil::SafeDuplicateArray(x.get());
                benchmark::DoNotOptimize(copy);
                vxDestroyArray(copy);
            }
        },
        "lookup_ns", "copy_ns", "ratio_lookup_to_copy");
}
BENCHMARK(BM_LookupAgainstCopy)->Arg(1)->Arg(1000);

// "(x)" goes through the parser and the interpreter; "x" takes the lookup road.
void BM_InterpreterAgainstLookup(benchmark::State& state) {
    Workspace w(static_cast<std::size_t>(state.range(0)));
    timePerUnit(
        state, kBatch,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                evalOrDie("(x)", w.ws);
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                evalOrDie("x", w.ws);
            }
        },
        "interpreter_ns", "lookup_ns", "ratio_interpreter_to_lookup");
}
BENCHMARK(BM_InterpreterAgainstLookup)->Arg(1)->Arg(1000);

// "u.f.f...f" (n fields) with u no variable, which fails as an undefined name after the dotted
// function names are tried, against "s.f.f...f" with s a variable, which fails at its first
// field. Both are linear in n: the ratio stays flat as n grows.
void BM_UndefinedDottedChainAgainstVariable(benchmark::State& state) {
    Workspace w(1);
    std::string fields;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        fields += ".f";
    }
    std::string const undefinedChain = "u" + fields;
    std::string const variableChain = "x" + fields;
    auto fail = [&](std::string const& text) {
        pxsvDiagnosticImpl* const d =
            pxInEvalExpInDesiredWS_NoThrow(text.c_str(), w.ws, 0, nullptr);
        if (d == nullptr) {
            std::abort();
        }
        pxsvDiscardDiagnostic(d);
    };
    timePerUnit(
        state, 1, [&] { fail(undefinedChain); }, [&] { fail(variableChain); }, "undefined_ns",
        "variable_ns", "ratio_undefined_to_variable");
}
BENCHMARK(BM_UndefinedDottedChainAgainstVariable)->Arg(1000)->Arg(100000);

// "x + y" on doubles, per element. Reference: a new host array filled by a plain loop.
void BM_AddDoubles(benchmark::State& state) {
    auto const n = static_cast<std::size_t>(state.range(0));
    Workspace w(n);
    vx::ArrayPtr const x = w.get("x");
    vx::ArrayPtr const y = w.get("y");
    timePerUnit(
        state, static_cast<double>(n), [&] { evalOrDie("x + y", w.ws); },
        [&] {
            vxArray* r = vxCreateDoubleMatrix(1, n, vxReal);
            double const* px = vxGetPr(x.get());
            double const* py = vxGetPr(y.get());
            double* pr = vxGetPr(r);
            for (std::size_t k = 0; k < n; ++k) {
                pr[k] = px[k] + py[k];
            }
            benchmark::DoNotOptimize(pr);
            vxDestroyArray(r);
        },
        "eval_ns_per_element", "loop_ns_per_element", "ratio_eval_to_loop");
}
BENCHMARK(BM_AddDoubles)->Arg(100000)->Arg(1000000);

// "i8 * 3" on int8 (the general road: conversions, rounding, saturation). Reference: a plain
// saturating loop into a new int8 host array.
void BM_ScaleInt8(benchmark::State& state) {
    auto const n = static_cast<std::size_t>(state.range(0));
    Workspace w(n);
    vx::ArrayPtr const i8 = w.get("i8");
    timePerUnit(
        state, static_cast<double>(n), [&] { evalOrDie("i8 * 3", w.ws); },
        [&] {
            vxArray* r = vxCreateNumericMatrix(1, n, vxInt8Class, vxReal);
            auto const* in = static_cast<std::int8_t const*>(vxGetData(i8.get()));
            auto* out = static_cast<std::int8_t*>(vxGetData(r));
            for (std::size_t k = 0; k < n; ++k) {
                int const v = in[k] * 3;
                out[k] = static_cast<std::int8_t>(v > 127 ? 127 : v < -128 ? -128 : v);
            }
            benchmark::DoNotOptimize(out);
            vxDestroyArray(r);
        },
        "eval_ns_per_element", "loop_ns_per_element", "ratio_eval_to_loop");
}
BENCHMARK(BM_ScaleInt8)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
