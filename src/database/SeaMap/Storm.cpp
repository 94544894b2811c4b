/*
 * Ties a storm to the sea map's list through its mover and to the world's storm list. Joining
 * makes world and storm refer to each other, and unlinkFromSeaMap ends both ties; the destructor
 * calls it as well.
 */
#include "database/SeaMap/Storm.h"

#include "database/World/World.h"

namespace Database {

Storm::Storm()
{
    m_mover.setOwner(this);
    m_mover.setSpeed(Mover::kMinimumSpeed);
}

Storm::~Storm() { unlinkFromSeaMap(); }

void Storm::attach(World* world, float speed, std::uint16_t radius)
{
    if (!m_world && world != nullptr) {
        m_world = world;
        world->storms().emplace_back(this);
    }
    m_radius = radius;
    m_mover.setSpeed(speed);
}

void Storm::unlinkFromSeaMap()
{
    if (m_mover.isLinked()) {
        m_mover.unlink();
    }
    if (!m_world) {
        return;
    }
    // The local reference keeps the world, and so the list being edited, alive until the function
    // returns.
    const Core::RefPtr<World> world = std::move(m_world);
    RecordArray<Storm>& storms = world->storms();
    const std::size_t index = indexOf(storms, this);
    // An index equal to the size means the storm was not in the list.
    if (index != storms.size()) {
        removeUnordered(storms, index); // may release the last reference to this storm
    }
}

bool Storm::covers(SeaMapCell cell) const
{
    if (!m_mover.isLinked()) {
        return false;
    }
    // Squared in 64 bits: two squares of far cells overflow 32.
    const std::int64_t dx = static_cast<std::int64_t>(m_mover.cell().x) - cell.x;
    const std::int64_t dy = static_cast<std::int64_t>(m_mover.cell().y) - cell.y;
    const std::int64_t radius = m_radius;
    // The edge counts as covered: with radius 5, a cell 3 across and 4 down gives 25 <= 25.
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace Database
