#pragma once
// The navigation image of the sea map: its water, the graph nodes, the lane points (one near every
// harbour at least), and the checks that every town's sea cell is water, sees a node, and that the
// nodes form one graph.
#include <cstdint>
#include <string>
#include <vector>

namespace Worldgen {

struct TownPlace;

class SeaMap {
public:
    enum Kind : std::uint8_t { Land, Water, Node, Lane };

    static SeaMap generate();

    // A 24-bit bitmap, bottom-up rows, pixels from byte 54 (the width is a multiple of 4).
    std::string bitmap() const;
    // The river redirects in front of the river towns.
    std::string riverIni() const;
    std::vector<std::string> check() const;

    bool isWater(int x, int y) const;
    bool sees(int x0, int y0, int x1, int y1) const;
    std::size_t nodeCount() const { return m_nodes.size(); }

    struct Point {
        int x;
        int y;
    };
    const std::vector<Point>& nodes() const { return m_nodes; }

private:
    // Whether a lane point lies less than reach cells from the cell.
    bool hasLaneNear(int x, int y, int reach) const;
    // A lane point near the town's harbour, unless one lies near it already.
    void addHarbourLane(const TownPlace& town);

    Kind& at(int x, int y) { return m_cells[static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x)]; }
    Kind at(int x, int y) const { return m_cells[static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x)]; }
    bool openWater(int x, int y, int radius) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<Kind> m_cells;
    std::vector<Point> m_nodes;
};

} // namespace Worldgen
