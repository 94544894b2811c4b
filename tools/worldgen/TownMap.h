#pragma once
// The map of one town ("/ini/townmap%02d.ini"): coasts, the market ring, three main roads from
// the market out past the outer wall, plot roads, two walls of four parts with gates on the main
// roads, locks and quay, building positions, anchors and decorations. The map is checked with
// the probes the town road code runs on it.
#include "Geometry.h"

#include <array>
#include <string>
#include <vector>

namespace Worldgen {

// A place on the map: position, heading (radians) and the byte of its line.
struct Placement {
    Point position;
    double heading = 0.0;
    int flag = 0;
};

struct Decoration {
    int group = 0;
    Point position;
    double turn = 0.0; // radians about the vertical
};

class TownMap {
public:
    static constexpr double kMapSize = 768.0;
    static constexpr std::size_t kWallParts = 4;
    static constexpr std::size_t kMainRoads = 3;

    // The map of a town: its shape varies with the index, the same index gives the same map.
    static TownMap generate(int town);

    // What the road code would refuse or skip; empty for a sound map.
    std::vector<std::string> check() const;
    std::string iniText(const std::string& townName, int town) const;

private:
    Point m_centre;
    double m_coastY = 0.0;
    double m_marketRadius = 0.0;
    double m_wallRadius = 0.0;
    std::array<double, kMainRoads> m_roadAngles{};

    std::array<Spline, 2> m_coasts;
    std::array<Spline, kMainRoads> m_mainRoads;
    Spline m_market;
    std::vector<Spline> m_plots;
    std::array<Spline, kWallParts> m_walls;
    std::array<Spline, kWallParts> m_outerWalls;
    Spline m_lock;
    Spline m_quayWall;
    std::array<std::vector<Placement>, 4> m_siteObjects; // market stands, cranes, piers, building sites
    std::array<Placement, 12> m_buildings;               // town buildings 23 to 33, then the office
    std::vector<Point> m_anchors;
    std::vector<Decoration> m_decorations;
};

} // namespace Worldgen
