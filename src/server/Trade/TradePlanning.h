#pragma once
// The computer traders' planning in port: which markets a convoy or its land trek may head for,
// which of them pays best for the cargo, whether a convoy may leave a blockaded port, its repairs;
// and their fleets: the review of a convoy's size, ship orders and purchases, fighting ships.
#include <cstdint>
#include <vector>

namespace Database {
class Convoy;
class GoodsContainer;
class Town;
class Trader;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The towns a computer trading convoy may sail to from where it lies, in the world's town order:
// ranked towns with a market and an open harbour, or without a harbour of their own when the
// harbour that serves them by land is open.
void listComputerDestinations(std::vector<Database::Town*>& list, ServerData& server, const Database::Convoy& convoy);
// The harbour towns a convoy waiting for its land trek may sail to next.
void listTrekDestinations(const Database::Convoy& convoy, std::vector<Database::Town*>& list);
// The candidate that pays best for what the origin has to spare, by the size of the cargo: each
// good's surplus against what the candidate lacks for the voyage, weighted by the candidate's
// health, distance and demand orders, with a little chance; null when none lacks anything.
// Candidates without a market are passed over.
Database::Town* pickBestDestination(Database::GoodsContainer& cargo, ServerData& server, Database::Town& origin,
                                    const std::vector<Database::Town*>& candidates);
// The candidate with the largest stocks above its surplus thresholds, the earlier on ties; null
// without a candidate that has a market.
Database::Town* pickLargestSurplus(const std::vector<Database::Town*>& candidates);

// Whether the convoy may leave the port it lies in (frozen harbour, a blockade it cannot break).
bool canLeavePort(const Database::Convoy& convoy);
// The computer's review of a merchant convoy's fleet after its last voyages, at most once for
// each interval of the rules since its ships last changed: a ship sold or scrapped after poor
// loads, one bought from the town's yard after full ones, or the convoy sent home for one.
void manageComputerFleet(Database::Convoy& convoy, ServerData& server);
// Whether the convoy may give up a ship: a computer trader keeps a last ship while it has few
// convoys.
bool canShrinkConvoy(const Database::Convoy& convoy);
// The best armed ships become the convoy's fighting ships and the crew is shared out anew.
void chooseFightingShips(Database::Convoy& convoy);

// A convoy in a town with a shipyard whose ships are worn; the repair starts (state 1) with every
// ship's completion step set; leaving port clears those steps.
bool needsRepair(const Database::Convoy& convoy);
void startRepair(Database::Convoy& convoy, RuleContext& context);
void clearRepairSteps(Database::Convoy& convoy);

// A computer trader orders a new ship at its home town's yard; true when one was ordered.
bool aiOrderShip(Database::Trader& trader, ServerData& server);
// A computer trader buys, takes up or makes a ship in the town and sends it out as a new convoy.
void aiBuyShip(ServerData& server, Database::Trader& trader, Database::Town& town);

} // namespace DbAccess

} // namespace Server
