#pragma once
// The world the generator authors: its regions, towns and goods.
#include <array>
#include <string>
#include <vector>

namespace Worldgen {

struct Town {
    const char* name;   // in UTF-8, for the string tables
    int region;         // 1 to 7
    int x;              // the wanted place on the sea map (1024 x 512); Geography puts the town
    int y;              // on the coast near it
    int seaDirection;   // 0 north, clockwise in eighths
    int townType;       // 1 village to 3 city
    int climate;        // the weather zone: 0 mild, 1 cool, 2 cold, 3 harsh, 4 arctic
    std::array<int, 4> production; // goods indexes
    bool river = false;
    bool closedWall = false;
    bool import = false;
};

struct Good {
    const char* name;  // Windows-1252
    const char* kind;  // "Basis", "Regional", "Veredelung" or "Import"
    bool farm;
    int standardPrice;
};

class World {
public:
    static constexpr int kSeaMapWidth = 1024;
    static constexpr int kSeaMapHeight = 512;

    static const std::vector<Town>& towns();
    static const std::array<Good, 20>& goods();
};

} // namespace Worldgen
