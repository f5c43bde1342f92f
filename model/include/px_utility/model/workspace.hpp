/// Reference model: a fresh host workspace for evaluating expression texts.
/// @file
#pragma once

#include <string>

struct inWorkSpace_tag;

namespace pxu_model {

/// A new empty workspace named name (for reports only), destroyed with this object. Memory
/// exhausted: the constructor throws fl::except::bad_alloc. Not copyable: one owner, one destroy.
struct Workspace {
    explicit Workspace(std::string const& name);
    ~Workspace();
    Workspace(Workspace const&) = delete;
    Workspace& operator=(Workspace const&) = delete;

    inWorkSpace_tag* const ws;
};

} // namespace pxu_model
