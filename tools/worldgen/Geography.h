#pragma once
// The shape of the world on the sea map: the land, its coasts and rivers, where each town sits and
// where its harbour lies, the land ways between towns, and the pirates' skerries and coves.
//
// The land is drawn from outlines the generator holds (a western island, the continent with its
// peninsula, eastern shore and the northern lands joined around the northern gulf, and islands),
// each roughened by a smooth noise so that coasts wind instead of running straight. Towns are
// put on the coast near the place the town table asks for; river towns at the head of a river
// that runs inland from the coast.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Worldgen {

struct Cell {
    int x = 0;
    int y = 0;
    friend bool operator==(Cell, Cell) = default;
};

struct TownPlace {
    Cell site;           // on land
    Cell approach;       // the harbour cell ships sail to, in water
    int seaDirection = 0; // 0 north, clockwise in eighths: where the water lies seen from the site
    bool river = false;
    // River towns: the river's stretch (x0, y0, x1, y1), the part that takes a ship to the town,
    // and the sea cell outside the river's mouth.
    std::array<int, 4> riverArea{};
    std::array<int, 4> riverTrigger{};
    Cell mouth;
};

struct LandWay {
    int townA;
    int townB;
    int kind;    // 0 to 2: road, track, path
    std::vector<Cell> points; // from town A's site to town B's, every point on land
};

struct Skerry {
    Cell site; // the water cell where the hideout lies
    const char* symbol;
};

class Geography {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 512;

    // The world, built once.
    static const Geography& world();

    bool isLand(int x, int y) const;
    bool isLand(Cell cell) const { return isLand(cell.x, cell.y); }
    // Cells of the sea-map grid that are water (the outside of the map is land).
    bool isWater(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight && !isLand(x, y); }

    const std::vector<TownPlace>& towns() const { return m_towns; }
    const std::vector<LandWay>& ways() const { return m_ways; }
    const std::vector<Skerry>& skerries() const { return m_skerries; }
    // Sea cells where a graph node keeps a strait or a river open to routes.
    const std::vector<Cell>& passageNodes() const { return m_passageNodes; }
    // What went wrong while building (a town without coast, towns of one land without a way).
    const std::vector<std::string>& problems() const { return m_problems; }

private:
    Geography();
    void drawLand();
    void dropSpecksAndLakes();
    void placeTowns();
    void placeSkerries();
    void placeStraitNodes();
    void buildWays();
    void setLand(int x, int y, bool land);

    std::vector<std::uint8_t> m_land;
    std::vector<TownPlace> m_towns;
    std::vector<LandWay> m_ways;
    std::vector<Skerry> m_skerries;
    std::vector<Cell> m_passageNodes;
    std::vector<std::string> m_problems;
};

} // namespace Worldgen
