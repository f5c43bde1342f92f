// Test support for host arrays: leak snapshots, host error capture and a recording opaque object.
#pragma once

#include "pxsv/diagnostic_exception.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace pxu::testing {

// Takes over an array the caller owns (no added reference): destroyed with the pointer.
inline vx::ArrayPtr own(vxArray* a) {
    return vx::ArrayPtr(a, false);
}

// Live host arrays, data blocks and host allocations at construction; unchanged() compares.
struct ArrayLeakCheck {
    std::size_t arrays = vx::liveArrayCount();
    std::size_t blocks = vx::liveDataBlockCount();
    std::size_t allocations = ut::fault::liveAllocations();

    bool unchanged() const {
        return arrays == vx::liveArrayCount() && blocks == vx::liveDataBlockCount() &&
               allocations == ut::fault::liveAllocations();
    }
};

// The identifier of the host error op throws, or "" when it throws none.
template <class Op> std::string hostErrorId(Op&& op) {
    try {
        std::forward<Op>(op)();
    } catch (pxsv::DiagnosticException const& e) {
        return e.GetID();
    }
    return std::string();
}

// An opaque object with named properties per element, holding shared-data copies of what is
// set; counts its live instances.
class RecordingObject : public vx::OpaqueObject {
public:
    static inline int live = 0;
    RecordingObject() { ++live; }
    ~RecordingObject() override {
        for (auto& entry : props_) {
            vxDestroyArray(entry.second);
        }
        --live;
    }
    char const* className() const noexcept override { return "test.Recording"; }
    vxArray* getProperty(std::size_t index, char const* name) const override {
        auto it = props_.find({index, name});
        return it == props_.end() ? nullptr : vxCreateSharedDataCopy(it->second);
    }
    bool setProperty(std::size_t index, char const* name, vxArray const* value) override {
        if (std::string(name) == "Missing") {
            return false;
        }
        vxArray* copy = vxCreateSharedCopyNotOnArrayList(value);
        auto [it, added] = props_.emplace(std::make_pair(index, std::string(name)), copy);
        if (!added) {
            vxDestroyArray(it->second);
            it->second = copy;
        }
        return true;
    }

private:
    std::map<std::pair<std::size_t, std::string>, vxArray*> props_;
};

} // namespace pxu::testing
