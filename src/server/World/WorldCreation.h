#pragma once
// The making of a new world: the world record from the settings of the new game, its towns with
// their start buildings, guilds and start events, the traders, sovereigns and ports of the start
// economy (StartEconomy.h), and the first world events. Everything random is drawn from the
// server's generator in one fixed order, so one seed gives one world. Also the name pickers that
// every creation of a person or a convoy uses, and the deal of the towns' production goods.
#include "core/RefPtr.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Core {
class MT19937;
}

namespace Database {
struct NameBytes;
struct NameUsage;
class Trader;
class Town;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
struct NewGameSettings;
} // namespace Shared

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The five production goods of one town site; 20 stands for none.
using TownProduction = std::array<std::uint8_t, 5>;

// The world of a new game, made by the rules of a new world (the game layer's world maker).
Core::RefPtr<Database::World> createWorld(RuleContext& context, std::uint32_t step,
                                          const Shared::NewGameSettings& settings);

// One entry per town site: the sites' own goods when fixed, else dealt at random by groups of
// towns of the game mode.
void assignTownProduction(const Shared::DataMgr& rules, Core::MT19937& random, std::uint32_t mode, bool fixed,
                          std::vector<TownProduction>& production);
// The step of every town site's first mayor election.
void scheduleFirstElections(const Shared::DataMgr& rules, std::size_t siteCount, std::vector<std::uint32_t>& steps,
                            Core::MT19937& random, std::uint32_t startStep, std::uint32_t mode);
// A town of the site with its map, start buildings, guild and start events; null for a site the
// rules do not define.
Database::Town* createTown(RuleContext& context, Database::World& world, std::uint32_t site,
                           std::uint32_t electionStep);
// The town map's gate roads, wall and first roads.
void initTownMap(RuleContext& context, Database::Town& town);
// The town's first election and its upgrade check.
void createTownStartEvents(RuleContext& context, Database::Town& town, std::uint32_t electionStep);
// The world's own events of a new game.
void createWorldEvents(RuleContext& context, Database::World& world);

// The least used first and family name of the region, drawn among equals; both uses counted.
// A region above 7 leaves the name as it is.
void pickPersonName(Database::NameUsage& names, Core::MT19937& random, Database::NameBytes& name,
                    std::uint32_t region);
// The least used profession, drawn among equals and counted; 0 when there are none.
std::uint32_t pickProfession(Database::NameUsage& names, Core::MT19937& random);
// A town merchant's convoy name: (its use number << 8) | the name's index; 0xFFFF for any other
// trader or when the region has no convoy names.
std::uint16_t pickConvoyName(const Database::Trader& trader, Database::NameUsage& names, Core::MT19937& random);

// The server's world and every record of it into the server's id translation; nothing without a
// world.
void registerWorldIds(ServerData& server, bool flag);

// Every position in turn swapped with one drawn over the whole list.
void shuffleInts(std::vector<std::int32_t>& values, Core::MT19937& random);
void shuffleBytes(std::vector<std::uint8_t>& values, Core::MT19937& random);

} // namespace DbAccess

} // namespace Server
