// Reference model: a fresh host workspace for evaluating expression texts.
#include "px_utility/model/workspace.hpp"

#include "in/in_workspace.hpp"

namespace pxu_model {

Workspace::Workspace(std::string const& name) : ws(in::createWorkspace(name)) {}

Workspace::~Workspace() {
    in::destroyWorkspace(ws);
}

} // namespace pxu_model
