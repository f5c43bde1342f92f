/// kd dispatcher: the registry of Korva-callable functions and the calls that run them.
/// @file
#pragma once

#include "pxsv/diagnostic.hpp"
#include "vx/vx_array.hpp"
#include "vx/vx_object.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// How a function runs
// -------------------
// A function receives (nlhs, plhs, nrhs, prhs): the number of outputs asked for, the output
// places (at least one place, also when nlhs is 0: a value left in place 0 then is discarded),
// the inputs (not null, the caller's: read them, never change or destroy them). It makes each
// output a new array (create family or copies) that it puts in its place; it fails by throwing
// (pxsvThrowIExceptionFromDiagnostic, a host exception, std::bad_alloc or any other exception).
//
// The dispatcher runs every call inside its own vx::HostCallScope, so the function's local
// temporaries are reclaimed when it ends; outputs get scope 0 and are handed to the caller,
// who owns them. A function registered with a file is a Korva-level function: while it runs it
// has a frame on the Korva call stack (in_stack.hpp) and its own function workspace, current
// for the call (in_workspace.hpp). Calls nest up to kdMaxRecursionDepth.
//
// Any failure comes back as a diagnostic (never thrown): the function's own diagnostic (a
// thrown pxsv::DiagnosticException, copied), one made from another host exception, the
// out-of-memory diagnostic for std::bad_alloc (also when the dispatcher itself runs out of
// memory), "korva:kd:FunctionError" with what() for another standard exception and
// "korva:services:UnknownError" for anything else. After a failure the caller's output places
// 0..nlhs-1 are null and every output the function made is destroyed.

namespace kd {
class ScopedFunction;
}

/// Kinds of function, as kdDoesKorvaFcnOfTypeExist is asked about them.
enum kdFunctionType : int {
    kdAnyFunction = 0,       ///< a query for any kind
    kdBuiltinFunction = 1,   ///< registered without a file
    kdKorvaFileFunction = 2, ///< registered with a file: a Korva-level function
};

/// Call flags of kdDoKorvaFcnCall.
enum kdCallFlags : int {
    kdCallDefault = 0,
    /// Every requested output must be assigned; otherwise the call fails with
    /// "korva:kd:OutputNotAssigned" (without it an unassigned output stays null).
    kdCallCheckOutputs = 2,
};

/// Deepest nesting of calls; a call beyond it fails with "korva:kd:RecursionLimit".
inline constexpr int kdMaxRecursionDepth = 256;

/// A function's body as C++ code.
using kdFunction =
    std::function<void(int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[])>;

/// A function's implementation record. Virtual operations in declaration order: destructor,
/// call, functionType, hasFullPath (the fourth), fullPath.
class kdImplementation {
public:
    kdImplementation() = default;
    kdImplementation(kdImplementation const&) = delete;
    kdImplementation& operator=(kdImplementation const&) = delete;
    virtual ~kdImplementation();

    /// Runs the body with the rules above (the dispatcher has made the call scope).
    virtual void call(int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) const = 0;
    virtual kdFunctionType functionType() const noexcept = 0;
    /// Whether the function lives in a file whose full path fullPath() gives.
    virtual bool hasFullPath() const noexcept = 0;
    /// The file's full path (UTF-16), or the empty text; valid while the record lives.
    virtual wchar_t const* fullPath() const noexcept = 0;
};

/// The implementation of C++ functions: a kdFunction, with the file it stands for (UTF-16;
/// empty for a built-in function). Copying the body or the path may throw std::bad_alloc.
class kdNativeImplementation : public kdImplementation {
public:
    kdNativeImplementation(kdFunction body, std::wstring filePath);
    void call(int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) const override;
    kdFunctionType functionType() const noexcept override;
    bool hasFullPath() const noexcept override;
    wchar_t const* fullPath() const noexcept override;

private:
    kdFunction body_;
    std::wstring filePath_;
};

/// One registered function: its name and its implementation record. Owned by the dispatcher;
/// valid until the name is unregistered or registered again (a running call keeps it alive).
class kdKorvaFunction {
public:
    kdKorvaFunction(std::string name, std::unique_ptr<kdImplementation> implementation);
    std::string const& name() const noexcept { return name_; }
    /// The name's file as UTF-8 (empty for a built-in function), for stack frames.
    std::string const& fileUtf8() const noexcept { return fileUtf8_; }
    kdFunctionType type() const noexcept { return implementation_->functionType(); }
    kdImplementation const* getImplementation() const noexcept { return implementation_.get(); }

private:
    std::string name_;
    std::string fileUtf8_;
    std::unique_ptr<kdImplementation> implementation_;
};

