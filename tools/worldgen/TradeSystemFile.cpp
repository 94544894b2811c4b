// "/ini/tradesystem.ini": standard prices, price curves, goods classes, consumption, production,
// raw materials, construction costs, wages and times, carts and regional goods.
#include "Files.h"
#include "IniText.h"
#include "World.h"

#include <array>

namespace Worldgen {

namespace {

constexpr int kWood = 0;
constexpr int kBricks = 1;
constexpr int kHemp = 3;
constexpr int kMetal = 8;
constexpr int kCloth = 10;
constexpr int kPitch = 15;

// Heavy goods travel in loads, the others in barrels.
constexpr std::array<bool, 20> kInLoads = {true,  true,  true,  true,  false, true,  false, true,  false, false,
                                           false, false, false, false, false, true,  false, false, false, false};
constexpr std::array<double, 20> kConsumption = {0.4,  0.2, 0.8,  0.1,  0.05, 0.02, 0.1,  0.3, 0.15, 0.05,
                                                 0.15, 0.9, 0.2,  0.05, 0.2,  0.05, 0.02, 0.15, 0.1, 0.03};
// Workers per business and its daily output.
constexpr std::array<std::array<int, 2>, 20> kProduction = {{{10, 60}, {12, 48}, {8, 64}, {10, 40}, {6, 18},
                                                             {14, 28}, {6, 12}, {10, 50}, {15, 30}, {8, 16},
                                                             {10, 30}, {8, 64}, {10, 30}, {12, 12}, {8, 24},
                                                             {8, 40}, {6, 6}, {10, 20}, {12, 24}, {0, 0}}};
constexpr std::array<int, 20> kBasicNeed = {20, 10, 40, 5, 2, 1, 4, 15, 6, 2, 6, 45, 10, 2, 8, 2, 1, 6, 4, 1};
constexpr std::array<int, 20> kMinimum = {10, 10, 10, 5, 2, 2, 2, 10, 2, 1, 2, 10, 2, 1, 2, 5, 1, 2, 1, 1};
constexpr std::array<double, 20> kBuildModifier = {1.0, 1.0, 1.0, 1.0, 1.2, 1.2, 1.0, 1.0, 0.8, 1.0,
                                                   1.0, 1.0, 1.0, 0.8, 1.0, 1.0, 1.2, 1.0, 1.0, 1.0};

struct Recipe {
    int good;
    std::vector<double> pairs; // raw good, amount per unit
};

const std::vector<Recipe>& recipes()
{
    static const std::vector<Recipe> kRecipes = {
        {8, {5, 0.5, 0, 0.25}}, {9, {6, 0.5}},  {10, {4, 0.5}}, {11, {2, 0.75}},
        {13, {10, 0.5, 16, 0.25}}, {14, {2, 0.25}}, {15, {0, 0.5}}, {17, {2, 0.5}},
    };
    return kRecipes;
}

const std::array<const char*, 31> kBuildingKeys = {
    "BLD_TOWN_MARKETSTAND", "BLD_TOWN_CRANE", "BLD_TOWN_PIER", "BLD_TOWN_PREDEF_SITE", "BLD_TOWN_TOWNHALL",
    "BLD_TOWN_CHURCH", "BLD_TOWN_SHIPYARD", "BLD_TOWN_TAVERN", "BLD_TOWN_GUILD", "BLD_TOWN_MARKETHALL",
    "BLD_TOWN_BUILDER", "BLD_TOWN_MONUMENT", "BLD_TOWN_TREK_SQUARE", "BLD_TOWN_CART_SQUARE", "BLD_TOWN_CART_DEPOT",
    "BLD_TOWN_CHAPEL", "BLD_TOWN_FOUNTAIN_SMALL", "BLD_TOWN_FOUNTAIN_BIG", "BLD_TOWN_SQUARE", "BLD_TOWN_HOSPITAL",
    "BLD_TOWN_SCHOOL", "BLD_TOWN_COINAGE", "BLD_DEFENSE_GATE", "BLD_DEFENSE_SENTRY_TOWER",
    "BLD_DEFENSE_SENTRY_TOWER_WALL", "BLD_DEFENSE_FORTIFIED_TOWER", "BLD_DEFENSE_FORTIFIED_TOWER_WALL",
    "BLD_DEFENSE_WALL", "BLD_TRADER_OFFICE", "BLD_TRADER_DEPOT", "BLD_TRADER_HOUSING",
};
// Relative size of each town building: its money and materials grow with it.
constexpr std::array<int, 31> kBuildingSize = {1, 3, 2, 2, 8, 10, 7, 4, 6, 6, 4, 5, 3, 3, 4, 4,
                                               1, 2, 2, 6, 5, 7, 3, 2, 2, 4, 4, 1, 5, 3, 2};

const std::array<const char*, 8> kUpgradeKeys = {"Upgrade_Minster",  "Upgrade_Dome",    "Upgrade_School",
                                                 "Upgrade_Shipyard", "Upgrade_Repeater", "Upgrade_Longbow",
                                                 "Upgrade_Fortress", "Upgrade_Cannon"};

std::vector<std::int64_t> money(int base, int duration) { return {base, base * 5 / 4, base * 3 / 2, duration, base * 2}; }

} // namespace

std::string tradeSystemIni()
{
    const auto& goods = World::goods();
    IniText ini;
    ini.comment("Goods, production and construction costs, written by scripts/worldgen.");
    ini.comment(std::string("Goods: ") + [&goods] {
        std::string list;
        for (std::size_t g = 0; g < goods.size(); ++g) {
            list += format("%s%zu %s", g == 0 ? "" : ", ", g, goods[g].name);
        }
        return list;
    }());

    ini.section("Standardpreise");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.key(format("Ware%zu_SWP", g), goods[g].standardPrice);
    }
    ini.section("Preisfaktoren");
    ini.keyReals("X0", {2.2, 2.0, 1.8});
    ini.keyReals("X1", {1.5, 1.4, 1.3});
    ini.keyReals("X2", {1.0, 1.0, 1.0});
    ini.keyReals("X3", {0.8, 0.85, 0.9});
    ini.keyReals("X4", {0.5, 0.6, 0.7});
    ini.section("Expedition");
    ini.key("Request", 150);
    ini.key("Standard", 50);
    ini.key("Offer", 60);

