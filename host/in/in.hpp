// in: the interpreter's workspaces and call stack.
#pragma once

#include "in/in_stack.hpp"
#include "in/in_workspace.hpp"
