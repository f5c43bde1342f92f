/// kcos: the host's class system (names, objects, classes, types, kcos arrays).
/// @file
#pragma once

#include "kcos/kcos_array.hpp"
#include "kcos/kcos_class.hpp"
#include "kcos/kcos_name.hpp"
#include "kcos/kcos_object.hpp"
#include "kcos/kcos_types.hpp"
#include "kcos/kcos_value.hpp"
