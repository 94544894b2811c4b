#pragma once
// The town's long-running projects, one day at a time: the shipyard builds its ordered ships one
// after the other and takes their materials from the market, the defence convoy is looked after
// and paid, the construction sites count their days down, the wall takes its materials and
// grows, and the cart builder finishes carts for the players.
#include <cstdint>

namespace Database {
class ShipYard;
class Town;
class Trader;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The yard's day: materials from the market, the ship in hand finished or held back, the next one
// laid down, and the ships lying at the yard a day older (scrapped after four weeks).
void updateShipYardDaily(Database::ShipYard& yard, ServerData& server);
// A player's first ship of the types 4 to 6 is noted with the player and in the chronicle.
void noteFirstShipOfType(std::uint8_t shipType, RuleContext& context, Database::Trader& trader, Database::Town& town);
// The yard needs the ship type's materials as well; goods from 16 on have no bit in its mask of
// missing goods, so they never hold a ship back on their own.
void addShipMaterialNeeds(std::uint8_t shipType, RuleContext& context, Database::ShipYard& yard);
// The defence convoy's day: repair and crew in port, a player owner's pay, and its part in a
// blockade of the town.
void updateDefenceConvoyDaily(Database::Town& town, ServerData& server);
// The construction sites' day, in list order: finished sites, sites that wait for goods or for
// their building, and a day less for the others.
void advanceConstructionSites(Database::Town& town, ServerData& server);
// The wall's day: it grows by what the material in stock allows, or takes material from the market.
void advanceWallConstruction(Database::Town& town, ServerData& server);
// The cart builder's day: materials, days, or a finished cart for every player.
void advanceCartConstruction(Database::Town& town, RuleContext& context);

} // namespace DbAccess

} // namespace Server
