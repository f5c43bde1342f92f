// Arrays handed to the caller: every library function that returns a new host array, or puts
// one into an output place, gives it scope 0, so that it outlives the host call it was made in.
#include "px_utility/core_util/array_helpers.hpp"
#include "px_utility/core_util/array_wrappers.hpp"
#include "px_utility/core_util/checksum_info.hpp"
#include "px_utility/core_util/color_cache.hpp"
#include "px_utility/core_util/kv_eval_util.hpp"
#include "px_utility/core_util/top_level_expr.hpp"

#include "support/host_fixture.hpp"
#include "support/vx_render.hpp"

#include "kd/kd_dispatcher.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using pxu::KVEvalUtil;
using pxu::VxArrayUtil;
using pxu::testing::renderArray;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

// Kept arrays the cases read from (made outside any host call).
struct Sources {
    // Nothing is written to this matrix, so its two elements are zero; the cases that copy it
    // expect "double 1x2 [0 0]".
    matrix::unique_vxarray_ptr row{vxCreateDoubleMatrix(1, 2, vxReal)};
    matrix::unique_vxarray_ptr text{vxCreateString("a; b")};
    // The name and the handle both refer to the function that the test registers, for the cases
    // that call it by name or through a handle.
    matrix::unique_vxarray_ptr name{vxCreateString("pxu_test_pair")};
    matrix::unique_vxarray_ptr handle{vxCreateFunctionHandle("pxu_test_pair")};
};

// A function of two outputs for the calls that go through the dispatcher or the interpreter.
void pair(int nlhs, vxArray* plhs[], int, vxArray const* const*) {
    // The first output is set unconditionally, the second only on request, since plhs has no room
    // for it otherwise. The calls below ask for two and expect 1 and 'two'.
    plhs[0] = vxCreateDoubleScalar(1);
    if (nlhs > 1) {
        plhs[1] = vxCreateString("two");
    }
}

// Throws away a call's diagnostic: a failed call leaves null outputs, which the test reports.
void ignore(pxsvDiagnosticImpl* d) {
    // The message operand is evaluated only when the check fails, so a null diagnostic is never
    // turned into text. The check does not stop the test, so the diagnostic is still discarded
    // below.
    EXPECT_EQ(d, nullptr) << pxsvDiagnosticToString(d);
    pxsvDiscardDiagnostic(d);
}

using Outputs = std::vector<vxArray*>;

// One case of the table: the test runs call inside a host call, then compares the arrays it
// returned with rendered, position by position.
struct Handover {
    char const* name;
    // Calls the function inside the running host call and gives back what the caller owns.
    std::function<Outputs(Sources const&)> call;
    std::vector<char const*> rendered; // each array, read after the host call ended
};

