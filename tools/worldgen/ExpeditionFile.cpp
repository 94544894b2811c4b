// "/ini/expedition.ini": the regions beyond the sea map and the ports expeditions sail to there,
// with the goods each sells and buys.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

// Writes a fixed header of map, region and port-size values, then one numbered section per row of
// the port table. The table is the only source of the ports, so a new row adds a section by
// itself, while the region count is a separate constant to keep in step.
struct Port {
    int region;
    int x;
    int y;
    int distance;
    std::array<int, 2> exports; // goods, 20 none
    std::array<int, 2> imports;
};

constexpr int kRegions = 6;

// Regions run from 0 to kRegions - 1, and the positions lie within the map size written below. A
// 20 stands only in the second place, so each port has at least one good to sell and one to buy.
const std::array<Port, 12> kPorts = {{
    {0, 60, 40, 80, {18, 20}, {3, 9}},
    {0, 110, 70, 95, {18, 14}, {9, 20}},
    {1, 170, 30, 120, {15, 20}, {3, 6}},
    {1, 205, 85, 130, {15, 17}, {12, 20}},
    {2, 250, 140, 150, {16, 20}, {6, 11}},
    {2, 300, 120, 165, {16, 19}, {9, 2}},
    {3, 350, 60, 180, {17, 20}, {4, 12}},
    {3, 395, 95, 190, {19, 17}, {11, 20}},
    {4, 430, 170, 210, {14, 20}, {2, 6}},
    {4, 470, 200, 225, {14, 16}, {3, 20}},
    {5, 495, 110, 240, {19, 20}, {4, 9}},
    {5, 520, 225, 260, {18, 15}, {12, 11}},
}};

} // namespace

std::string expeditionIni()
{
    IniText ini;
    ini.comment("Expedition destinations, written by scripts/worldgen.");
    ini.section("Map");
    ini.key("ExplorationDist", 25);
    ini.key("DefaultDuration", 17);
    ini.key("MapSizeX", 537);
    ini.key("MapSizeY", 251);
    ini.keyReal("IconPosX", 35);
    ini.keyReal("IconPosY", 470);
    ini.section("Regions");
    ini.key("Number", kRegions);
    ini.section("Portsize");
    ini.keyReal("Factor", 0.6);
    for (std::size_t n = 0; n < kPorts.size(); ++n) {
        const Port& port = kPorts[n];
        ini.section(format("Expedition%02zu", n));
        ini.key("Region", port.region);
        ini.key("XPos", port.x);
        ini.key("YPos", port.y);
        ini.key("Distance", port.distance);
        // Both slots are written even when one is empty: Expedition00 gets ExportA 18 and ExportB
        // 20.
        ini.key("ExportA", port.exports[0]);
        ini.key("ExportB", port.exports[1]);
        ini.key("ImportA", port.imports[0]);
        ini.key("ImportB", port.imports[1]);
    }
    return ini.text();
}

} // namespace Worldgen
