// UDD helpers: tree and vector copies, the UDD object of a host value, Plexa property
// information.
#include "px_utility/core_util/px_data_prop_info.hpp"
#include "px_utility/core_util/udd_helpers.hpp"
#include "support/capture.hpp"
#include "support/fault_injection.hpp"
#include "support/kcos_classes.hpp"
#include "support/udd_classes.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <vector>

namespace {

using matrix::unique_vxarray_ptr;
using pxu::testing::buildUddTree;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::makeUddObject;
using pxu::testing::setUddDouble;
using pxu::testing::TestDataPropInfo;
using pxu::testing::uddExceptionMessage;
using pxu::testing::UddHandle;
using pxu::testing::UddLeakCheck;
using pxu::testing::uddTestClasses;
using pxu::testing::uddTreeValues;
using pxu::testing::withCxxFailures;

// The identities of object and everything below it.
std::set<UDObject*> identities(UDInterface* object) {
    // An explicit stack replaces recursion, because the tests also walk a chain 100000 levels deep
    // and a call per level could exhaust the call stack.
    std::set<UDObject*> result;
    std::vector<UDInterface*> stack{object};
    while (!stack.empty()) {
        UDInterface* o = stack.back();
        stack.pop_back();
        // The set holds the object rather than the handle: two different UDInterface pointers can
        // refer to one UDObject, as the by-reference vector copies below show.
        result.insert(o->getObject());
        for (UDInterface* c = o->getFirstDown(); c != nullptr; c = c->getRight()) {
            stack.push_back(c);
        }
    }
    return result;
}

// Deletes the entries of v and v.
void deleteVector(Vector* v) {
    // The null test belongs to the loop condition so that v may be null, which is what the
    // out-of-memory test passes. Null entries need no test, since deleting a null pointer does
    // nothing.
    for (int i = 0; v != nullptr && i < v->getSize(); ++i) {
        delete v->get(i);
    }
    delete v;
}

TEST(PxDataPropInfo, SettingsAnswerTheFunctionalChecksumQuestions) {
    struct Row {
        int setting;
        bool used;
        bool defaultRule;
    };
    // At most one answer is true for a setting: 0 leaves the decision to the default rule, 2 puts
    // the property into the checksum, and 1 does neither.
    Row const rows[] = {{0, false, true}, {1, false, false}, {2, true, false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.setting);
        TestDataPropInfo const info("p", DoubleDataType::getType(), false, row.setting);
        EXPECT_EQ(info.isUsedInFunctionalChecksum(), row.used);
        EXPECT_EQ(info.useDefaultRuleToAddToChecksum(), row.defaultRule);
        // The questions are repeated on a copy because the copy constructor has to carry over the
        // setting as well as the name and the data type.
        PxDataPropInfo const copy(info);
        EXPECT_EQ(copy.isUsedInFunctionalChecksum(), row.used);
        EXPECT_EQ(copy.useDefaultRuleToAddToChecksum(), row.defaultRule);
        EXPECT_STREQ(copy.getName(), "p");
        EXPECT_EQ(copy.getDataType(nullptr), DoubleDataType::getType());
        EXPECT_FALSE(copy.isSerializeAccess());
    }
    // A default-constructed object answers like setting 0. Its name is an empty string rather than
    // null, while its data type is null.
    PxDataPropInfo const fresh;
    EXPECT_TRUE(fresh.useDefaultRuleToAddToChecksum());
    EXPECT_STREQ(fresh.getName(), "");
    EXPECT_EQ(fresh.getDataType(nullptr), nullptr);
}

TEST(PxDataPropInfo, DeclaredPropertiesKeepTheirSettings) {
    auto const& functional = uddTestClasses().functional;
    struct Row {
        char const* name;
        bool saved;
        bool used;
        bool defaultRule;
    };
    // The digit in a name is the setting whose answers the test above lists, and a trailing n
    // marks a property that is not saved: f1n has setting 1 and saved false.
    Row const rows[] = {
        {"f0", true, false, true},    {"f0n", false, false, true}, {"f1", true, false, false},
        {"f1n", false, false, false}, {"f2", true, true, false},   {"f2n", false, true, false},
    };
    // The iterator and the table advance together, so the rows must stand in the order in which
    // the container yields the properties.
    UDBreadthOnlyIterator it(functional.getPropertyContainer(), false);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(it.hasMoreElements());
        auto* info = dynamic_cast<PxDataPropInfo*>(it.nextElement()->getObject());
        // The cast gives null if a declared property is of some other type. The assertion then
        // ends the test before info is dereferenced.
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->getName(), row.name);
        EXPECT_EQ(info->isSerializeAccess(), row.saved);
        EXPECT_EQ(info->isUsedInFunctionalChecksum(), row.used);
        EXPECT_EQ(info->useDefaultRuleToAddToChecksum(), row.defaultRule);
    }
    // The loop would not notice a property beyond the six rows, so the end of the iterator is
    // checked too.
    EXPECT_FALSE(it.hasMoreElements());
}

