// kcos object wrappers: objects from constructors and Korva calls, member functions, property
// setters (direct and through setters), vectors and N-dimensional arrays of objects, and
// their failure paths under exhausted memory.
#include "px_utility/core_util/array_wrappers.hpp"

#include "kcos/kcos.hpp"
#include "pxsv/diagnostic.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include "support/fault_injection.hpp"
#include "support/kcos_classes.hpp"
#include "support/vx_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kcos::COSInterfacePtr;
using matrix::unique_vxarray_ptr;
using pxu::vxArrayWrapper;
using pxu::vxKCOSArrayWrapper;
using pxu::vxKCOSVectorWrapper;
using pxu::vxKCOSWrapper;
using pxu::testing::hostErrorId;
using pxu::testing::KcosLeakCheck;
using pxu::testing::kcosTestClasses;

// The tests build wrappers around objects of the shared test classes, run one group of operations,
// and read the outcome back from the wrapped array with the vx and om functions. Except in the
// last test, a leak check is taken first and the wrappers live in an inner block, so the final
// comparison runs after their destructors. Failure cases compare the error identifier and then,
// where a wrapper could have changed, its array pointer or the live array count. The last test
// repeats the operations while allocations are made to fail.
char const* nameOf(kcos::COSClass const& cls) {
    return cls.getName().c_str();
}

// Property name of element 0 of w's object as a double (NaN when unset or absent).
double numberOf(vxArrayWrapper const& w, char const* name) {
    // The array returned is owned here and goes away on return, so reading a property does not
    // disturb the live array counts taken around it.
    unique_vxarray_ptr const v(vxGetPropertyShared(w.getVxArray(), 0, name));
    // NaN equals no number, so a missing property makes EXPECT_EQ fail whatever value is expected.
    return v == nullptr ? std::nan("") : vxGetScalar(v.get());
}

std::string textOf(vxArrayWrapper const& w, char const* name) {
    unique_vxarray_ptr const v(vxGetPropertyShared(w.getVxArray(), 0, name));
    return vxArrayToStdString(v.get());
}

