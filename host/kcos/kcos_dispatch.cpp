// kcos dispatcher functions: a named class's constructor and each method name as host
// functions that take and give kcos arrays.
#include "kcos/kcos_array.hpp"
#include "kcos/kcos_internal.hpp"
#include "pxsv/message_id.hpp"

#include <string>

namespace kcos::detail {

// Puts constructors and methods of kcos classes into the process dispatcher as callable host
// functions. A constructor call picks an enumeration member or builds an object and sets its
// properties from name-value pairs, then returns it in a 1-by-1 kcos array. A method call takes
// the class of its first argument and forwards all arguments to the method found there. Bad calls
// end in throwError.
void registerConstructor(COSClass const& cls) {
    COSClass const* c = &cls;
    Kdispatcher::getDispatcher().registerFunction(
        cls.getName().str(), [c](int, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
            COSInterfacePtr object;
            if (c->isEnumeration()) {
                if (nrhs > 1) {
                    throwError(korva::kcos::BadConstructorArguments(c->getName().str()));
                }
                // Without an argument k stays 0 and picks the first member. With one, k stops at
                // the matching name, or at memberCount() when none matches.
                std::size_t k = 0;
                if (nrhs == 1) {
                    std::string const member = vxArrayToStdString(prhs[0]);
                    while (k < c->memberCount() && member != c->memberNameAt(k)) {
                        ++k;
                    }
                    if (k == c->memberCount()) {
                        throwError(korva::kcos::NoSuchMember(member, c->getName().str()));
                    }
                }
                object = c->member(k);
            } else {
                // An even count lets the loop read prhs[i + 1] without a check: with nrhs 4 it
                // visits i = 0 and 2.
                if (nrhs % 2 != 0) {
                    throwError(korva::kcos::BadConstructorArguments(c->getName().str()));
                }
                object = COSObject::create(*c);
                for (int i = 0; i < nrhs; i += 2) {
                    if (vxGetClassID(prhs[i]) != vxCharClass) {
                        throwError(korva::kcos::BadConstructorArguments(c->getName().str()));
                    }
                    std::string const name = vxArrayToStdString(prhs[i]);
                    // The temporary reference from findMember ends with this statement; prop stays
                    // usable because the object or its class still holds the property.
                    COSPropInfo const* prop = cosiToProp(object->findMember(COSNameID(name)).get());
                    if (prop == nullptr) {
                        throwError(korva::kcos::NoSuchProperty(name, c->getName().str()));
                    }
                    COSConversion const& conversion = detail::conversionFromAny(*prop);
                    prop->setValue(object.get(), conversion.toValue(prhs[i + 1]));
                }
            }
            vxArray* a = omCreateKCOSMatrix(1, 1, c->getName());
            plhs[0] = a; // the dispatcher destroys it if the next step throws
            omSetArrayElement(a, 0, object);
        });
}

void registerMethod(COSNameID name) {
    Kdispatcher::getDispatcher().registerFunction(
        name.str(), [name](int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
            // A call without arguments and a first argument without a kcos class both leave method
            // null, so they share the NoSuchMethod error below.
            COSClass const* cls = nrhs > 0 ? omGetKCOSClass(prhs[0]) : nullptr;
            kdFunction const* method = cls == nullptr ? nullptr : cls->findMethod(name);
            if (method == nullptr) {
                throwError(korva::kcos::NoSuchMethod(name.str(), nrhs > 0 ? vxGetClassName(prhs[0])
                                                                          : "(none)"));
            }
            (*method)(nlhs, plhs, nrhs, prhs);
        });
}

} // namespace kcos::detail
