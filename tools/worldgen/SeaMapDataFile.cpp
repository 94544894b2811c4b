// "/ini/seamapdata.ini": movement and sight on the sea map, the town view's anchor points, sail
// limits, flotsam, storms and the band where expeditions leave the map.
#include "Files.h"
#include "IniText.h"
#include "World.h"

namespace Worldgen {

// Builds the text of the sea-map settings from fixed values, section by section, in a single
// IniText that is returned at the end. A key belongs to the section opened last, so order matters:
// SpeedFactor and Asset each occur under two sections with different meanings. Only the map's
// width and height come from World.
std::string seaMapDataIni()
{
    IniText ini;
    ini.comment("Sea-map constants, written by scripts/worldgen.");
    ini.section("SeaMapMovement");
    ini.keyReal("SpeedFactor", 0.1);
    ini.key("RangeOfVision1", 8);
    ini.key("RangeOfVision2", 12);
    ini.section("Ship");
    ini.key("CrewmenAtGun", 5);
    ini.section("TownView");
    ini.keyReal("AnchorPointOffset", 12);
    ini.keyReal("AnchorPointLength", 100);
    ini.section("Gui");
    ini.keyReal("SpeedFactor", 0.25);
    ini.key("SeaMapWidth", World::kSeaMapWidth);
    ini.key("SeaMapHeight", World::kSeaMapHeight);
    ini.key("SeaMapOffsetX", 0);
    ini.key("SeaMapOffsetZ", 0);
    ini.section("Sails");
    // The two lists pair up by position, and each step narrows the span by 10 around 45: the first
    // pair runs from 15 to 75, the last from 35 to 55. Keep both lists the same length.
    ini.keyReals("maxAngles", {75, 70, 65, 60, 55});
    ini.keyReals("minAngles", {15, 20, 25, 30, 35});
    ini.section("Flotsam");
    ini.key("GoodsAsset", "flotsam_barrel");
    ini.key("GoldAsset", "flotsam_chest");
    ini.key("MapAsset", "flotsam_bottle");
    ini.key("CastawayAsset", "flotsam_raft");
    ini.key("GoodsProb", 20);
    ini.key("GoldProb", 10);
    ini.key("MapProb", 10);
    ini.key("CastawayProb", 10);
    ini.key("CastawayReward", 100);
    ini.key("CastawayRewardHome", 1000);
    ini.section("Storm");
    ini.key("Asset", "storm_cloud");
    ini.keyReal("speedMin", 2);
    ini.keyReal("speedMax", 5);
    ini.keyReal("speedRotation", 0.2);
    ini.key("RadiusMin", 10);
    ini.key("RadiusMax", 15);
    ini.key("Probability", 10);
    ini.section("LittleFlag");
    ini.key("Asset", "flag_small");
    ini.section("Expedition");
    // The lower edge is a fixed row while the upper one follows the map's height, so a map of 440
    // rows or fewer would leave no band.
    ini.key("YMin", 440);
    ini.key("YMax", World::kSeaMapHeight);
    return ini.text();
}

} // namespace Worldgen
