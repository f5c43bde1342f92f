/// pxsv: the host services (diagnostics, message identifiers, interned text, conversions).
/// @file
#pragma once

#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/message_text.hpp"
#include "pxsv/udd_services.hpp"
#include "pxsv/ustring.hpp"
#include "pxsv/wide_text.hpp"
