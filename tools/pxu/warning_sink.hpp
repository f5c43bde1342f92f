// Warning capture for commands that report the warnings an operation produced.
#pragma once

#include "pxsv/diagnostic.hpp"

#include <utility>

namespace pxu_tool {

// Makes sink the host's warning sink while it lives and puts the previous sink back when it
// ends (also when the scope is left by an exception). Not copyable: one install, one restore.
class ScopedWarningSink {
public:
    explicit ScopedWarningSink(pxsv::WarningSink sink)
        : previous_(pxsv::setWarningSink(std::move(sink))) {}
    ~ScopedWarningSink() { pxsv::setWarningSink(std::move(previous_)); }
    ScopedWarningSink(ScopedWarningSink const&) = delete;
    ScopedWarningSink& operator=(ScopedWarningSink const&) = delete;

private:
    pxsv::WarningSink previous_;
};

} // namespace pxu_tool
