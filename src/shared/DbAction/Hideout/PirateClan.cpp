/*
 * Holds the two halves of making a clan pirate: found prepares the trader and its info, and settle
 * points the hideout back at the trader.
 */
#include "shared/DbAction/Hideout/PirateClan.h"

#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Shared {

void PirateClan::found(Database::Trader& trader, Database::Hideout* location, const Database::NameBytes& bytes)
{
    auto info = Core::makeRef<Database::PirateInfo>();
    trader.initializePirate(location, kClanKind, bytes, info.get());
    // Runs after initializePirate and reads the trader's world then; without one the founding time
    // is 0.
    info->found(bytes.firstName, trader.world ? trader.world->worldTime() : 0);
}

void PirateClan::settle(Database::Trader& trader, Database::Hideout* location)
{
    if (location != nullptr && location->dataPart) {
        location->dataPart->residentTrader = &trader;
    }
}

} // namespace Shared
