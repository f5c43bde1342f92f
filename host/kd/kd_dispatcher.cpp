// kd dispatcher: function records by name, and calls run in their own host call scope.
#include "kd/kd_dispatcher.hpp"

#include "in/in_stack.hpp"
#include "in/in_workspace.hpp"
#include "kd/kd_builtins.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/host_error_internal.hpp"
#include "ut/ut_alloc.hpp"
#include "vx/vx_names.hpp"
#include "vx/vx_scope.hpp"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// Valid Korva names joined by single dots ("px", "pkg.fn").
bool isFunctionName(std::string const& name) {
    std::size_t start = 0;
    while (true) {
        std::size_t const dot = name.find('.', start);
        std::string const part =
            name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!vxIsValidKvName(part.c_str())) {
            return false;
        }
        if (dot == std::string::npos) {
            return true;
        }
        start = dot + 1;
    }
}

void clearOutputs(int nlhs, vxArray** plhs) noexcept {
    if (plhs != nullptr) {
        for (int i = 0; i < nlhs; ++i) {
            plhs[i] = nullptr;
        }
    }
}

// Destroys an output the function made: out of its local scope first, then released.
void destroyOutput(vxArray*& out) noexcept {
    if (out != nullptr) {
        vxSetArrayScope(out, vxScopeKept);
        vxDestroyArray(out);
        out = nullptr;
    }
}

// The function workspace of a Korva-level call, destroyed when the call ends.
struct FunctionWorkspace {
    explicit FunctionWorkspace(std::string const& name) : ws(in::createWorkspace(name)) {}
    ~FunctionWorkspace() {
        try {
            in::destroyWorkspace(ws);
        } catch (std::logic_error const&) {
            // Still current: only a guard that outlived the call could cause this.
        }
    }
    FunctionWorkspace(FunctionWorkspace const&) = delete;
    FunctionWorkspace& operator=(FunctionWorkspace const&) = delete;
    inWorkSpace_tag* ws;
};

struct DepthGuard {
    explicit DepthGuard(int& d) noexcept : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(DepthGuard const&) = delete;
    DepthGuard& operator=(DepthGuard const&) = delete;
    int& depth;
};

// Runs the function and checks what it left in the output places (inside the call scope).
void runFunction(kdKorvaFunction const& f, int nlhs, vxArray** outs, int nrhs,
                 vxArray const* const* prhs, int flags) {
    kdImplementation const& impl = *f.getImplementation();
    if (impl.functionType() == kdKorvaFileFunction) {
        FunctionWorkspace workspace(f.name());
        in::CurrentWorkspace current(workspace.ws);
        in::StackFrame frame(f.fileUtf8(), f.name(), 0);
        impl.call(nlhs, outs, nrhs, prhs);
    } else {
        impl.call(nlhs, outs, nrhs, prhs);
    }
    int const places = nlhs > 0 ? nlhs : 1;
    for (int i = 0; i < places; ++i) {
        vxArray*& out = outs[i];
        if (out == nullptr) {
            continue;
        }
        // An output must be a new array of its own: one that is an input or an earlier output
        // (handed back without a reference of its own) becomes a shared-data copy.
        bool aliased = false;
        for (int j = 0; j < nrhs && !aliased; ++j) {
            aliased = prhs[j] == out;
        }
        for (int j = 0; j < i && !aliased; ++j) {
            aliased = outs[j] == out;
        }
        if (aliased) {
            out = vxCreateSharedCopyNotOnArrayList(out);
            if (out == nullptr) {
                throw std::bad_alloc();
            }
        }
        vxSetArrayScope(out, vxScopeKept);
    }
    if ((flags & kdCallCheckOutputs) != 0) {
        for (int i = 0; i < nlhs; ++i) {
            if (outs[i] == nullptr) {
                pxsv::detail::throwHostError(korva::kd::OutputNotAssigned(i + 1, f.name()));
            }
        }
    }
}

} // namespace

kdImplementation::~kdImplementation() = default;

kdNativeImplementation::kdNativeImplementation(kdFunction body, std::wstring filePath)
    : body_(std::move(body)), filePath_(std::move(filePath)) {
    if (!body_) {
        throw std::invalid_argument("a function needs a body");
    }
}

void kdNativeImplementation::call(int nlhs, vxArray* plhs[], int nrhs,
                                  vxArray const* const prhs[]) const {
    body_(nlhs, plhs, nrhs, prhs);
}

kdFunctionType kdNativeImplementation::functionType() const noexcept {
    return filePath_.empty() ? kdBuiltinFunction : kdKorvaFileFunction;
}

