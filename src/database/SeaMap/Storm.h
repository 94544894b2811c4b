#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>

namespace Database {

class World;

// A storm: moves along a route on the sea map and covers the cells within its radius.
class Storm : public Record<Storm> {
public:
    static constexpr const char* kTypeName = "Storm";
    static constexpr std::uint32_t kTypeVersion = 0;

    Storm();
    ~Storm() override;

    // Joins the world's storm list unless the storm has a world already; the radius and the
    // speed are taken in either case.
    void attach(World* world, float speed, std::uint16_t radius);
    // Leaves the sea map's proximity list and the world's storm list.
    void unlinkFromSeaMap();
    // Whether the cell lies within the radius of the storm's cell while it is on the sea map.
    bool covers(SeaMapCell cell) const;

    World* world() const { return m_world.get(); }
    Mover& mover() { return m_mover; }
    const Mover& mover() const { return m_mover; }
    std::uint16_t radius() const { return m_radius; } // in sea-map cells

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_world, self.m_mover, self.m_radius);
    }

private:
    Core::RefPtr<World> m_world;
    Mover m_mover;
    std::uint16_t m_radius = 0;
};

} // namespace Database
