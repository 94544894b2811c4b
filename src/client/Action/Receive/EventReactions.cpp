/*
 * Tests whether the local player is the trader that a world holds as its special record.
 */
#include "client/Action/Receive/EventReactions.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Client {

bool isLocalElderMan(const Reaction& reaction, const Database::World* world)
{
    // A record that is no trader casts to null, which isLocal() answers with false.
    return world != nullptr && reaction.isLocal(dynamic_cast<const Database::Trader*>(world->specialRecord()));
}

} // namespace Client