bool kdNativeImplementation::hasFullPath() const noexcept {
    return !filePath_.empty();
}

wchar_t const* kdNativeImplementation::fullPath() const noexcept {
    return filePath_.c_str();
}

kdKorvaFunction::kdKorvaFunction(std::string name, std::unique_ptr<kdImplementation> impl)
    : name_(std::move(name)), implementation_(std::move(impl)) {
    if (!implementation_) {
        throw std::invalid_argument("a function needs an implementation");
    }
    if (implementation_->hasFullPath()) {
        fileUtf8_ = ConvertUStringToStdString(implementation_->fullPath(), true);
    }
}

Kdispatcher::Kdispatcher() = default;
Kdispatcher::~Kdispatcher() = default;

Kdispatcher& Kdispatcher::getDispatcher() {
    // Made once and kept to the end of the process: functions registered by other libraries'
    // load-time code may be called while those libraries unload.
    static Kdispatcher* const instance = [] {
        auto* d = new Kdispatcher;
        try {
            kd::registerBuiltins(*d);
        } catch (...) {
            delete d;
            throw;
        }
        return d;
    }();
    return *instance;
}

std::shared_ptr<kdKorvaFunction const>
Kdispatcher::exchange(std::string const& name, std::shared_ptr<kdKorvaFunction const> record) {
    auto it = functions_.find(name);
    std::shared_ptr<kdKorvaFunction const> old;
    if (it != functions_.end()) {
        old = std::move(it->second);
        if (record) {
            it->second = std::move(record);
        } else {
            functions_.erase(it);
        }
    } else if (record) {
        functions_.emplace(name, std::move(record));
    }
    return old;
}

std::shared_ptr<kdKorvaFunction const>
Kdispatcher::makeRecord(std::string const& name, std::unique_ptr<kdImplementation> impl) {
    if (!isFunctionName(name)) {
        throw std::invalid_argument("\"" + name + "\" is not a valid function name");
    }
    return std::make_shared<kdKorvaFunction const>(name, std::move(impl));
}

void Kdispatcher::registerFunction(std::string const& name,
                                   std::unique_ptr<kdImplementation> impl) {
    (void)exchange(name, makeRecord(name, std::move(impl)));
}

void Kdispatcher::registerFunction(std::string const& name, kdFunction body,
                                   std::wstring filePath) {
    registerFunction(
        name, std::make_unique<kdNativeImplementation>(std::move(body), std::move(filePath)));
}

bool Kdispatcher::unregisterFunction(std::string const& name) noexcept {
    auto it = functions_.find(name);
    if (it == functions_.end()) {
        return false;
    }
    functions_.erase(it);
    return true;
}

kdKorvaFunction const* Kdispatcher::find(char const* name) const noexcept {
    if (name == nullptr) {
        return nullptr;
    }
    return find(std::string_view(name));
}

kdKorvaFunction const* Kdispatcher::find(std::string_view name) const noexcept {
    ++lookups_;
    auto it = functions_.find(name);
    return it != functions_.end() ? it->second.get() : nullptr;
}

bool Kdispatcher::hasNameStartingWith(std::string_view prefix) const noexcept {
    ++lookups_;
    auto const it = functions_.lower_bound(prefix);
    return it != functions_.end() && std::string_view(it->first).substr(0, prefix.size()) == prefix;
}

pxsvDiagnosticImpl* Kdispatcher::call(int nlhs, vxArray** plhs, int nrhs,
                                      vxArray const* const* prhs, char const* name,
                                      int flags) noexcept {
    ++calls_;
    clearOutputs(nlhs, plhs);
    try {
        if (nlhs < 0 || nrhs < 0 || (nlhs > 0 && plhs == nullptr) ||
            (nrhs > 0 && prhs == nullptr)) {
            return pxsv::detail::diagnosticOf(
                korva::vx::InvalidArgument("kdDoKorvaFcnCall", "the argument lists do not match"));
        }
        for (int i = 0; i < nrhs; ++i) {
            if (prhs[i] == nullptr) {
                return pxsv::detail::diagnosticOf(
                    korva::vx::InvalidArgument("kdDoKorvaFcnCall", "an input is null"));
            }
        }
        std::shared_ptr<kdKorvaFunction const> record;
        if (name != nullptr) {
            auto it = functions_.find(std::string_view(name));
            if (it != functions_.end()) {
                record = it->second; // keeps the record alive if the call replaces it
            }
        }
        if (!record) {
            return pxsv::detail::diagnosticOf(
                korva::kd::UndefinedFunction(name != nullptr ? name : ""));
        }
        if (depth_ >= kdMaxRecursionDepth) {
            return pxsv::detail::diagnosticOf(korva::kd::RecursionLimit(kdMaxRecursionDepth));
        }
        return run(*record, nlhs, plhs, nrhs, prhs, flags);
    } catch (...) {
        // Only making a message's arguments can throw here (memory exhausted).
        return pxsv::detail::diagnosticOfCaught("kdDoKorvaFcnCall");
    }
}

