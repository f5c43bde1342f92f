// pxu evaluation: expression text evaluated in a fresh workspace (pxu eval, pxu checksum).
#pragma once

#include "px_utility/model/workspace.hpp"

#include <string>
#include <vector>

struct inWorkSpace_tag;
struct vxArray_tag;

namespace pxu_tool {

// The fresh workspace of one run (pxu_model's Workspace), destroyed with it.
struct Workspace : pxu_model::Workspace {
    Workspace() : pxu_model::Workspace("pxu eval") {}
};

// The results of one evaluation, destroyed with it: `asked` outputs, at least one place.
struct Results {
    explicit Results(int n);
    ~Results();
    Results(Results const&) = delete;
    Results& operator=(Results const&) = delete;

    int const asked;
    std::vector<vxArray_tag*> arrays;
};

// Evaluates text in ws through the library's host evaluation (the wide form when wide), asking
// for out.asked outputs; a failure throws Failure with the diagnostic's text.
void evaluate(std::string const& text, inWorkSpace_tag* ws, Results& out, bool wide = false);

} // namespace pxu_tool
