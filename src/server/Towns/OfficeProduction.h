#pragma once
// The offices' working day in a town: what their businesses make, how the town's own producers
// keep their stores against the market, and what every office pays for its day.
#include <cstdint>

namespace Database {
class Office;
class Town;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The day's production of every office of the town: the town producers' offices (trader kind 1)
// from the last to the first, each slot in order, then the town's shortage mask of its producers;
// a player's office (kind 5) also pays its business costs and wages and starts a new balance day.
void produceOfficeGoods(RuleContext& context, Database::Town& town);
// The town producers' efficiency follows the market's stock, and their stores move to and from
// the market until they hold their limits; nothing for a town without a market.
void balanceTownProducerStocks(ServerData& server, Database::Town& town);
// The day's money of every office with a balance: rents and upkeep of its houses, depots, storage
// rent, guards and the administrator, and the balance's flags about the town.
void bookOfficeDailyCosts(ServerData& server, Database::Town& town);
// The advisor looks over the office's balance flags again: a slot below its target (news only to a
// town at satisfaction level 4 or more, once the office's quiet step has passed), a slot below 100
// per cent, the storage over capacity and the town in trouble are set or cleared; a set input
// shortage is cleared when the storage holds what the day's production needs, and is never set
// here. Nothing for an office without a balance or a town; true when a flag changed.
bool evaluateAdvisor(ServerData& server, Database::Office& office);

} // namespace DbAccess

} // namespace Server
