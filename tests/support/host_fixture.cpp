// Test support: the host warm-up environment and test workspaces.
#include "host_fixture.hpp"

#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"

namespace pxu::testing {

void HostWarmUp::SetUp() {
    (void)inGetBaseWorkspace();
    (void)inGetGlobalWorkspace();
    (void)Kdispatcher::getDispatcher();
}

TempWorkspace::TempWorkspace(char const* name) : ws(in::createWorkspace(name)) {}

TempWorkspace::~TempWorkspace() {
    in::destroyWorkspace(ws);
}

} // namespace pxu::testing