TEST(KCOSWrapper, ConstructorCallsTheClassConstructor) {
    // Declared outside the block: the comparison at the end is meaningful only once the wrappers
    // inside have released their arrays and objects.
    KcosLeakCheck const leaks;
    {
        vxKCOSWrapper const signal(nameOf(kcosTestClasses().signal));
        ASSERT_TRUE(omIsKCOS(signal.getVxArray()));
        EXPECT_EQ(omGetKCOSClass(signal.getVxArray()), &kcosTestClasses().signal);
        // Kept scope means that no host call will destroy the array; that is left to the wrapper.
        EXPECT_EQ(vxGetArrayScope(signal.getVxArray()), vxScopeKept);
        // Nothing here sets Gain, so 1.5 can come only from the construction of the object itself.
        EXPECT_EQ(numberOf(signal, "Gain"), 1.5);
        vxKCOSWrapper const empty;
        EXPECT_TRUE(empty.empty());
        // The identifier is that of an undefined function because the class name is called like
        // one. The vector wrapper reports an unknown class for the same name.
        EXPECT_EQ(hostErrorId([] { vxKCOSWrapper const none("test.kcos.NoSuchClass"); }),
                  "korva:kd:UndefinedFunction");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KCOSWrapper, CreateHoldsACallResultOrACopy) {
    KcosLeakCheck const leaks;
    {
        vxArrayWrapper const gainName(vxCreateString("Gain"));
        vxArrayWrapper const three(vxCreateDoubleScalar(3));
        // create takes pointers to wrappers, here forming one name and value pair, whereas
        // evalMemberFunction below takes an array of wrappers.
        vxArrayWrapper const* const inputs[] = {&gainName, &three};
        // The wrapper starts out holding an object so that create has something to replace.
        vxKCOSWrapper w(nameOf(kcosTestClasses().signal));
        std::size_t const arrays = vx::liveArrayCount();
        w.create(nameOf(kcosTestClasses().signal), 2, inputs);
        EXPECT_EQ(numberOf(w, "Gain"), 3.0);
        EXPECT_EQ(vx::liveArrayCount(), arrays); // the array held before was destroyed

        // A failing call leaves the wrapper as it was.
        vxArray const* const held = w.getVxArray();
        // A lone number is no name and value pair, so the class constructor itself raises the
        // error.
        vxArrayWrapper const* const odd[] = {&three};
        EXPECT_EQ(hostErrorId([&] { w.create(nameOf(kcosTestClasses().signal), 1, odd); }),
                  "korva:kcos:BadConstructorArguments");
        // The same pointer shows that the old array is given up only after the call has succeeded.
        EXPECT_EQ(w.getVxArray(), held);

        vxKCOSWrapper copy;
        copy.create(&w);
        EXPECT_NE(copy.getVxArray(), w.getVxArray());
        // The copy is a new array whose element is the same object: copying a wrapper does not
        // clone what it refers to.
        EXPECT_EQ(omGetArrayElement(copy.getVxArray(), 0), omGetArrayElement(w.getVxArray(), 0));
        // A null source empties the wrapper instead of raising an error. The cast gives the null
        // pointer the wrapper type for overload resolution.
        copy.create(static_cast<vxArrayWrapper const*>(nullptr));
        EXPECT_TRUE(copy.empty());
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KCOSWrapper, MemberFunctionResultsReplaceTheObject) {
    KcosLeakCheck const leaks;
    {
        vxKCOSWrapper gain(nameOf(kcosTestClasses().gain));
        // Kept to compare identity after the call; it is declared in the block so that it is gone
        // before the leak check.
        COSInterfacePtr const object = omGetArrayElement(gain.getVxArray(), 0);
        vxArrayWrapper const args[] = {vxArrayWrapper(vxCreateDoubleScalar(6))};
        std::size_t const arrays = vx::liveArrayCount();
        gain.evalMemberFunction("setGain", 1, args);
        // The call's result takes the place of the array held before, so one array comes and one
        // goes.
        EXPECT_EQ(vx::liveArrayCount(), arrays);
        // The array may be a new one, but setGain hands back the same object with its property
        // changed.
        EXPECT_EQ(omGetArrayElement(gain.getVxArray(), 0), object);
        EXPECT_EQ(numberOf(gain, "Gain"), 6.0);

        vxArray const* const held = gain.getVxArray();
        EXPECT_EQ(hostErrorId([&] { gain.evalMemberFunction("failGain", 0, nullptr); }),
                  "test:kcos:MethodFailed");
        EXPECT_EQ(gain.getVxArray(), held);
        // The arguments are the valid ones used above; it is the method that this class lacks.
        EXPECT_EQ(hostErrorId([&] { gain.evalMemberFunction("setLabel", 1, args); }),
                  "korva:kcos:NoSuchMethod");
        EXPECT_EQ(gain.getVxArray(), held);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KCOSWrapper, PropertySettersStoreTheirValues) {
    KcosLeakCheck const leaks;
    {
        vxKCOSWrapper signal(nameOf(kcosTestClasses().signal));
        double const row[] = {1.0, -2.0, 0.5};
        // The null entry must become an empty cell without shifting the texts after it, so "ccc"
        // still belongs in cell 2.
        char const* const texts[] = {"a", nullptr, "ccc"};
        vxArrayWrapper const matrix(vxCreateDoubleMatrix(2, 2, vxReal));
        // One setter call, with the property to read back and the class and shape its value must
        // have.
        struct Case {
            char const* what;
            std::function<void()> set;
            char const* property;
            vxClassID classId;
            std::vector<std::size_t> dims;
        };
        // The first text has seven bytes, but its two-byte UTF-8 sequence becomes one character,
        // hence 1 by 6. No doubles give a 1-by-0 array rather than an error, and texts form a
        // column of cells.
        Case const cases[] = {
            {"array",
             [&] { signal.setPropertyArray("Data", &matrix, nullptr); },
             "Data",
             vxDoubleClass,
             {2, 2}},
            {"narrow text",
             [&] { signal.setPropertyString("Label", "n\xC3\xA4rrow", nullptr); },
             "Label",
             vxCharClass,
             {1, 6}},
            {"wide text",
             [&] { signal.setPropertyString("Label", std::wstring(L"wide"), nullptr); },
             "Label",
             vxCharClass,
             {1, 4}},
            {"double",
             [&] { signal.setPropertyDouble("Gain", 8.25); },
             "Gain",
             vxDoubleClass,
             {1, 1}},
            {"boolean",
             [&] { signal.setPropertyBoolean("Enabled", false); },
             "Enabled",
             vxLogicalClass,
             {1, 1}},
            {"doubles",
             [&] { signal.setPropertyArrayOfDoubles("Data", row, 3); },
             "Data",
             vxDoubleClass,
             {1, 3}},
            {"no doubles",
             [&] { signal.setPropertyArrayOfDoubles("Data", nullptr, 0); },
             "Data",
             vxDoubleClass,
             {1, 0}},
            {"texts",
             [&] { signal.setPropertyCellArrayOfStrings("Data", texts, 3); },
             "Data",
             vxCellClass,
             {3, 1}},
        };
        COSInterfacePtr const object = omGetArrayElement(signal.getVxArray(), 0);
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            // Data is cleared before counting, so an array stored by the case before cannot be
            // released during this one and upset the balance.
            pxu::testing::setKcosValue(object.get(), "Data", kcos::COSValue());
            std::size_t const arrays = vx::liveArrayCount();
            c.set();
            {
                // The value read back is itself a live array and must be gone before the count is
                // compared, hence the inner block.
                unique_vxarray_ptr const v(vxGetPropertyShared(signal.getVxArray(), 0, c.property));
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(vxGetClassID(v.get()), c.classId);
                EXPECT_EQ(std::vector<std::size_t>(vxGetDimensions(v.get()),
                                                   vxGetDimensions(v.get()) +
                                                       vxGetNumberOfDimensions(v.get())),
                          c.dims);
            }
            // Data (type "any") keeps arrays of its own; every temporary value is gone.
            pxu::testing::setKcosValue(object.get(), "Data", kcos::COSValue());
            EXPECT_EQ(vx::liveArrayCount(), arrays);
        }
        // The loop cleared Data after its last case, so the texts are set again for a look at the
        // single cells.
        signal.setPropertyCellArrayOfStrings("Data", texts, 3);
        // The loop resets Data alone, so Gain and Enabled still hold what their cases stored.
        EXPECT_EQ(numberOf(signal, "Gain"), 8.25);
        EXPECT_EQ(numberOf(signal, "Enabled"), 0.0);
        unique_vxarray_ptr const cells(vxGetPropertyShared(signal.getVxArray(), 0, "Data"));
        EXPECT_EQ(vxArrayToStdString(vxGetCell(cells.get(), 2)), "ccc");
        EXPECT_TRUE(vxIsEmpty(vxGetCell(cells.get(), 1)));
        signal.setPropertyArrayOfDoubles("Data", row, 2);
        unique_vxarray_ptr const doubles(vxGetPropertyShared(signal.getVxArray(), 0, "Data"));
        // The count of 2 takes the first two numbers of row, so element 1 is -2.0.
        EXPECT_EQ(vxGetPr(doubles.get())[1], -2.0);

        // Counted anew, as cells, doubles and the stored value are alive now. The failing setters
        // must release the value array they built for the property.
        std::size_t const arrays = vx::liveArrayCount();
        EXPECT_EQ(hostErrorId([&] { signal.setPropertyDouble("NoSuchProperty", 1); }),
                  "korva:vx:InvalidArgument");
        EXPECT_EQ(hostErrorId([&] { signal.setPropertyString("Gain", "text", nullptr); }),
                  "korva:kcos:BadValue");
        EXPECT_EQ(vx::liveArrayCount(), arrays);
        // A negative count, or null with a positive count, raises a C++ exception rather than a
        // host error. Null with a count of 0 was accepted above.
        EXPECT_THROW(signal.setPropertyArrayOfDoubles("Data", row, -1), std::invalid_argument);
        EXPECT_THROW(signal.setPropertyCellArrayOfStrings("Data", nullptr, 2),
                     std::invalid_argument);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KCOSWrapper, SetterNamesCallTheSetterAndNeverTheProperty) {
    KcosLeakCheck const leaks;
    {
        vxKCOSWrapper record(nameOf(kcosTestClasses().record));
        // The property name exists nowhere: were it used, the set would fail.
        record.setPropertyString("NoSuchProperty", "by setter", "setLabel");
        EXPECT_EQ(textOf(record, "Label"), "by setter");
        record.setPropertyString("NoSuchProperty", std::wstring(L"wide setter"), "setLabel");
        EXPECT_EQ(textOf(record, "Label"), "wide setter");
        vxArrayWrapper const label(vxCreateString("array setter"));
        record.setPropertyArray("NoSuchProperty", &label, "setLabel");
        EXPECT_EQ(textOf(record, "Label"), "array setter");

        std::size_t const arrays = vx::liveArrayCount();
        vxArray const* const held = record.getVxArray();
        // The reverse case: the property exists but the setter does not. The error shows that
        // there is no falling back to the property.
        EXPECT_EQ(hostErrorId([&] { record.setPropertyString("Label", "x", "setGain"); }),
                  "korva:kcos:NoSuchMethod");
        EXPECT_EQ(record.getVxArray(), held);
        // The text array made for the setter's argument is released although the call failed.
        EXPECT_EQ(vx::liveArrayCount(), arrays);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KCOSVectorWrapper, ElementsComeFromElementZeroOfObjects) {
    KcosLeakCheck const leaks;
    {
        auto const& c = kcosTestClasses();
        // Three elements are made without any object in them; those not set stay null, as element
        // 0 shows below.
        vxKCOSVectorWrapper v(3, nameOf(c.valueBase));
        EXPECT_EQ(v.length(), 3u);
        EXPECT_EQ(vxGetM(v.getVxArray()), 1u);
        EXPECT_EQ(vxGetN(v.getVxArray()), 3u);
        vxKCOSVectorWrapper const before(v); // copies refer to the same elements
        vxKCOSWrapper const gain(nameOf(c.gain));
        v.setElement(2, gain);
        EXPECT_EQ(omGetArrayElement(v.getVxArray(), 2), omGetArrayElement(gain.getVxArray(), 0));
        // The write is seen through the earlier copy as well. This differs from the double vector,
        // whose copies keep their values when it is written.
        EXPECT_EQ(omGetArrayElement(before.getVxArray(), 2),
                  omGetArrayElement(gain.getVxArray(), 0));
        EXPECT_EQ(omGetArrayElement(v.getVxArray(), 0), nullptr);

        vxKCOSWrapper const loose(nameOf(c.loose));
        vxKCOSWrapper const empty;
        // Valid positions are 0 to 2, so 3 is the first one outside.
        EXPECT_EQ(hostErrorId([&] { v.setElement(3, gain); }), "korva:kcos:IndexOutOfRange");
        // An object of the gain class was accepted in this vector, while one of the loose class is
        // refused.
        EXPECT_EQ(hostErrorId([&] { v.setElement(0, loose); }), "korva:kcos:WrongClass");
        EXPECT_EQ(hostErrorId([&] { v.setElement(0, empty); }), "korva:kcos:NotKCOS");
        // Length 0 is valid and gives an array without columns.
        vxKCOSVectorWrapper const none(0, nameOf(c.node));
        EXPECT_EQ(vxGetN(none.getVxArray()), 0u);
        EXPECT_EQ(hostErrorId([] { vxKCOSVectorWrapper const bad(1, "test.kcos.NoSuchClass"); }),
                  "korva:kcos:UnknownClass");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KCOSArrayWrapper, SubscriptsAddressColumnMajorElements) {
    KcosLeakCheck const leaks;
    {
        auto const& c = kcosTestClasses();
        vxKCOSArrayWrapper a({2, 3, 4}, nameOf(c.node));
        EXPECT_EQ(a.dims(), (std::vector<std::uint64_t>{2, 3, 4}));
        // A stride is the product of the extents before it: 1, then 2, then 2 * 3 = 6.
        EXPECT_EQ(a.strides(), (std::vector<std::uint64_t>{1, 2, 6}));
        EXPECT_EQ(vxGetNumberOfDimensions(a.getVxArray()), 3u);
        vxKCOSWrapper const node(nameOf(c.node));
        COSInterfacePtr const object = omGetArrayElement(node.getVxArray(), 0);
        struct Case {
            std::vector<std::uint64_t> subscripts;
            std::size_t linear;
        };
        // The linear position is the sum of subscript times stride: {1, 2, 3} gives 1*1 + 2*2 +
        // 3*6 = 23, the last of 24 elements. The positions differ from case to case, so an element
        // set earlier cannot hide a wrong offset.
        Case const cases[] = {
            {{1, 2, 3}, 23}, {{0, 0, 0}, 0},    {{1, 0, 0}, 1}, {{0, 1, 0}, 2},
            {{0, 0, 1}, 6},  {{1, 1, 1, 9}, 9}, // entries past the extents are not used
        };
        for (Case const& k : cases) {
            SCOPED_TRACE(k.linear);
            a.setElement(k.subscripts, node);
            EXPECT_EQ(omGetArrayElement(a.getVxArray(), k.linear), object);
        }
        // Fewer subscripts than dimensions are refused, whereas surplus ones are ignored.
        EXPECT_THROW(a.setElement({1, 2}, node), std::out_of_range);
        // {2, 0, 0} would give linear position 2 and {0, 3, 0} position 6, both inside the array.
        // The bounds must therefore be checked for each dimension, not for the sum.
        EXPECT_THROW(a.setElement({2, 0, 0}, node), std::out_of_range);
        EXPECT_THROW(a.setElement({0, 3, 0}, node), std::out_of_range);

        // b starts with another number of dimensions, so the assignment has to bring extents and
        // strides along with the array.
        vxKCOSArrayWrapper b({5}, nameOf(c.node));
        EXPECT_EQ(b.strides(), (std::vector<std::uint64_t>{1}));
        b = a;
        EXPECT_EQ(b.dims(), a.dims());
        EXPECT_EQ(b.strides(), a.strides());
        vxKCOSArrayWrapper const copy(a);
        EXPECT_EQ(copy.strides(), (std::vector<std::uint64_t>{1, 2, 6}));
        EXPECT_EQ(omGetArrayElement(copy.getVxArray(), 23), object);
    }
    EXPECT_TRUE(leaks.unchanged());
}

// Every operation under exhausted memory, in the host allocator and in the C++ allocator:
// it raises the out-of-memory report (or std::bad_alloc from the host's creators), the
// wrapper keeps what it held and nothing is left behind.
TEST(KCOSWrapper, ExhaustedMemoryLeavesNothingBehind) {
    // Registered ahead of the failure runs, as this test takes no KcosLeakCheck of its own.
    pxu::testing::registerKcosLiveCounters();
    auto const& c = kcosTestClasses();
    double const row[] = {1.0, 2.0};
    char const* const texts[] = {"x", "y"};
    struct Case {
        char const* what;
        std::function<void(vxKCOSWrapper&)> op;
        // Signal objects suit most cases. Those that call setGain as a method, or put w into a
        // valueBase array, name the gain class instead.
        kcos::COSClass const& cls = kcosTestClasses().signal; // of the wrapper op works on
    };
    // The operations create their inputs inside, so those allocations fail in turn too. In "create
    // copy" the source is also the target, so the copy must exist before the held array is
    // released.
    Case const cases[] = {
        {"constructor", [&](vxKCOSWrapper&) { vxKCOSWrapper const w(nameOf(c.signal)); }},
        {"create",
         [&](vxKCOSWrapper& w) {
             vxArrayWrapper const name(vxCreateString("Gain"));
             vxArrayWrapper const value(vxCreateDoubleScalar(2));
             vxArrayWrapper const* const inputs[] = {&name, &value};
             w.create(nameOf(c.signal), 2, inputs);
         }},
        {"create copy", [&](vxKCOSWrapper& w) { w.create(&w); }},
        {"member function",
         [&](vxKCOSWrapper& w) {
             vxArrayWrapper const args[] = {vxArrayWrapper(vxCreateDoubleScalar(3))};
             w.evalMemberFunction("setGain", 1, args);
         },
         c.gain},
        {"array",
         [&](vxKCOSWrapper& w) {
             vxArrayWrapper const v(vxCreateDoubleMatrix(2, 3, vxReal));
             w.setPropertyArray("Data", &v, nullptr);
         }},
        {"array by setter",
         [&](vxKCOSWrapper& w) {
             vxArrayWrapper const v(vxCreateDoubleScalar(4));
             w.setPropertyArray("Gain", &v, "setGain");
         },
         c.gain},
        {"string", [&](vxKCOSWrapper& w) { w.setPropertyString("Data", "text", nullptr); }},
        {"wide string",
         [&](vxKCOSWrapper& w) { w.setPropertyString("Data", std::wstring(L"text"), nullptr); }},
        {"double", [&](vxKCOSWrapper& w) { w.setPropertyDouble("Gain", 5); }},
        {"boolean", [&](vxKCOSWrapper& w) { w.setPropertyBoolean("Data", true); }},
        {"doubles", [&](vxKCOSWrapper& w) { w.setPropertyArrayOfDoubles("Data", row, 2); }},
        {"texts", [&](vxKCOSWrapper& w) { w.setPropertyCellArrayOfStrings("Data", texts, 2); }},
        {"vector",
         [&](vxKCOSWrapper& w) {
             vxKCOSVectorWrapper v(2, nameOf(c.valueBase));
             v.setElement(1, w);
             vxKCOSVectorWrapper const copy(v);
         },
         c.gain},
        {"array of objects",
         [&](vxKCOSWrapper& w) {
             vxKCOSArrayWrapper a({2, 2}, nameOf(c.valueBase));
             // With strides 1 and 2, {1, 1} is position 3, the last of four.
             a.setElement({1, 1}, w);
             vxKCOSArrayWrapper b({1}, nameOf(c.valueBase));
             b = a;
         },
         c.gain},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        // Built before failures begin, so a failure can hit only the operation and not the setup.
        vxKCOSWrapper w(nameOf(k.cls));
        std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
            // Read again in each run, because a run that succeeds may replace the array.
            vxArray const* const held = w.getVxArray();
            try {
                pxu::testing::withCxxFailures([&] { k.op(w); });
                // Getting here after a fault would mean that a failed allocation was swallowed
                // instead of reported.
                EXPECT_FALSE(ut::fault::fired());
            } catch (pxsv::DiagnosticException const& e) {
                EXPECT_TRUE(ut::fault::fired());
                EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(e.diagnostic())) << e.GetID();
                EXPECT_EQ(w.getVxArray(), held);
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
                // This exception can come from creating an input, before w is touched, so the held
                // array must be the same here too.
                EXPECT_EQ(w.getVxArray(), held);
            }
        });
        // Without a single failure the checks above would have passed without testing anything.
        EXPECT_GT(fired, 0u);
    }
}

} // namespace
