/// Hash key callbacks for the host utility library's hash tables (text and pointer keys).
/// @file
#pragma once

#include "px_utility/pxu_export.h"

// Every callback receives the table's context (ignored) and then the address of the slot that
// holds the key; the key is the pointer stored in that slot. None allocates or fails.

/// Hash of the key as narrow text: ut_hash_string(0, key). A null key is passed on as null.
PXU_EXPORT unsigned int pxHashStrKeyFcn(void* context, void const** slot);
/// Case-insensitive hash of the key as narrow text: ut_hash_stringi(0, key).
PXU_EXPORT unsigned int pxHashStrCIKeyFcn(void* context, void const** slot);
/// Hash of the key pointer itself: ut_hash_pointer(0, key).
PXU_EXPORT unsigned int px_hash_key(void* context, void const** slot);

/// Byte-wise comparison of the two keys as narrow texts, bytes as unsigned values; exactly -1, 0
/// or 1. A null key counts as the empty text.
PXU_EXPORT int pxHashStrKeyCmpFcn(void* context, void const** slotA, void const** slotB);
/// Case-insensitive comparison of the two keys as narrow texts (tolower of each byte, unsigned);
/// returns the difference of the first differing pair unchanged. A null key counts as empty.
PXU_EXPORT int pxHashStrCIKeyCmpFcn(void* context, void const** slotA, void const** slotB);
/// Order of the two key pointers by address: -1, 0 (same pointer only) or 1.
PXU_EXPORT int px_compare_keys(void* context, void const** slotA, void const** slotB);
