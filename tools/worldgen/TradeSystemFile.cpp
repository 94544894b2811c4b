// "/ini/tradesystem.ini": standard prices, price curves, goods classes, consumption, production,
// raw materials, construction costs, wages and times, carts and regional goods.
#include "Files.h"
#include "IniText.h"
#include "World.h"

#include <algorithm>
#include <array>

namespace Worldgen {

namespace {

constexpr int kWood = 0;
constexpr int kBricks = 1;
constexpr int kHemp = 3;
constexpr int kMetal = 8;
constexpr int kCloth = 10;
constexpr int kPitch = 15;

// The economy of the goods. Amounts are counted in thousandths of a unit ("1Fass" = 1000 make
// one load or barrel) per day; standard prices (World.cpp) lie within 10-1000 coins a unit.
//
// A unit is small: the rules' fixed amounts are large against the trade of a world of some
// 20,000 citizens counted in small units (a pirate clan falls only upon a convoy of more than 200
// units, a market keeps 5 units above its surplus before a computer convoy sails for it), and
// with a small unit a single ship of the computer traders regularly carries that much.
//
// A business of good g has `workers` workers, each making `output` thousandths a day; it pays
// "Grundkosten" a day and "Lohn" a worker. What a unit costs to make (that plus its inputs at
// standard prices) is 45-85% of the good's standard price, so every business pays its way.
//
// A new world starts every good 0-18 with the same number of workers (the town size choice x
// towns / 76, every worker keeping 4 citizens), so each good has 76 citizens per worker of it.
// `consumption` (hundredths of a thousandth a citizen and day) is chosen so that on day one the
// world makes 80-105% of what its citizens and its businesses use of every good, and businesses
// use at most half of what is made of any good. A worker then keeps a little less than the four
// citizens he brings: a town that grew beyond its workplaces runs short and shrinks back, and the
// shortages are what the computer traders found new businesses for. A town makes 40%-2500% of
// its own use of each of its own goods: the start economy lets the towns of rarely made goods
// grow on them, and the rest comes by sea. A citizen's day of goods is worth about 5 coins at
// standard prices, 1.2 of them food (grain, beer, stockfish, cheese, meat). Sample, 24 towns of
// 2500: Saltmere has 2616 citizens and makes 215 units of salt a day (uses 48), 70 of hemp (uses
// 16), 24 of meat (uses 6) and 215 of beer (uses 60); it eats 37 units of grain a day, which it
// buys.
//
// The basic need that a town market keeps back is eight days of a 2500-citizen town's use.
struct GoodEconomy {
    bool inLoads;    // heavy goods travel in loads, the others in barrels
    int workers;     // per business
    int output;      // per worker and day
    int consumption; // per citizen and day, hundredths of a thousandth
    double buildModifier;
};

constexpr std::array<GoodEconomy, 20> kEconomy = {{
    {true, 10, 1600, 1930, 1.0}, // wood
    {true, 12, 750, 1145, 1.0}, // bricks
    {true, 8, 1500, 1325, 1.0}, // grain
    {true, 10, 400, 610, 1.0}, // hemp
    {false, 6, 300, 330, 1.2}, // wool
    {true, 14, 300, 285, 1.2}, // ore
    {false, 6, 350, 480, 1.0}, // honey
    {true, 10, 1200, 1835, 1.0}, // salt
    {false, 15, 200, 305, 0.8}, // metal goods
    {false, 8, 125, 190, 1.0}, // mead
    {false, 10, 150, 170, 1.0}, // cloth
    {false, 8, 1500, 2110, 1.0}, // beer
    {false, 10, 200, 280, 1.0}, // stockfish
    {false, 12, 70, 105, 0.8}, // clothes
    {false, 8, 200, 280, 1.0}, // cheese
    {true, 8, 1000, 1530, 1.0}, // pitch
    {false, 6, 100, 125, 1.2}, // pelts
    {false, 10, 150, 210, 1.0}, // meat
    {false, 12, 100, 150, 1.0}, // wine
    // Spices: imported, no business. The world's import of a good grows each day by its use times
    // the world's citizens / 200,000 (whole units), so its use is high enough for a world of 800
    // citizens to import.
    {false, 0, 0, 250, 1.0},
}};
constexpr int kReferenceCitizens = 2500;
constexpr int kBasicNeedDays = 8;
// A shipyard town keeps back more of what ships are built of.
constexpr int kShipyardWood = 300;
constexpr int kShipyardMaterial = 75;

int basicNeed(std::size_t good)
{
    const int need = (kEconomy[good].consumption * kReferenceCitizens * kBasicNeedDays + 50000) / 100000;
    return need < 1 ? 1 : need;
}

struct Recipe {
    int good;
    std::vector<double> pairs; // raw good, units of it per unit made
};

const std::vector<Recipe>& recipes()
{
    static const std::vector<Recipe> kRecipes = {
        {8, {5, 0.5, 0, 0.25}},    {9, {6, 0.25}},  {10, {4, 0.5}},  {11, {2, 0.25}},
        {13, {10, 0.5, 16, 0.25}}, {14, {2, 0.25}}, {15, {0, 0.25}}, {17, {2, 0.5}},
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

// Construction money at the easiest difficulty: a business 2,000-20,000 coins (3,240-9,400 here)
// plus materials worth a fifth as much, a town building 1,000-30,000 (1,500-15,000), a building
// upgrade 10,000-100,000 (20,000-55,000); the harder difficulties pay 5/4, 3/2 and 2 times that.
// Materials come in amounts of 1-500 units.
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
                                          (kEconomy[g].inLoads ? "Last" : "Fass") + "," + (goods[g].farm ? "Hof" : "Stadt"));
    }
    ini.section("Warenverbrauch");
    ini.comment("thousandths of a unit per citizen and day");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.keyReal(format("Ware%zu_Verbrauch", g), kEconomy[g].consumption / 100.0);
    }
    ini.section("Produktion");
    ini.comment("workers of one business, and what they make together in thousandths of a unit a day");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.keyInts(format("Betrieb%zu", g), {kEconomy[g].workers, kEconomy[g].workers * kEconomy[g].output});
    }
    ini.section("Grundbedarf_Normal");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.key(format("Ware%zu_GB", g), basicNeed(g));
    }
    ini.section("Grundbedarf_Werft");
    ini.comment("a town with a shipyard reads its whole basic need here");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        const int g32 = static_cast<int>(g);
        const int extra = g32 == kWood ? kShipyardWood
                          : g32 == kHemp || g32 == kMetal || g32 == kCloth || g32 == kPitch ? kShipyardMaterial
                                                                                              : 0;
        ini.key(format("Ware%zu_GB", g), basicNeed(g) + extra);
    }
    ini.section("Minimalmengen");
    for (std::size_t g = 0; g < goods.size(); ++g) {
        ini.key(format("Ware%zu", g), std::max(1, basicNeed(g) / 4));
    }
    ini.section("Rohstoffbedarf");
    ini.comment("pairs of raw good and amount per unit");
    for (const Recipe& recipe : recipes()) {
        ini.keyReals(format("Ware%d_Bedarf", recipe.good), recipe.pairs);
    }

    ini.section("Bauplatzkosten");
    ini.comment("money at difficulty 0, 1, 2, duration, money at difficulty 3");
    for (int business = 0; business < 19; ++business) {
        ini.keyInts(format("Betrieb%d", business), money(3000 + goods[static_cast<std::size_t>(business)].standardPrice * 20, 4 + business % 5));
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
        ini.keyReal(format("Ware%zu_MOD", g), kEconomy[g].buildModifier);
    }

    ini.section("Data");
    ini.key("Faktor", 1);
    ini.keyReals("Lagermiete", {0.02, 0.03, 0.04});
    ini.key("1Fass", 1000);
    ini.key("StartFabriken", 20);
    ini.key("Mieter", 100);
    ini.key("Grundkosten", 50);
    ini.key("Lohn", 5);
    ini.key("WachmannLohn", 6);
    ini.key("VerwalterLohn", 50);
    ini.key("VorratTage", 15);
    // One convoy for each town trader and for each office of a merchant: a start convoy of three
    // ships already carries much of what a town of the bundled world ships a day, and a fleet its
    // trade cannot fill sells its ships off.
    ini.key("ConvoyStaticTrader", 1);
    ini.key("ConvoyDynamicTrader", 1);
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
