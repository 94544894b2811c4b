#pragma once
// The creators of the client's own classes of the server's actions: each makes the object for a
// number of its family, holding the client (not counted), or none for a number outside it.
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Client {

class ClientData;

// The wrapper of the shared action, applied with the client's reaction.
Shared::Sv2ClAction* createDbUpdate(std::uint32_t number, ClientData* client);
// Ship trade, transfer and scrapping.
Shared::Sv2ClAction* createShipAction(std::uint32_t number, ClientData* client);
// Convoys: created, destroyed, moved, in port, captains, blockade, defence.
Shared::Sv2ClAction* createConvoyAction(std::uint32_t number, ClientData* client);
// Cart trains and their battles.
Shared::Sv2ClAction* createTrekAction(std::uint32_t number, ClientData* client);

} // namespace Client
