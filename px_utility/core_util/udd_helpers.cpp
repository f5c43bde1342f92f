// UDD helpers: tree and vector copies, and the UDD object of a host value.
#include "px_utility/core_util/udd_helpers.hpp"

#include "kcos/kcos_array.hpp"
#include "kcos/kcos_name.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/udd_services.hpp"
#include "udd/udd_convert.hpp"
#include "udd/udd_exception.hpp"
#include "udd/udd_object.hpp"
#include "udd/udd_types.hpp"
#include "udd/udd_vector.hpp"
#include "vx/vx_matrix.hpp"
#include "vx/vx_object.hpp"

#include <memory>
#include <vector>

namespace {

using Handle = std::unique_ptr<UDInterface>;

// One object being copied: its source, its copy (not yet below the parent's copy) and the
// next source child to copy.
struct CopyFrame {
    UDInterface* source;
    Handle copy;
    UDInterface* nextChild;
};

} // namespace

UDInterface* CopyUDI(UDInterface* src) {
    if (src == nullptr) {
        return nullptr;
    }
    UDDatabaseClient* client = UDDatabaseClient::getExternalClient();
    // The recursive copy (copy an object, copy each child, put the child's copy below the
    // object's copy, release the local handle) run on an explicit stack: a child's copy goes
    // below its parent's copy once its own subtree is complete, while the parent's copy is not
    // yet below anything, so each attachment is cheap. On a failure the frames' handles are
    // released: each holds a copy and everything already below it.
    std::vector<CopyFrame> stack;
    stack.push_back({src, Handle(src->copy(client)), src->getFirstDown()});
    while (true) {
        CopyFrame& top = stack.back();
        if (UDInterface* child = top.nextChild) {
            top.nextChild = child->getRight();
            Handle copy(child->copy(client));
            stack.push_back({child, std::move(copy), child->getFirstDown()});
            continue;
        }
        if (stack.size() == 1) {
            return top.copy.release();
        }
        Handle done = std::move(top.copy);
        stack.pop_back();
        done->addBelow(stack.back().copy.get());
    }
}

Vector* CopyUDIVector(Vector* src, bool byReference) {
    if (src == nullptr) {
        return nullptr;
    }
    Vector* copy = nullptr;
    try {
        copy = new Vector;
        int const n = src->getSize();
        copy->setSize(n);
        for (int i = 0; i < n; ++i) {
            UDInterface* element = src->get(i);
            if (element != nullptr) {
                copy->set(i, byReference ? element->getReference() : CopyUDI(element));
            }
        }
        return copy;
    } catch (Exception* e) {
        UDInterfaceVectorType::getType()->freeValue(copy);
        pxsvReportAsWarning(pxsvCreateDiagnosticFromUDDException(e));
        delete e;
    } catch (...) {
        UDInterfaceVectorType::getType()->freeValue(copy);
    }
    return nullptr;
}

UDInterface* getUDIfromMatrix(vxArray const* a) {
    UDInterfaceType* type = UDInterfaceType::getType();
    if (type == nullptr) {
        return nullptr;
    }
    try {
        if (omIsKCOS(a)) {
            // A kcos object that wraps a UDD object keeps it in a member of this name.
            static char const* const kImported = "ImportedClassObject_";
            if (vxIsEmpty(a)) {
                return nullptr;
            }
            kcos::COSInterfacePtr const element = omGetArrayElement(a, 0);
            if (element == nullptr || element->findMember(kcos::COSNameID(kImported)) == nullptr) {
                return nullptr;
            }
            matrix::unique_vxarray_ptr const property(vxGetPropertyShared(a, 0, kImported));
            if (property == nullptr) {
                return nullptr;
            }
            return static_cast<UDInterface*>(uddtConvertFromKorva(type, property.get()));
        }
        return static_cast<UDInterface*>(uddtConvertFromKorva(type, a));
    } catch (Exception* e) {
        delete e;
        return nullptr;
    }
}
