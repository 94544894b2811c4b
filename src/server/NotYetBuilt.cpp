// Stand-ins for the event rules that are still to be written. Each does no work and answers that
// nothing happened: 0, so the event finishes. The comment of each names the rule that replaces it;
// a rule that is written moves out of this file into its own.
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "server/AiEvents.h"
#include "server/ClientList.h"
#include "server/ConvoyMovement.h"
#include "server/ConvoyOrders.h"
#include "server/EldermanEvents.h"
#include "server/EventRules.h"
#include "server/Expeditions.h"
#include "server/GameSpeed.h"
#include "server/OfficeRules.h"
#include "server/SeaBattleRules.h"
#include "server/ShipyardRules.h"
#include "server/Simulation.h"
#include "server/TownUpgrades.h"
#include "server/TradePlanning.h"
#include "server/TrekAttacks.h"
#include "server/TrekSendActions.h"
#include "server/WorldEconomy.h"
#include "server/WorldRules.h"

namespace Server {

// The rules the event handlers hand their work to. Each does nothing; one that answers a period or a
// due step answers the least that keeps its event's schedule sane, and one that sets its record's
// due step ends the event.

// A trading convoy's AI set-up comes with the convoy trade AI.
void DbAccess::setUpConvoyAi(ServerData&, Database::Convoy&) {}

} // namespace Server
