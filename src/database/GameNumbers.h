#pragma once
// The game's numbers that no single record owns: the goods, the regions, the building types and
// the ship types the rules name. The calendar's numbers belong to Database::GameDate.
#include <cstdint>

namespace Database {

// Goods are numbered 0 to 19; a good byte of 20 stands for no good.
inline constexpr std::uint32_t kGoodCount = 20;
inline constexpr std::uint8_t kNoGood = kGoodCount;

// The world's regions are numbered 0 to 7.
inline constexpr std::uint32_t kRegionCount = 8;

// Building types (8-bit), the keys of the building rules. Production building k makes good k.
namespace BuildingType {

inline constexpr std::uint8_t kProdWood = 0;       // BLD_PROD_WOOD, the first production building
inline constexpr std::uint8_t kProdBricks = 1;     // BLD_PROD_BRICKS
inline constexpr std::uint8_t kProdGrain = 2;      // BLD_PROD_GRAIN
inline constexpr std::uint8_t kProdHemp = 3;       // BLD_PROD_HEMP
inline constexpr std::uint8_t kProdWool = 4;       // BLD_PROD_WOOL
inline constexpr std::uint8_t kProdOre = 5;        // BLD_PROD_ORE
inline constexpr std::uint8_t kProdHoney = 6;      // BLD_PROD_HONEY
inline constexpr std::uint8_t kProdSalt = 7;       // BLD_PROD_SALT
inline constexpr std::uint8_t kProdMetal = 8;      // BLD_PROD_METAL
inline constexpr std::uint8_t kProdMead = 9;       // BLD_PROD_MEAD
inline constexpr std::uint8_t kProdCloth = 10;     // BLD_PROD_CLOTH
inline constexpr std::uint8_t kProdAle = 11;       // BLD_PROD_ALE
inline constexpr std::uint8_t kProdStockfish = 12; // BLD_PROD_STOCKFISH
inline constexpr std::uint8_t kProdClothes = 13;   // BLD_PROD_CLOTHES
inline constexpr std::uint8_t kProdCheese = 14;    // BLD_PROD_CHEESE
inline constexpr std::uint8_t kProdPitch = 15;     // BLD_PROD_PITCH
inline constexpr std::uint8_t kProdPelts = 16;     // BLD_PROD_PELTS
inline constexpr std::uint8_t kProdMeat = 17;      // BLD_PROD_MEAT
inline constexpr std::uint8_t kProdWine = 18;      // BLD_PROD_WINE, the last production building

inline constexpr std::uint8_t kTownMarketStand = 19;   // BLD_TOWN_MARKETSTAND, the first town building
inline constexpr std::uint8_t kTownCrane = 20;         // BLD_TOWN_CRANE
inline constexpr std::uint8_t kTownPier = 21;          // BLD_TOWN_PIER
inline constexpr std::uint8_t kTownPredefSite = 22;    // BLD_TOWN_PREDEF_SITE
inline constexpr std::uint8_t kTownHall = 23;          // BLD_TOWN_TOWNHALL
inline constexpr std::uint8_t kTownChurch = 24;        // BLD_TOWN_CHURCH
inline constexpr std::uint8_t kTownShipyard = 25;      // BLD_TOWN_SHIPYARD
inline constexpr std::uint8_t kTownTavern = 26;        // BLD_TOWN_TAVERN
inline constexpr std::uint8_t kTownGuild = 27;         // BLD_TOWN_GUILD
inline constexpr std::uint8_t kTownMarketHall = 28;    // BLD_TOWN_MARKETHALL
inline constexpr std::uint8_t kTownBuilder = 29;       // BLD_TOWN_BUILDER
inline constexpr std::uint8_t kTownMonument = 30;      // BLD_TOWN_MONUMENT
inline constexpr std::uint8_t kTownTrekSquare = 31;    // BLD_TOWN_TREK_SQUARE
inline constexpr std::uint8_t kTownCartSquare = 32;    // BLD_TOWN_CART_SQUARE
inline constexpr std::uint8_t kTownCartDepot = 33;     // BLD_TOWN_CART_DEPOT
inline constexpr std::uint8_t kTownChapel = 34;        // BLD_TOWN_CHAPEL
inline constexpr std::uint8_t kTownFountainSmall = 35; // BLD_TOWN_FOUNTAIN_SMALL
inline constexpr std::uint8_t kTownFountainBig = 36;   // BLD_TOWN_FOUNTAIN_BIG
inline constexpr std::uint8_t kTownSquare = 37;        // BLD_TOWN_SQUARE
inline constexpr std::uint8_t kTownHospital = 38;      // BLD_TOWN_HOSPITAL
inline constexpr std::uint8_t kTownSchool = 39;        // BLD_TOWN_SCHOOL
inline constexpr std::uint8_t kTownCoinage = 40;       // BLD_TOWN_COINAGE, the last town building

inline constexpr std::uint8_t kDefenseGate = 41;               // BLD_DEFENSE_GATE
inline constexpr std::uint8_t kDefenseSentryTower = 42;        // BLD_DEFENSE_SENTRY_TOWER
inline constexpr std::uint8_t kDefenseSentryTowerWall = 43;    // BLD_DEFENSE_SENTRY_TOWER_WALL
inline constexpr std::uint8_t kDefenseFortifiedTower = 44;     // BLD_DEFENSE_FORTIFIED_TOWER
inline constexpr std::uint8_t kDefenseFortifiedTowerWall = 45; // BLD_DEFENSE_FORTIFIED_TOWER_WALL
inline constexpr std::uint8_t kDefenseWall = 46;               // BLD_DEFENSE_WALL

inline constexpr std::uint8_t kTraderOffice = 47;  // BLD_TRADER_OFFICE
inline constexpr std::uint8_t kTraderDepot = 48;   // BLD_TRADER_DEPOT
inline constexpr std::uint8_t kTraderHousing = 49; // BLD_TRADER_HOUSING

inline constexpr std::uint8_t kDeco = 50; // DECO
inline constexpr std::uint8_t kNone = kDeco;

// The production buildings (businesses) are the types below this one.
inline constexpr std::uint8_t kProductionCount = kTownMarketStand;
inline constexpr std::uint8_t kLastProduction = kProdWine;
// The types from the market stand to this one, and the trader's office, stand on a town's
// predefined lots.
inline constexpr std::uint8_t kLastPredefined = kTownCartDepot;
// The four towers, from the sentry tower to the fortified tower with wall.
inline constexpr std::uint8_t kFirstTower = kDefenseSentryTower;
inline constexpr std::uint8_t kLastTower = kDefenseFortifiedTowerWall;
// The building types proper, 0 to 49.
inline constexpr std::uint8_t kCount = kDeco;

} // namespace BuildingType

// Ship types are the rule tables' rows; these are the ones the rules name.
namespace ShipType {

// Types 0 to 2 are known from the start; research unlocks the types from 3 on.
inline constexpr std::uint32_t kFirstResearched = 3;
inline constexpr std::uint16_t kKnownFromStart = (1u << kFirstResearched) - 1;
// A shipyard's two ship-type masks have a bit for each of the first 16 types.
inline constexpr std::uint32_t kMaskBits = 16;

} // namespace ShipType

} // namespace Database
