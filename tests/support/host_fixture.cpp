// Test support: the host warm-up environment.
#include "host_fixture.hpp"

#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"

namespace pxu::testing {

void HostWarmUp::SetUp() {
    (void)inGetBaseWorkspace();
    (void)inGetGlobalWorkspace();
    (void)Kdispatcher::getDispatcher();
}

} // namespace pxu::testing
