// Expression parser bridge internals: the shared instance and its record, for tests.
#pragma once

#include "px_utility/pxu_export.h"

#include "kps/kps_instance.hpp"

namespace pxu::detail {

// The open instance, or null while none is open. Never opens one.
PXU_EXPORT hParser* exprParserHandle() noexcept;
// The record the instance was opened with (rewritten before each opening; all zero before the
// first). Stays in place for the life of the library, as the host keeps its address.
PXU_EXPORT ParserInfo const& exprParserInfo() noexcept;

} // namespace pxu::detail