pxsvDiagnosticImpl* Kdispatcher::run(kdKorvaFunction const& record, int nlhs, vxArray** plhs,
                                     int nrhs, vxArray const* const* prhs, int flags) noexcept {
    std::size_t const places = nlhs > 0 ? static_cast<std::size_t>(nlhs) : 1;
    auto** outs = static_cast<vxArray**>(utCalloc(places, sizeof(vxArray*)));
    if (outs == nullptr) {
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    pxsvDiagnosticImpl* d = nullptr;
    {
        DepthGuard nesting(depth_);
        vx::HostCallScope scope;
        try {
            runFunction(record, nlhs, outs, nrhs, prhs, flags);
        } catch (...) {
            d = pxsv::detail::diagnosticOfCaught(record.name().c_str());
        }
        if (d != nullptr) {
            for (std::size_t i = 0; i < places; ++i) {
                destroyOutput(outs[i]);
            }
        } else if (nlhs == 0) {
            destroyOutput(outs[0]); // "ans" of a call that asked for no output
        }
    } // the call's local temporaries are reclaimed here
    if (d == nullptr) {
        for (int i = 0; i < nlhs; ++i) {
            plhs[i] = outs[i];
        }
    }
    utFree(outs);
    return d;
}

pxsvDiagnosticImpl* kdDoKorvaFcnCall(int nlhs, vxArray** plhs, int nrhs, vxArray const* const* prhs,
                                     char const* name, int flags) {
    Kdispatcher* dispatcher = nullptr;
    try {
        dispatcher = &Kdispatcher::getDispatcher();
    } catch (...) {
        clearOutputs(nlhs, plhs); // the dispatcher could not be made (memory exhausted)
        return pxsv::detail::diagnosticOfCaught("kdDoKorvaFcnCall");
    }
    return dispatcher->call(nlhs, plhs, nrhs, prhs, name, flags);
}

pxsvDiagnosticImpl* kdDoKorvaFcnCall(int nlhs, vxArray** plhs, int nrhs, vxArray const* const* prhs,
                                     Kfh_KORVA_fn const* handle, int flags) {
    if (handle == nullptr) {
        clearOutputs(nlhs, plhs);
        return pxsv::detail::diagnosticOf(
            korva::vx::InvalidArgument("kdDoKorvaFcnCall", "the function handle is null"));
    }
    std::string name;
    try {
        name = vxFunctionHandleName(handle);
    } catch (...) {
        clearOutputs(nlhs, plhs);
        return pxsv::detail::diagnosticOfCaught("kdDoKorvaFcnCall");
    }
    return kdDoKorvaFcnCall(nlhs, plhs, nrhs, prhs, name.c_str(), flags);
}

bool kdDoesKorvaFcnOfTypeExist(char const* name, int type) noexcept {
    if (name == nullptr || type < kdAnyFunction || type > kdKorvaFileFunction) {
        return false;
    }
    kdKorvaFunction const* f = nullptr;
    try {
        f = Kdispatcher::getDispatcher().find(name);
    } catch (...) {
        return false; // no dispatcher could be made: nothing is registered
    }
    return f != nullptr && (type == kdAnyFunction || f->type() == type);
}

kdKorvaFunction const* qa_kdAcquireKorvaFunction_helper(Kdispatcher& dispatcher,
                                                        char const* name) noexcept {
    return dispatcher.find(name);
}

namespace kd {

ScopedFunction::ScopedFunction(std::string name, kdFunction body, std::wstring filePath)
    : name_(std::move(name)) {
    Kdispatcher& d = Kdispatcher::getDispatcher();
    previous_ = d.exchange(
        name_, Kdispatcher::makeRecord(name_, std::make_unique<kdNativeImplementation>(
                                                  std::move(body), std::move(filePath))));
}

ScopedFunction::~ScopedFunction() {
    try {
        (void)Kdispatcher::getDispatcher().exchange(name_, std::move(previous_));
    } catch (...) {
        // Only re-adding a name that was unregistered meanwhile can fail; it stays away.
    }
}

} // namespace kd
