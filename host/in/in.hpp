/// in: the interpreter's workspaces, call stack and expression evaluation.
/// @file
#pragma once

#include "in/in_eval.hpp"
#include "in/in_stack.hpp"
#include "in/in_workspace.hpp"
