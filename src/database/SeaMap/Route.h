#pragma once
#include "database/Record.h"
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>
#include <vector>

namespace Database {

// A path on the sea map (or the land map, for treks) as a list of cells; shared by the movers
// that follow it. Made by the route search and the creation of storms.
class Route : public Record<Route> {
public:
    static constexpr const char* kTypeName = "Route";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Length of the polyline: each step's length rounded to float and summed in point order.
    float getLength() const;

    std::vector<SeaMapCell>& points() { return m_points; }
    const std::vector<SeaMapCell>& points() const { return m_points; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_points);
    }

private:
    std::vector<SeaMapCell> m_points;
};

} // namespace Database
