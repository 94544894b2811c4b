#pragma once
// A town's status, fire, mayor and figures: the plague, rats and fire that strike a town, its
// weather, its mayor and its final rank, the figures it keeps from its offices and buildings,
// the carts it builds and the metal its shipyard takes for guns.
#include <cstdint>

namespace Database {
class Building;
class GoodsContainer;
class Town;
class Trader;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The weather types the town rules tell apart.
inline constexpr std::uint8_t kWeatherDrought = 0;
inline constexpr std::uint8_t kWeatherStormy = 6;
inline constexpr std::uint8_t kWeatherIceSun = 7;
inline constexpr std::uint8_t kWeatherSnow = 9;
inline constexpr std::uint8_t kWeatherSnowstorm = 10;

// A fire breaks out, starting at the building when one is given; nothing while the town burns.
// Its strength falls with the citizens the fountains cover.
void startTownFire(ServerData& server, Database::Town& town, Database::Building* building);
// A plague breaks out; nothing while one runs.
void startTownPlague(ServerData& server, Database::Town& town);
// Rats come; nothing while they are there. They eat into the food of the market, of the
// offices' storage and of the convoys lying in the town.
void startTownRats(ServerData& server, Database::Town& town);
// The town's weather becomes the type until the step; the chronicle notes the remarkable kinds.
void setTownWeather(RuleContext& context, Database::Town& town, std::uint8_t type, std::uint32_t until);
// The trader (or nobody) becomes the town's mayor; a player mayor keeps a balance sheet.
void setTownMayor(std::uint8_t playerIndex, ServerData& server, Database::Town& town, Database::Trader* trader);
// The town reaches its final rank; nothing when it has it.
void raiseTownToRank3(ServerData& server, Database::Town& town);
// The market's worker, citizen and housing figures, recounted from the town's offices.
void recountTownTotals(const Shared::DataMgr& rules, Database::Town& town);
// The finished fountains and hospitals of the town, counted again.
void countFireProtection(Database::Town& town);
// Rats spoil the percentage of each food good they eat (grain, stockfish, cheese, meat).
void spoilGoods(Database::GoodsContainer& goods, std::uint32_t percent);
// Another cart is ordered; false when the town has no cart depot.
bool orderCart(const Shared::DataMgr& rules, Database::Town& town);
// The materials and days of the next cart, from the rules' cart recipe.
void prepareNextCart(const Shared::DataMgr& rules, Database::Town& town);
// The market gives what it has of the next cart's materials; with countDay a cart whose
// materials are all there is a day further on.
void collectCartGoods(const Shared::DataMgr& rules, Database::Town& town, bool countDay);
// The shipyard takes the metal for the guns of a ship raised to the gun level from the market.
void consumeGunMetal(const Shared::DataMgr& rules, std::uint8_t shipType, Database::Town& town, std::uint32_t level);
// The clients learn that the building was damaged.
void sendBuildingDamaged(ServerData& server, Database::Building& building);

} // namespace DbAccess

} // namespace Server