// The lambdas run after this function has returned, so those that need fields or dims capture the
// arrays by value. A reference would dangle by then.
std::vector<Handover> handovers() {
    char const* const fields[] = {"f"};
    int const dims[] = {1, 2};
    return {
        {"VxArrayUtil::SafeCopyMatrix",
         [](Sources const& s) { return Outputs{VxArrayUtil::SafeCopyMatrix(s.row.get())}; },
         {"double 1x2 [0 0]"}},
        {"VxArrayUtil::vxSafeCopyMatrix",
         [](Sources const& s) { return Outputs{VxArrayUtil::vxSafeCopyMatrix(s.row.get())}; },
         {"double 1x2 [0 0]"}},
        {"VxArrayUtil::SafeCreateSharedCopy",
         [](Sources const& s) { return Outputs{VxArrayUtil::SafeCreateSharedCopy(s.row.get())}; },
         {"double 1x2 [0 0]"}},
        {"VxArrayUtil::SafeDuplicateArray",
         [](Sources const& s) { return Outputs{VxArrayUtil::SafeDuplicateArray(s.row.get())}; },
         {"double 1x2 [0 0]"}},
        {"VxArrayUtil::SafeCreateCellArray",
         [](Sources const&) { return Outputs{VxArrayUtil::SafeCreateCellArray(1, 1)}; },
         {"cell 1x1 {<null>}"}},
        {"VxArrayUtil::SafeCreateDoubleMatrix",
         [](Sources const&) { return Outputs{VxArrayUtil::SafeCreateDoubleMatrix(1, 1, vxReal)}; },
         {"double 1x1 [0]"}},
        {"VxArrayUtil::SafeCreateScalarDouble",
         [](Sources const&) { return Outputs{VxArrayUtil::SafeCreateScalarDouble(5)}; },
         {"double 1x1 [5]"}},
        {"VxArrayUtil::SafeCreateString",
         [](Sources const&) { return Outputs{VxArrayUtil::SafeCreateString("ab")}; },
         {"char 1x2 'ab'"}},
        {"VxArrayUtil::SafeCreateStructMatrix (int)",
         [fields](Sources const&) {
             // Plain int sizes select the int overload; the next case passes 64-bit values to
             // reach the other one.
             return Outputs{VxArrayUtil::SafeCreateStructMatrix(1, 1, 1, fields)};
         },
         {"struct 1x1 (f: <empty>)"}},
        {"VxArrayUtil::SafeCreateStructMatrix (64-bit)",
         [fields](Sources const&) {
             return Outputs{VxArrayUtil::SafeCreateStructMatrix(std::uint64_t{1}, std::uint64_t{1},
                                                                1, fields)};
         },
         {"struct 1x1 (f: <empty>)"}},
        {"VxArrayUtil::SafeUnshareArray",
         [](Sources const& s) {
             // The array is passed in through this variable and read back from it after the call;
             // the return value only carries the diagnostic.
             vxArray* copy = vxCreateSharedDataCopy(s.row.get());
             ignore(VxArrayUtil::SafeUnshareArray(copy));
             return Outputs{copy};
         },
         {"double 1x2 [0 0]"}},
        {"VxArrayUtil::SafeUnshare",
         [](Sources const& s) {
             // With false the pointer takes over the existing reference without adding one. Detach
             // later gives it up without releasing it, so the caller ends up as the only owner.
             boost::intrusive_ptr<vxArray_tag const> copy(vxCreateSharedDataCopy(s.row.get()),
                                                          false);
             return Outputs{const_cast<vxArray*>(VxArrayUtil::SafeUnshare(copy).detach())};
         },
         {"double 1x2 [0 0]"}},
        {"vxSafeCreateCellMatrix",
         [](Sources const&) { return Outputs{vxSafeCreateCellMatrix(1, 1)}; },
         {"cell 1x1 {<null>}"}},
        {"vxSafeCreateEmptyCopy",
         [](Sources const& s) { return Outputs{vxSafeCreateEmptyCopy(s.row.get())}; },
         {"double 0x0 []"}},
        {"vxSafeCreateLogicalMatrix",
         [](Sources const&) { return Outputs{vxSafeCreateLogicalMatrix(1, 1)}; },
         {"logical 1x1 [0]"}},
        {"vxSafeCreateLogicalScalar",
         [](Sources const&) { return Outputs{vxSafeCreateLogicalScalar(true)}; },
         {"logical 1x1 [1]"}},
        {"vxSafeCreateNumericMatrix",
         [](Sources const&) { return Outputs{vxSafeCreateNumericMatrix(1, 1, vxInt8Class, 0)}; },
         {"int8 1x1 [0]"}},
        {"vxSafeCreateNumericArray",
         [dims](Sources const&) {
             return Outputs{vxSafeCreateNumericArray(2, dims, vxUint8Class, 0)};
         },
         {"uint8 1x2 [0 0]"}},
        {"vxSafeCreateSparse",
         [](Sources const&) { return Outputs{vxSafeCreateSparse(1, 1, 1, vxReal)}; },
         {"double 1x1 sparse [] nzmax 1 ir [0] jc [0 0]"}},
        {"vxSafeCreate2DMatrix",
         [](Sources const&) { return Outputs{vxSafeCreate2DMatrix(1, 1, 0)}; },
         {"double 1x1 [0]"}},
        {"vxArrayWrapper::getVxArraySharedCopy",
         [](Sources const& s) {
             // The wrapper is gone when the lambda returns, so the shared copy has to stay valid
             // without it.
             pxu::vxArrayWrapper const w(vxCreateSharedDataCopy(s.row.get()));
             return Outputs{w.getVxArraySharedCopy()};
         },
         {"double 1x2 [0 0]"}},
        {"PXColorCache::getStats",
         [](Sources const&) {
             PXColorCache* const cache = PXColorCache::getInstance();
             PXColor* c = cache->getColor(0.5, 0.25, 1.0);
             // The statistics are taken while the colour is still held, which is why its three
             // components appear in the row. Releasing it first would change what they show.
             vxArray* stats = cache->getStats();
             cache->releaseColor(c);
             return Outputs{stats};
         },
         {"double 1x4 [0.5 0.25 1 1]"}},
        {"pxCreateVxArrayFromChecksumValue",
         [](Sources const&) {
             // Release takes the array out of its owning pointer, which would otherwise destroy it
             // at the end of this statement.
             return Outputs{
                 pxCreateVxArrayFromChecksumValue(pxChecksumValue(1, 2, 3, 4)).release()};
         },
         {"uint32 4x1 [1 2 3 4]"}},
        {"pxChecksumInfoValue::getAsVxArray and getDetails",
         [](Sources const&) {
             pxChecksumInfoRec rec(nullptr);
             pxChecksumInfoValue const value(rec);
             // Two arrays come from one value, so this case has two rendered texts. Both have to
             // outlive the record and the value, which are local to the lambda.
             return Outputs{value.getAsVxArray(), value.getDetails()};
         },
         // The value of a record fed nothing: the digest of no bytes.
         {"struct 1x1 (Value: uint32 4x1 [3649838548 78774415 2550759657 2118318316]; "
          "MarkedUnique: logical 1x1 [0])",
          "struct 0x1 ()"}},
        {"pxuSplitTopLevelExpressionsFcn",
         [](Sources const& s) {
             // The function has the calling form of a host function: output count and array, then
             // input count and array. From "a; b" it makes a cell of two texts, without the blank
             // after the semicolon.
             vxArray* out[1] = {nullptr};
             vxArray const* const in[] = {s.text.get()};
             pxuSplitTopLevelExpressionsFcn(1, out, 1, in);
             return Outputs{out[0]};
         },
         {"cell 2x1 {char 1x1 'a', char 1x1 'b'}"}},
        {"KVEvalUtil::EvalKorvaExpressionInDesiredWS (narrow)",
         [](Sources const&) {
             // Both places start as null, so an output that was not filled in shows up in the
             // checks instead of being an undefined pointer.
             Outputs out(2, nullptr);
             ignore(KVEvalUtil::EvalKorvaExpressionInDesiredWS("pxu_test_pair()", nullptr, 2,
                                                               out.data()));
             return out;
         },
         {"double 1x1 [1]", "char 1x3 'two'"}},
        {"KVEvalUtil::EvalKorvaExpressionInDesiredWS (wide)",
         [](Sources const&) {
             // The wide string selects the wide overload; the expression and the expected outputs
             // are the same as in the narrow case.
             Outputs out(2, nullptr);
             ignore(KVEvalUtil::EvalKorvaExpressionInDesiredWS(std::wstring(L"pxu_test_pair()"),
                                                               nullptr, 2, out.data()));
             return out;
         },
         {"double 1x1 [1]", "char 1x3 'two'"}},
        {"KVEvalUtil::pxCallFcnWithTrappingPrompt",
         [](Sources const&) {
             Outputs out(2, nullptr);
             ignore(KVEvalUtil::pxCallFcnWithTrappingPrompt(2, out.data(), 0, nullptr,
                                                            "pxu_test_pair", 0));
             return out;
         },
         {"double 1x1 [1]", "char 1x3 'two'"}},
        {"pxDoKorvaFcnCall",
         [](Sources const& s) {
             // The function is taken from the kept handle and not looked up by its name as above.
             // The call has no inputs, hence the count of 0 and the null array.
             Outputs out(2, nullptr);
             ignore(pxDoKorvaFcnCall(2, out.data(), 0, nullptr, vxGetFunctionHandle(s.handle.get()),
                                     true, vxErrorModeTrapAll));
             return out;
         },
         {"double 1x1 [1]", "char 1x3 'two'"}},
        {"pxDoKorvaFcnCallNoWatermark",
         [](Sources const& s) {
             Outputs out(2, nullptr);
             ignore(pxDoKorvaFcnCallNoWatermark(2, out.data(), 0, nullptr,
                                                vxGetFunctionHandle(s.handle.get()), true,
                                                vxErrorModeTrapAll));
             return out;
         },
         {"double 1x1 [1]", "char 1x3 'two'"}},
        {"vxSafeCallInFeval",
         [](Sources const& s) {
             Outputs out(2, nullptr);
             // The name of the function is itself the first input, so the input count is 1
             // although the function called gets no arguments.
             vxArray const* in[] = {s.name.get()};
             ignore(vxSafeCallInFeval(2, out.data(), 1, in));
             return out;
         },
         {"double 1x1 [1]", "char 1x3 'two'"}},
    };
}

