/// Reuse blockers: the reasons that keep a subsystem's generated code from being shared.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "pxsv/ustring.hpp"

/// A feature of a subsystem that forbids or questions sharing its generated code. Values 0 to
/// 30 are known; any other value is accepted everywhere with level 3.
enum pxReuseBlockerType : int {
    PX_RB_MARKED_FUNCTION = 0,
    PX_RB_HAS_PARALLEL_FOR_EACH_SS = 1,
    PX_RB_HAS_WIDE_FCN_CALL = 2,
    PX_RB_FORCED_NON_INLINE = 3,
    PX_RB_CALLER_GROUND_BLOCK = 4,
    PX_RB_HAS_UNSUPP_SFCN = 5,
    PX_RB_MAKES_WIDE_FCN_CALL = 6,
    PX_RB_QUORIL_NON_CONFORMANT = 7,
    PX_RB_CALLER_NON_INLINE_SFCN = 8,
    PX_RB_STATE_PORT_CROSS_BOUNDARY = 9,
    PX_RB_ACCEL_CALL_IN_ENGINE = 10,
    PX_RB_DATA_STORE_READ_OR_WRITE = 11,
    PX_RB_DEBUG_DISABLE_REUSE = 12,
    PX_RB_COLLAPSED_SUB_EXPR = 13,
    PX_RB_PARAM_NOT_POOLED = 14,
    PX_RB_UNNAMED_15 = 15,
    PX_RB_UNNAMED_16 = 16,
    PX_RB_UNNAMED_17 = 17,
    PX_RB_NON_ADDRESSABLE_CANONICAL_OUTPUT = 18,
    PX_RB_NON_ADDRESSABLE_CANONICAL_INPUT = 19,
    PX_RB_NON_ADDRESSABLE_CANONICAL_PARAMETER = 20,
    PX_RB_UNNAMED_21 = 21,
    PX_RB_CONTAINS_TO_FILE_BLOCK = 22,
    PX_RB_CONTAINS_FROM_FILE_BLOCK = 23,
    PX_RB_CPPE_MODEL_BLOCK_FORCE_AUTO_SUBSYS = 24,
    PX_RB_REUSE_BLOCKER_PLEXA_FUNCTION = 25,
    PX_RB_REUSE_BLOCKER_PLEXA_FUNCTION_CALLER = 26,
    PX_RB_FCN_CALL_SUBSYSTEM_HAS_MASK_PRM = 27,
    PX_RB_REUSABLE_CSC = 28,
    PX_RB_NON_REUSABLE_SUBSYS_TO_ROOT_OUTPORT_CONNECTION = 29,
    PX_RB_CONTAINS_STATE_RW_BLOCK = 30,
};

/// How severe a blocker is. Levels 0 and 1 make the checksum unique; level 2 is recorded and
/// folded only; level 3 (types outside 0..30) behaves as level 2.
enum pxReuseBlockerLevel : int {
    PX_RB_LEVEL_0 = 0,
    PX_RB_LEVEL_1 = 1,
    PX_RB_LEVEL_2 = 2,
    PX_RB_LEVEL_3 = 3,
};

/// The type's level; 3 for any value outside 0..30. Never fails.
PXU_EXPORT pxReuseBlockerLevel pxGetReuseBlockerLevel(pxReuseBlockerType type);

/// The catalogue text of the type's "px_utility:reuseblocker" message (text is the argument of
/// types 13 and 14 and unused otherwise); the empty text for types 15, 16, 17, 21 and any value
/// outside 0..30. Throws std::bad_alloc when memory is exhausted.
PXU_EXPORT pxsvString pxGetReuseBlockerReason(pxReuseBlockerType type, pxsvString const& text);

/// The message key of the type ("MarkedFunction", ...), or null for a type without a message.
PXU_EXPORT char const* pxGetReuseBlockerKey(pxReuseBlockerType type);
