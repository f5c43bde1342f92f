/// UDD helpers: copies of UDD object trees and vectors, and the UDD object a host value holds.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "vx/vx_array.hpp"

class UDInterface;
class Vector;

/// A copy of src and of every object below it, in the same order (each copied with the
/// external database client, so properties it may not read keep their defaults). Returns the
/// only counted handle of the new tree's root (the caller deletes it, which destroys the copy);
/// null src gives null. Trees of any depth are copied without recursion. A failure (a UDD
/// exception thrown as Exception*, std::bad_alloc) releases everything made so far and
/// continues to the caller.
PXU_EXPORT UDInterface* CopyUDI(UDInterface* src);

/// A new vector whose entry i is a new counted handle of src's entry i (byReference: the same
/// object) or of a CopyUDI copy of it; null entries stay null. The caller deletes each entry and
/// then the vector. Null src gives null. Any failure gives null and leaves nothing behind: a UDD
/// exception is reported to the Korva user as a warning (korva:udd:Failure with its message);
/// exhausted memory and other exceptions are swallowed.
PXU_EXPORT Vector* CopyUDIVector(Vector* src, bool byReference);

/// The UDD object that a host value holds, as a new counted handle the caller deletes; null
/// when it holds none (also while the object system offers no interface type). A kcos array
/// gives the object in the "ImportedClassObject_" property of its element 0 (null when the
/// array is empty, its element 0 is an empty slot or has no such member, or the property holds
/// no UDD object). A UDD exception on the way gives null (the exception is deleted); exhausted
/// memory throws std::bad_alloc, host errors pass through.
PXU_EXPORT UDInterface* getUDIfromMatrix(vxArray const* a);
