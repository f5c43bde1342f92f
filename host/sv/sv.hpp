/// sv: the services library (installation root, file names and output, input requests).
/// @file
#pragma once

#include "sv/install_root.hpp"
#include "sv/io.hpp"
#include "sv/prompt.hpp"