    ini.section("Warenliste");
    ini.comment("name, class, unit, farm");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.key(format("Ware%zu", g), std::string(goods[g].name) + "," + goods[g].kind + "," +
                                          (kInLoads[g] ? "Last" : "Fass") + "," + (goods[g].farm ? "Hof" : "Stadt"));
    }
    ini.section("Warenverbrauch");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.keyReal(format("Ware%zu_Verbrauch", g), kConsumption[g]);
    }
    ini.section("Produktion");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.keyInts(format("Betrieb%zu", g), {kProduction[g][0], kProduction[g][1]});
    }
    ini.section("Grundbedarf_Normal");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.key(format("Ware%zu_GB", g), kBasicNeed[g]);
    }
    ini.section("Grundbedarf_Werft");
    for (const int g : {kWood, kHemp, kMetal, kCloth, kPitch}) {
        ini.key(format("Ware%d_GB", g), g == kWood ? 40 : 10);
    }
    ini.section("Minimalmengen");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.key(format("Ware%zu", g), kMinimum[g]);
    }
    ini.section("Rohstoffbedarf");
    ini.comment("pairs of raw good and amount per unit");
    for (const Recipe& recipe : recipes()) {
        ini.keyReals(format("Ware%d_Bedarf", recipe.good), recipe.pairs);
    }

    ini.section("Bauplatzkosten");
    ini.comment("money at difficulty 0, 1, 2, duration, money at difficulty 3");
    for (int business = 0; business < 19; ++business) {
        ini.keyInts(format("Betrieb%d", business), money(3000 + goods[static_cast<std::size_t>(business)].standardPrice * 4, 4 + business % 5));
    }
    ini.section("Baukosten Betriebe");
    for (int business = 0; business < 19; ++business) {
        ini.keyInts(format("Betrieb%d", business), {kWood, 20 + business, kBricks, 30 + 2 * business, kMetal, 4 + business % 4});
    }
    ini.section("Hausbau Kosten");
    for (std::size_t b = 0; b < kBuildingKeys.size(); ++b) {
        ini.keyInts(kBuildingKeys[b], money(1500 * kBuildingSize[b], 2 + kBuildingSize[b]));
    }
    ini.section("Hausbau Waren");
    for (std::size_t b = 0; b < kBuildingKeys.size(); ++b) {
        const int size = kBuildingSize[b];
        ini.keyInts(kBuildingKeys[b], {kWood, 10 * size, kBricks, 15 * size, kMetal, 2 * size, kPitch, size});
    }
    ini.section("AusbauKosten");
    for (std::size_t u = 0; u < kUpgradeKeys.size(); ++u) {
        ini.keyInts(kUpgradeKeys[u], money(20000 + 5000 * static_cast<int>(u), 20 + static_cast<int>(u)));
    }
    ini.section("AusbauWaren");
    for (std::size_t u = 0; u < kUpgradeKeys.size(); ++u) {
        const int step = static_cast<int>(u) + 1;
        ini.keyInts(kUpgradeKeys[u], {kWood, 100 + 20 * step, kBricks, 150 + 30 * step, kMetal, 20 + 5 * step});
    }

    ini.section("Bauquotient_Mod");
    ini.keyInts("Neubauwert", {4000, 3500, 3000});
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.keyReal(format("Ware%zu_MOD", g), kBuildModifier[g]);
    }

    ini.section("Data");
    ini.key("Faktor", 1);
    ini.keyReals("Lagermiete", {0.1, 0.15, 0.2});
    ini.key("1Fass", 1000);
    ini.key("StartFabriken", 20);
    ini.key("Mieter", 100);
    ini.key("Grundkosten", 50);
    ini.key("Lohn", 5);
    ini.key("WachmannLohn", 6);
    ini.key("VerwalterLohn", 50);
    ini.key("VorratTage", 15);
    ini.key("ConvoyStaticTrader", 2);
    ini.key("ConvoyDynamicTrader", 3);
    ini.key("MinAreaFactor", 10);
    ini.key("BasicCapacity", 1000);
    ini.section("Time");
    ini.key("Verkaufszeit", 64);
    ini.key("Einkaufszeit", 64);
    ini.key("Hafenzeit", 128);
    ini.key("KiUpdateConvoySize", 7680);
    ini.section("Cart");
    ini.key("Capacity", 100);
    ini.key("DailyCosts", 20);
    ini.key("ConstructionCostsWorker", 5000);
    ini.key("ConstructionCostsMaterial", 3000);
    ini.key("ConstructionTime", 10);
    ini.keyInts("ConstructionGoods", {kWood, 20, kMetal, 4, kHemp, 6});
    ini.section("Regionalwaren");
    const std::array<int, 8> regional = {18, 4, 7, 18, 5, 12, 16, 14};
    for (std::size_t region = 0; region < regional.size(); ++region) {
        ini.key(format("Region%zu", region), regional[region]);
    }
    return ini.text();
}

} // namespace Worldgen
