/// gui: the GUI library pieces (colours, string lists, graphics objects).
/// @file
#pragma once

#include "gui/gui_color.hpp"
#include "gui/gui_object.hpp"
#include "gui/gui_strings.hpp"
