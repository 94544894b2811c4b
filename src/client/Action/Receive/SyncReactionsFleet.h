#pragma once
// The client's reactions to the change synchronisation of convoys, ships, cart trains, captains and the goods, trade and limited containers (SyncReaction.h).
#include "client/Action/Receive/SyncReaction.h"

namespace Client {

} // namespace Client
