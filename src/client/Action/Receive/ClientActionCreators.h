#pragma once
// The creators of the receive queue's table: each makes the object that the client uses for an
// action number of its family, holding the client (not counted), or none for a number outside
// the family. The client's classes with their reactions are built family by family; until a
// family is, its creator makes the shared class of the number where there is one, which applies
// the change without the client's reaction.
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Client {

class ClientData;

// The shared database action of the number itself (count 1), or none.
Shared::Sv2ClAction* createSharedAction(std::uint32_t number, ClientData* client);

// The wrapper of the shared action, applied then followed by the client's reaction.
Shared::Sv2ClAction* createDbUpdate(std::uint32_t number, ClientData* client);
// Ship trade, transfer and scrapping.
Shared::Sv2ClAction* createShipAction(std::uint32_t number, ClientData* client);
// Convoys: created, destroyed, moved, in port, captains, blockade, defence.
Shared::Sv2ClAction* createConvoyAction(std::uint32_t number, ClientData* client);
// Cart trains and their battles.
Shared::Sv2ClAction* createTrekAction(std::uint32_t number, ClientData* client);
// Towns, buildings, the game's end, trade-route stops and the sea-battle presentation.
Shared::Sv2ClAction* createTownAction(std::uint32_t number, ClientData* client);
// Replies to the client's questions and the full world.
Shared::Sv2ClAction* createReplyAction(std::uint32_t number, ClientData* client);
// The change synchronisation.
Shared::Sv2ClAction* createSyncAction(std::uint32_t number, ClientData* client);
// Pause, speed, player link, world time, saved game and failure.
Shared::Sv2ClAction* createSystemAction(std::uint32_t number, ClientData* client);
// Messages, missions, events, hideouts and the network game.
Shared::Sv2ClAction* createMessageAction(std::uint32_t number, ClientData* client);
// World events, hideout transfers and the network session.
Shared::Sv2ClAction* createEventAction(std::uint32_t number, ClientData* client);

} // namespace Client
