/// vx: the host array API (arrays, scopes, names, objects, matrix helpers).
/// @file
#pragma once

#include "vx/vx_array.hpp"
#include "vx/vx_matrix.hpp"
#include "vx/vx_names.hpp"
#include "vx/vx_object.hpp"
#include "vx/vx_scope.hpp"
