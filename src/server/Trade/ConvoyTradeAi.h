#pragma once
// The computer's trading convoys in port, run by their trade event (EventConvoyTradeAi): on
// arrival the cargo is sold, the fleet looked after and worn ships repaired; after the stay the
// convoy chooses its next market, buys for it and sails. A player's convoy on its trade route
// hands each step to the route (TradeRoutes.h). The event's step comes from the convoy's activity
// state: 0 arrived, 1 repairing, 2 ready to leave, 3 idle, 4 waiting for a free port, 5 its cargo
// gone inland with a land trek.
#include <cstdint>

namespace Server {

class EventConvoyTradeAi;
class ServerData;

namespace DbAccess {

// The steps of the event. Each that answers a step answers the event's next due step; 0 ends it.

// Arrived (state 0): sells the whole cargo, reviews or fills up the fleet, upgrades a ship when
// one is wanted, and then either starts a repair or stays for the captain's selling time (state 2).
std::uint32_t tradeInPort(ServerData& server, EventConvoyTradeAi& event);
// Repairing (state 1): the yard works on the ships every 32 steps until the last of them is
// sound; then the convoy is ready to leave (state 2) and a player hears of it.
std::uint32_t repairInPort(EventConvoyTradeAi& event, ServerData& server);
// Ready to leave (state 2): the next market, the purchases for it and the departure; a convoy that
// finds no market tries again later, and one that has lain idle too long takes the largest surplus.
std::uint32_t chooseDestinationAndSail(EventConvoyTradeAi& event, ServerData& server);
// At its owner's home town a convoy sent home for a ship takes the first of the owner's laid-up
// ships there (armed when it has no upgrade and the convoy is small) and trades on (order mode 1).
void joinHomeShip(EventConvoyTradeAi& event, ServerData& server);
// The ship with the highest next upgrade level is upgraded; the wish for an upgrade is met.
void upgradeBestShip(EventConvoyTradeAi& event, ServerData& server);
// The convoy's target is an inland town linked to its port by land: the cargo goes on by trek.
bool shouldUseTrek(EventConvoyTradeAi& event, ServerData& server);
// Sends the cargo to the target by a carrier trek and waits for it (state 5). When no land route
// takes it there, the convoy's target becomes its port and it trades there: false.
bool sendCargoByTrek(EventConvoyTradeAi& event, ServerData& server);

} // namespace DbAccess

} // namespace Server
