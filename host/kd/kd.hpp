/// kd: the function dispatcher and the host's built-in functions.
/// @file
#pragma once

#include "kd/kd_builtins.hpp"
#include "kd/kd_dispatcher.hpp"
