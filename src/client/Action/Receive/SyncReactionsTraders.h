#pragma once
// The client's reactions to the change synchronisation of traders, offices, office balances, guilds, player data, missions, sea battles, their ships, value tables and the world's research (SyncReaction.h).
#include "client/Action/Receive/SyncReaction.h"

namespace Client {

} // namespace Client
