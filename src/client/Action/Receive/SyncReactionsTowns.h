#pragma once
// The client's reactions to the change synchronisation of towns, buildings, production records, shipyards, town battles, per-town shares, town balances and the world's town sites (SyncReaction.h).
#include "client/Action/Receive/SyncReaction.h"

namespace Client {

} // namespace Client
