// "/ini/shipdata.ini": five ship types from a small river boat to a large trader, each with its
// prices, materials, handling, the hull and sail geometry of every upgrade level, gun positions
// per gun group and its sails.
#include "Files.h"
#include "IniText.h"

#include <array>
#include <vector>

namespace Worldgen {

namespace {

constexpr int kWood = 0;
constexpr int kHemp = 3;
constexpr int kMetal = 8;
constexpr int kCloth = 10;
constexpr int kPitch = 15;
constexpr int kPelts = 16;

struct ShipType {
    const char* asset;
    int costs;
    int materialCosts;
    int wood; // the other materials scale with it
    int capacity;
    int hitPoints;
    int sailHitPoints;
    int dailyCosts;
    int speedMin;
    int speedMax;
    int handling;
    int river;     // 2: can go up rivers
    int upgrades;  // upgrade levels above the first
    double length; // hull length at level 0
    double beam;
    int masts; // sails
    bool initial;
};

// A ship with its materials at standard prices costs 20-200 coins a unit of room (21-38 here,
// 8,500 for the smallest to 56,000 for the largest). The small river boat holds almost as much
// as the crayer: the river towns live on what their few boats bring.
constexpr std::array<ShipType, 5> kTypes = {{
    {"snaikka", 6000, 4000, 40, 400, 400, 200, 20, 22, 32, 80, 2, 1, 14, 4, 1, true},
    {"crayer", 11000, 7000, 70, 450, 700, 350, 35, 20, 30, 70, 2, 2, 18, 5, 2, false},
    {"cog", 18000, 12000, 110, 800, 1200, 500, 60, 18, 27, 55, 1, 3, 24, 7, 1, true},
    {"hulk", 26000, 18000, 160, 1200, 1800, 650, 90, 16, 24, 45, 1, 3, 30, 9, 2, false},
    {"carrack", 40000, 26000, 220, 1500, 2600, 900, 130, 19, 29, 50, 1, 3, 34, 10, 3, false},
}};

} // namespace

std::string shipDataIni()
{
    IniText ini;
    ini.comment("Ship types, written by scripts/worldgen.");
    for (std::size_t n = 0; n < kTypes.size(); ++n) {
        const ShipType& type = kTypes[n];
        ini.section(format("Ship%02zu", n));
        ini.key("Costs", type.costs);
        ini.key("MatCosts", type.materialCosts);
        std::vector<std::int64_t> goods = {kWood,  type.wood,     kHemp,  type.wood / 4, kCloth,
                                           type.wood / 5, kPitch, type.wood / 8, kMetal, type.wood / 10};
        if (n + 1 == kTypes.size()) {
            // The largest ship's cabins are lined with pelts: a material that the yard takes from
            // the market as it comes, without holding the ship back for it.
            goods.insert(goods.end(), {kPelts, type.wood / 20});
        }
        ini.keyInts("Goods", goods);
        ini.key("Capacity", type.capacity);
        ini.key("MaxHp", type.hitPoints);
        ini.key("MaxSailHp", type.sailHitPoints);
        ini.key("DailyCosts", type.dailyCosts);
        ini.key("Vmin", type.speedMin);
        ini.key("Vmax", type.speedMax);
        ini.key("Wendig", type.handling);
        ini.key("Fluss", type.river);
        ini.key("Ausbau", type.upgrades);
        ini.key("Initial", type.initial ? 1 : 0);
        ini.key("BattleAsset", format("ship_%s_battle", type.asset));
        ini.key("SeaMapAsset", format("ship_%s", type.asset));

        // Each upgrade level lengthens the hull a little and raises the sails.
        for (int level = 0; level <= type.upgrades; ++level) {
            const double length = type.length * (1.0 + 0.1 * level);
            const double beam = type.beam * (1.0 + 0.05 * level);
            ini.keyReals(format("Hull%dLength", level), {length * 0.45, length * 0.35, length * 0.2});
            ini.keyReals(format("Hull%dWidth", level), {beam, beam * 0.6});
            ini.keyReal(format("Hull%dHeight", level), beam * 0.5);
            ini.keyReals(format("Sail%dOffset", level), {0, beam * 0.8, length * 0.05});
            ini.keyReals(format("Sail%dLength", level), {length * 0.5, length * 0.4, length * 0.3});
            ini.keyReal(format("Sail%dHeight", level), length * 0.6);
            std::vector<std::int64_t> kinds;
            for (int mast = 0; mast < 3; ++mast) {
                kinds.push_back(mast < type.masts ? (mast + level) % 5 : 255);
            }
            ini.keyInts(format("Sail%dType", level), kinds);
        }
        for (int level = 1; level <= type.upgrades; ++level) {
            ini.key(format("CapacityLoss%d", level), type.capacity / 20 * level);
        }

        // Gun group g holds the guns added at upgrade level g, two more a side each level.
        for (int group = 0; group <= type.upgrades && group < 4; ++group) {
            const int guns = 2 + 2 * group;
            for (int slot = 0; slot < guns; ++slot) {
                const double along = type.length * (0.3 - 0.6 * (slot / 2) / guns);
                const double side = (slot % 2 == 0 ? 1 : -1) * type.beam * 0.5;
                ini.keyReals(format("Gun%dPos%d", group, slot), {side, type.beam * 0.3 + 0.25 * group, along});
            }
        }
        for (int sail = 0; sail < type.masts; ++sail) {
            ini.key(format("SailType%d", sail), sail % 5);
            ini.key(format("SailTrans%d", sail), format("sail_%s_%d", type.asset, sail));
        }
    }
    return ini.text();
}

} // namespace Worldgen
