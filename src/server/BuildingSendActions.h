#pragma once
// The server's actions about the buildings of a town.
#include "shared/DbAction/ActionBase.h"

namespace Database {
class Building;
}

namespace Server {

class ServerData;

// A building is damaged: one that stands complete gets a repair site.
class ServerActionSendBuildingDamaged {
public:
    // The action for the building, for the caller to queue; none when there is nothing to send.
    static Shared::Sv2ClAction* create(ServerData& server, Database::Building& building);
};

} // namespace Server
