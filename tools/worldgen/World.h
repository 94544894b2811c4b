#pragma once
// The world the generator authors: its regions, towns, goods and the land ways between towns.
#include <array>
#include <string>
#include <vector>

namespace Worldgen {

struct Town {
    const char* name;   // in UTF-8, for the string tables
    int region;         // 1 to 7
    int x;              // town cell on the sea map (1024 x 512)
    int y;
    int seaDirection;   // 0 north, clockwise in eighths
    int townType;       // 1 village to 3 city
    int climate;        // 0 mild, 1 cool, 2 cold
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

struct Countryway {
    int townA;
    int townB;
    int wayTown; // -1 none
    int kind;    // 0 to 2
};

class World {
public:
    static constexpr int kSeaMapWidth = 1024;
    static constexpr int kSeaMapHeight = 512;

    static const std::vector<Town>& towns();
    static const std::array<Good, 20>& goods();
    static const std::vector<Countryway>& countryways();
    // The sea cell in front of a town, a few cells out in its sea direction.
    static std::array<int, 2> approachCell(const Town& town);
};

} // namespace Worldgen
