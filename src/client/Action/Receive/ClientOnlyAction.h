#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/FieldAction.h"

namespace Client {

// An action that only the client has: it reads the fields of its own list (Self::fields), changes
// no record and only reacts, and like every received action is never written again.
template <class Self>
using ClientOnlyAction = ReceivedAction<Shared::FieldAction<Self>>;

} // namespace Client