TEST(CopyUDI, CopiesEveryObjectBelowInOrder) {
    // The leak check is made before the inner block and asked after it, when the handles of the
    // block have gone out of scope and given up their objects.
    UddLeakCheck const leaks;
    {
        struct Row {
            std::size_t fanout;
            std::size_t depth;
        };
        // Depth counts the levels below the root: {0, 0} is a lone object, {2, 3} has 1 + 2 + 4 +
        // 8 = 15 objects, and {1, 100000} is a chain that a copy by plain recursion might not
        // survive.
        Row const rows[] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {1, 100000}};
        for (Row const& row : rows) {
            SCOPED_TRACE(std::to_string(row.fanout) + " x " + std::to_string(row.depth));
            UddHandle source = buildUddTree(row.fanout, row.depth);
            // The values are taken before the copy is made, so that the later comparison with the
            // source also shows that copying left it unchanged.
            std::vector<double> const values = uddTreeValues(source.get());
            UddHandle copy(CopyUDI(source.get()));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(uddTreeValues(copy.get()), values);
            EXPECT_EQ(uddTreeValues(source.get()), values);
            std::set<UDObject*> const a = identities(source.get());
            std::set<UDObject*> const b = identities(copy.get());
            // Equal sizes together with no common member mean that every object was duplicated and
            // none is shared with the source.
            EXPECT_EQ(b.size(), a.size());
            for (UDObject* o : b) {
                EXPECT_EQ(a.count(o), 0u);
            }
            // The root of the copy stands alone and is not attached to a parent.
            EXPECT_EQ(copy->getUp(), nullptr);
        }
        EXPECT_EQ(CopyUDI(nullptr), nullptr);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CopyUDI, CopiesWithTheExternalClient) {
    UddLeakCheck const leaks;
    {
        UddHandle source = makeUddObject(uddTestClasses().privateProperties);
        setUddDouble(source.get(), "open", 1.0);
        setUddDouble(source.get(), "secret", 2.0);
        UddHandle copy(CopyUDI(source.get()));
        // The check reads through the internal client, which has access to the private property.
        // The source holds 2.0 there, so 0.0 shows that the copy kept the initial value.
        UDDatabaseClient* client = UDDatabaseClient::getInternalClient();
        UDErrorStatus status;
        UDPropInfo* secret = copy->findProperty("secret");
        void* v = copy->getE(client, secret, &status);
        EXPECT_EQ(*static_cast<double*>(v), 0.0); // the external client could not read it
        // A value obtained with getE is handed back with the same client and property, and this
        // must happen while copy still exists.
        copy->release(client, secret, v);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CopyUDI, FailureHalfWayReleasesEverything) {
    UddLeakCheck const leaks;
    {
        UddHandle root = buildUddTree(2, 2);
        UddHandle bad = makeUddObject(uddTestClasses().throwing);
        // The tree has 1 + 2 + 4 = 7 objects, and the throwing one hangs below the second child of
        // the root. The failure therefore comes when nearly the whole copy exists and has to be
        // released.
        bad->addBelow(root->getFirstDown()->getRight()); // the last object to be copied
        // The exception raised while copying must reach the caller with its message intact.
        EXPECT_EQ(uddExceptionMessage([&] { CopyUDI(root.get()); }),
                  pxu::testing::kThrowingMessage);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CopyUDI, ExhaustedMemoryReleasesEverything) {
    UddHandle root = buildUddTree(2, 2);
    // The source tree is built beforehand, so the injected failures concern the copy and not the
    // construction of its input. A run passes either with a copy and no fired failure or with
    // std::bad_alloc and a fired one.
    std::size_t const failing = forEachAllocationFailure([&] {
        try {
            UddHandle copy(withCxxFailures([&] { return CopyUDI(root.get()); }));
            EXPECT_FALSE(ut::fault::fired());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    // Without a single failing run the test would pass without having exercised the error path.
    EXPECT_GT(failing, 0u);
}

TEST(CopyUDIVector, SharesOrCopiesEachEntry) {
    UddLeakCheck const leaks;
    {
        UddHandle tree = buildUddTree(2, 1);
        UddHandle single = makeUddObject(uddTestClasses().node);
        Vector source;
        // Entry 1 is left unset, and the copy has to keep this gap as a null entry at the same
        // index.
        source.setSize(3);
        source.set(0, tree.get());
        source.set(2, single.get());
        for (bool byReference : {true, false}) {
            SCOPED_TRACE(byReference ? "by reference" : "deep");
            // Counting starts after the source is complete, so the later difference comes from the
            // copy alone.
            std::size_t const objects = udd::liveObjectCount();
            Vector* copy = CopyUDIVector(&source, byReference);
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(copy->getSize(), 3);
            EXPECT_EQ(copy->get(1), nullptr);
            for (int i : {0, 2}) {
                SCOPED_TRACE(i);
                UDInterface* entry = copy->get(i);
                ASSERT_NE(entry, nullptr);
                EXPECT_NE(entry, source.get(i)); // a handle of its own either way
                // Comparing the two truth values covers both rounds: by reference the object must
                // be the same, in a deep copy it must be another one.
                EXPECT_EQ(entry->getObject() == source.get(i)->getObject(), byReference);
                EXPECT_EQ(uddTreeValues(entry), uddTreeValues(source.get(i)));
            }
            // A deep copy adds four objects, the root and two children of tree plus single.
            // Sharing adds none.
            EXPECT_EQ(udd::liveObjectCount(), objects + (byReference ? 0 : 4));
            // The copy is removed within the round, entries included, so the next round counts
            // from a state without it.
            deleteVector(copy);
        }
        EXPECT_EQ(CopyUDIVector(nullptr, true), nullptr);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CopyUDIVector, UddFailureGivesNullAndAWarning) {
    UddLeakCheck const leaks;
    pxu::testing::WarningCapture const warnings;
    {
        UddHandle good = makeUddObject(uddTestClasses().node);
        UddHandle bad = makeUddObject(uddTestClasses().throwing);
        Vector source;
        source.setSize(2);
        // The good entry comes first, so a finished copy of it may already exist when the second
        // entry throws. The leak check covers that copy.
        source.set(0, good.get());
        source.set(1, bad.get());
        // CopyUDI passes such an exception on to its caller. Here it ends inside the call and
        // shows up as a null result and one warning carrying the exception's message.
        EXPECT_EQ(CopyUDIVector(&source, false), nullptr);
    }
    ASSERT_EQ(warnings.warnings().size(), 1u);
    EXPECT_EQ(warnings.warnings()[0].first, "korva:udd:Failure");
    EXPECT_EQ(warnings.warnings()[0].second, pxu::testing::kThrowingMessage);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CopyUDIVector, ExhaustedMemoryGivesNullAndLeavesNothing) {
    UddHandle tree = buildUddTree(2, 1);
    Vector source;
    source.setSize(2);
    // Both entries point to the same tree, so the vector being copied contains a duplicate.
    source.set(0, tree.get());
    source.set(1, tree.get());
    for (bool byReference : {true, false}) {
        SCOPED_TRACE(byReference ? "by reference" : "deep");
        std::size_t const failing = forEachAllocationFailure([&] {
            Vector* copy = withCxxFailures([&] { return CopyUDIVector(&source, byReference); });
            // The result is null exactly when a failure fired. There is no try block because
            // exhausted memory is reported through the return value, and deleteVector accepts the
            // null.
            EXPECT_EQ(copy == nullptr, ut::fault::fired());
            deleteVector(copy);
        });
        EXPECT_GT(failing, 0u);
    }
}

TEST(GetUDIfromMatrix, FindsTheObjectAnOpaqueArrayHolds) {
    UddLeakCheck const leaks;
    {
        UddHandle object = makeUddObject(uddTestClasses().node);
        unique_vxarray_ptr held(uddtConvertToKorva(UDInterfaceType::getType(), object.get()));
        unique_vxarray_ptr empty(vxCreateDoubleMatrix(0, 0, vxReal));
        unique_vxarray_ptr number(vxCreateDoubleScalar(1));
        unique_vxarray_ptr text(vxCreateString("x"));
        unique_vxarray_ptr cell(vxCreateCellMatrix(1, 1));
        struct Row {
            char const* what;
            vxArray const* a;
            bool found;
        };
        Row const rows[] = {
            {"opaque array holding an object", held.get(), true},
            {"empty array", empty.get(), false},
            {"double scalar", number.get(), false},
            {"text", text.get(), false},
            {"cell", cell.get(), false},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.what);
            // The caller owns the returned handle, so it goes straight into a UddHandle.
            UddHandle found(getUDIfromMatrix(row.a));
            EXPECT_EQ(found != nullptr, row.found);
            if (found != nullptr) {
                EXPECT_EQ(found->getObject(), object->getObject());
                // The result is a new handle on the same object, so releasing it does not take
                // away the handle that object holds.
                EXPECT_NE(found.get(), object.get());
            }
        }
        // With the interface type unavailable, even the array that yielded its object above gives
        // null. The switch outlasts this test and must be turned on again; EXPECT_EQ, unlike
        // ASSERT_EQ, continues to that line after a mismatch.
        udd::setInterfaceTypeAvailable(false);
        EXPECT_EQ(getUDIfromMatrix(held.get()), nullptr);
        udd::setInterfaceTypeAvailable(true);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(GetUDIfromMatrix, FindsTheObjectAKcosObjectImports) {
    pxu::testing::KcosLeakCheck const kcosLeaks; // first: it makes the kcos classes
    UddLeakCheck const leaks;
    {
        auto const& kcosClasses = pxu::testing::kcosTestClasses();
        UddHandle object = makeUddObject(uddTestClasses().node);
        unique_vxarray_ptr held(uddtConvertToKorva(UDInterfaceType::getType(), object.get()));
        unique_vxarray_ptr number(vxCreateDoubleScalar(1));
        kcos::COSInterfacePtr importing = pxu::testing::makeKcosObject(kcosClasses.imported);
        pxu::testing::setKcosValue(importing.get(), "ImportedClassObject_",
                                   kcos::COSValue::ofArray(held.get()));
        // The member exists in this object's class but is given no value.
        kcos::COSInterfacePtr unset = pxu::testing::makeKcosObject(kcosClasses.imported);
        kcos::COSInterfacePtr notUdd = pxu::testing::makeKcosObject(kcosClasses.imported);
        pxu::testing::setKcosValue(notUdd.get(), "ImportedClassObject_",
                                   kcos::COSValue::ofArray(number.get()));
        kcos::COSInterfacePtr loose = pxu::testing::makeKcosObject(kcosClasses.loose);
        struct Row {
            char const* what;
            kcos::COSClass const& cls;
            std::vector<kcos::COSInterfacePtr> elements;
            bool found;
        };
        // The rows fix the order of decisions: element 0 alone counts, even when element 1 would
        // import an object, and an empty array, an empty slot, a missing member or a member with a
        // plain number gives null instead of an error.
        Row const rows[] = {
            {"element 0 imports an object", kcosClasses.imported, {importing, unset}, true},
            {"only element 0 is asked", kcosClasses.imported, {unset, importing}, false},
            {"no elements", kcosClasses.imported, {}, false},
            {"element 0 is an empty slot", kcosClasses.imported, {nullptr, importing}, false},
            {"no such member", kcosClasses.loose, {loose}, false},
            {"the member holds no UDD object", kcosClasses.imported, {notUdd}, false},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.what);
            unique_vxarray_ptr a(pxu::testing::makeKcosArray(row.cls, row.elements));
            UddHandle found(getUDIfromMatrix(a.get()));
            EXPECT_EQ(found != nullptr, row.found);
            if (found != nullptr) {
                EXPECT_EQ(found->getObject(), object->getObject());
            }
        }
    }
    EXPECT_TRUE(leaks.unchanged());
    EXPECT_TRUE(kcosLeaks.unchanged());
}

TEST(GetUDIfromMatrix, ExhaustedMemoryThrowsAndLeavesNothing) {
    auto const& kcosClasses = pxu::testing::kcosTestClasses();
    UddHandle object = makeUddObject(uddTestClasses().node);
    unique_vxarray_ptr held(uddtConvertToKorva(UDInterfaceType::getType(), object.get()));
    kcos::COSInterfacePtr importing = pxu::testing::makeKcosObject(kcosClasses.imported);
    pxu::testing::setKcosValue(importing.get(), "ImportedClassObject_",
                               kcos::COSValue::ofArray(held.get()));
    unique_vxarray_ptr imported(pxu::testing::makeKcosArray(kcosClasses.imported, {importing}));
    // The two arrays take different routes to the same object: held contains it directly, imported
    // reaches it through the member of element 0.
    for (vxArray const* a : {held.get(), imported.get()}) {
        SCOPED_TRACE(vxGetClassName(a));
        std::size_t const failing = forEachAllocationFailure([&] {
            // Exhausted memory leaves this function as std::bad_alloc, not as null, because null
            // already means that the array holds no UDD object. A run that returns must have found
            // the right object.
            try {
                UddHandle found(withCxxFailures([&] { return getUDIfromMatrix(a); }));
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->getObject(), object->getObject());
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
            }
        });
        EXPECT_GT(failing, 0u);
    }
}

} // namespace
