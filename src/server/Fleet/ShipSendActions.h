#pragma once
// The server's actions about ships: made, destroyed and moved between convoys and towns. Each
// applies the shared change and tells the missions; the convoys a change leaves without a fighting
// ship lose their piracy.
#include "core/RefPtr.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipDestroy.h"
#include "shared/DbAction/Ship/DbActionShipTrade.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"

#include <vector>

namespace Database {
class Convoy;
class Hideout;
class Ship;
} // namespace Database

namespace Server {

// A new ship, at once. The server makes it empty (no ship type); the shared fill gives it owner,
// town or yard, type and flag.
using ServerActionCreateShip = ServerActionDbUpdate<Shared::DbActionCreateShip>;

// A ship sold to or bought from a shipyard.
using ServerActionShipTrade = ServerActionDbUpdate<Shared::DbActionShipTrade>;

// A town's shipyard, with the ship types the town may have built.
using ServerActionTownCreateShipYard = ServerActionDbUpdate<Shared::DbActionTownCreateShipYard>;

// Ships come to an end: the first given, more with addShip.
class ServerActionSendShipDestroy final : public ServerActionDbUpdate<Shared::DbActionShipDestroy> {
public:
    ServerActionSendShipDestroy(ServerData& server, Database::Ship* ship);

    void execute(Shared::ActionContext& context) override;
};

// A ship moves into a convoy or is laid up in a town or hideout, at once.
class ServerActionSendShipTransfer final : public ServerActionDbUpdate<Shared::DbActionShipTransfer> {
public:
    ServerActionSendShipTransfer(ServerData& server, Database::Ship* ship, Database::Convoy* convoy);
    ServerActionSendShipTransfer(ServerData& server, Database::Ship* ship, Database::Hideout* location);

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Ship> m_ship;
};

} // namespace Server