/// The dispatcher: one per process, made on first use with the built-in functions "which",
/// "px" and "input" registered (kd_builtins.hpp). Korva's thread only.
class Kdispatcher {
public:
    static Kdispatcher& getDispatcher();

    /// Registers name (valid Korva names joined by '.', case-sensitive), replacing a function
    /// registered under it before. std::invalid_argument for a bad name or a null
    /// implementation; std::bad_alloc when memory is exhausted (nothing changed then).
    void registerFunction(std::string const& name, std::unique_ptr<kdImplementation> impl);
    /// A C++ body, built-in (empty filePath) or standing for the file filePath (UTF-16).
    void registerFunction(std::string const& name, kdFunction body, std::wstring filePath = {});
    /// Removes name; false when it was not registered. Never throws.
    bool unregisterFunction(std::string const& name) noexcept;

    /// The record registered under name, or null (see kdKorvaFunction for its lifetime).
    kdKorvaFunction const* find(char const* name) const noexcept;
    kdKorvaFunction const* find(std::string_view name) const noexcept;
    /// Whether some registered name starts with prefix (or is prefix). Costs the length of the
    /// registered names compared, not of prefix, so a caller growing a dotted name can stop.
    bool hasNameStartingWith(std::string_view prefix) const noexcept;
    /// Name lookups (find, hasNameStartingWith) since the process started, for tests.
    std::size_t lookupCount() const noexcept { return lookups_; }
    /// Runs the named function (see above; never throws). name null or not registered:
    /// "korva:kd:UndefinedFunction".
    pxsvDiagnosticImpl* call(int nlhs, vxArray** plhs, int nrhs, vxArray const* const* prhs,
                             char const* name, int flags) noexcept;

    /// Calls run since the process started (every call, also failed ones).
    std::size_t callCount() const noexcept { return calls_; }
    /// Calls running now.
    int depth() const noexcept { return depth_; }

    Kdispatcher(Kdispatcher const&) = delete;
    Kdispatcher& operator=(Kdispatcher const&) = delete;

private:
    friend class kd::ScopedFunction;
    Kdispatcher();
    ~Kdispatcher();
    static std::shared_ptr<kdKorvaFunction const>
    makeRecord(std::string const& name, std::unique_ptr<kdImplementation> impl);
    pxsvDiagnosticImpl* run(kdKorvaFunction const& record, int nlhs, vxArray** plhs, int nrhs,
                            vxArray const* const* prhs, int flags) noexcept;
    /// Puts record (may be null: removes) under name and returns what was there.
    std::shared_ptr<kdKorvaFunction const> exchange(std::string const& name,
                                                    std::shared_ptr<kdKorvaFunction const> record);
    std::map<std::string, std::shared_ptr<kdKorvaFunction const>, std::less<>> functions_;
    std::size_t calls_ = 0;
    mutable std::size_t lookups_ = 0;
    int depth_ = 0;
};

/// Calls the function a function handle names (vx_object.hpp); the flags are kdCallFlags (the
/// library passes kdCallCheckOutputs). A null handle: "korva:vx:InvalidArgument". Null on
/// success, else a diagnostic the caller owns. Never throws.
pxsvDiagnosticImpl* kdDoKorvaFcnCall(int nlhs, vxArray** plhs, int nrhs, vxArray const* const* prhs,
                                     Kfh_KORVA_fn const* handle, int flags);
/// The same by name.
pxsvDiagnosticImpl* kdDoKorvaFcnCall(int nlhs, vxArray** plhs, int nrhs, vxArray const* const* prhs,
                                     char const* name, int flags);
/// Whether a function of that kdFunctionType is registered under name (kdAnyFunction: of any
/// kind). A null name or an unknown type gives false. Never throws.
bool kdDoesKorvaFcnOfTypeExist(char const* name, int type) noexcept;
/// The function registered under name, or null (null name too). Stays the dispatcher's.
kdKorvaFunction const* qa_kdAcquireKorvaFunction_helper(Kdispatcher& dispatcher,
                                                        char const* name) noexcept;

namespace kd {

/// Registers a C++ function while it lives and then restores what was registered under the name
/// before (or removes the name). For tests. Throws as Kdispatcher::registerFunction.
class ScopedFunction {
public:
    ScopedFunction(std::string name, kdFunction body, std::wstring filePath = {});
    ~ScopedFunction();
    ScopedFunction(ScopedFunction const&) = delete;
    ScopedFunction& operator=(ScopedFunction const&) = delete;

private:
    std::string name_;
    std::shared_ptr<kdKorvaFunction const> previous_;
};

} // namespace kd
