/// pxsv message text: a message identifier's catalogue text as host wide text.
/// @file
#pragma once

#include "pxsv/message_id.hpp"
#include "pxsv/ustring.hpp"

/// The identifier's rendered catalogue text (BaseMsgID::renderedMessage) as UTF-16. The flag is
/// accepted as the host passes it and has no effect. Throws std::bad_alloc when memory is
/// exhausted.
pxsvString pxsvGetMessageFromMessageIDAsUString(resource_core::BaseMsgID const& id, bool flag);