// Each function called inside a host call: what it hands over has scope 0 there and is whole
// after the call ended (a local array would have been destroyed with the call).
// vxSafeUnshareShallow is not here: it leaves the scope of the array it is given as it was.
TEST(CallerArrays, OutliveTheHostCallTheyWereMadeIn) {
    // Declared before the sources, so the function is registered when their handle is made and
    // stays registered until they are destroyed.
    kd::ScopedFunction const function("pxu_test_pair", pair);
    Sources const sources;
    // Counted after the sources were made, so they are part of both counts and only arrays left
    // behind by the cases make a difference.
    std::size_t const arrays = vx::liveArrayCount();
    for (Handover const& h : handovers()) {
        SCOPED_TRACE(h.name);
        // Lives outside the inner block because the arrays are read only after the host call has
        // ended.
        Outputs handed;
        {
            // The host call lasts until the closing brace of this block, where arrays of local
            // scope are destroyed.
            vx::HostCallScope call;
            handed = h.call(sources);
            for (vxArray* a : handed) {
                // Has to be checked while the call is still running, before the next line sets the
                // scope itself and hides a wrong one.
                EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
                vxSetArrayScope(a, vxScopeKept); // a slipped array lives on to be read below
            }
        }
        // Must stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(handed.size(), h.rendered.size());
        for (std::size_t i = 0; i < handed.size(); ++i) {
            EXPECT_EQ(renderArray(handed[i]), h.rendered[i]);
            // The test owns each array that was handed over, so it destroys it once it has been
            // rendered; otherwise the final count would be too high.
            vxDestroyArray(handed[i]);
        }
    }
    // The cache was created by one of the cases. It is taken down before the count so that nothing
    // it may hold is counted as left behind.
    PXColorCache::destroyInstance();
    EXPECT_EQ(vx::liveArrayCount(), arrays);
}

} // namespace
