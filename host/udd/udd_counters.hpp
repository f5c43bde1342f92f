/// udd counters: live objects, handles, values, vectors and exceptions of the UDD object system.
/// @file
#pragma once

#include <cstddef>

namespace udd {

/// Nodes alive (instances, property containers, property information; all threads).
std::size_t liveObjectCount() noexcept;
/// Counted UDInterface handles not yet deleted (the nodes' own interfaces are not counted).
std::size_t liveHandleCount() noexcept;
/// Values read with UDInterface::getE and not yet given back with UDInterface::release.
std::size_t liveValueCount() noexcept;
/// Vector objects not yet deleted.
std::size_t liveVectorCount() noexcept;
/// Exception objects not yet deleted.
std::size_t liveExceptionCount() noexcept;

} // namespace udd
