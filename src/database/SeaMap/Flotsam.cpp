/*
 * Ties flotsam to its world's flotsam list: initialize enters it there, and unlinkFromSeaMap takes
 * it off the map and out of the list.
 */
#include "database/SeaMap/Flotsam.h"

#include "database/World/World.h"

namespace Database {

Flotsam::Flotsam() { m_node.setOwner(this); }

Flotsam::~Flotsam() = default;

void Flotsam::initialize(std::uint32_t value, std::uint32_t timerStep, World* world)
{
    m_value = value;
    m_timerStep = timerStep;
    if (!m_world && world != nullptr) {
        m_world = world;
        world->flotsam().emplace_back(this);
    }
}

void Flotsam::unlinkFromSeaMap()
{
    if (m_node.isLinked()) {
        m_node.unlink();
    }
    if (!m_world) {
        return;
    }
    // The local reference holds the world while its list is edited, since m_world is given up
    // first.
    const Core::RefPtr<World> world = std::move(m_world);
    RecordArray<Flotsam>& list = world->flotsam();
    const std::size_t index = indexOf(list, this);
    if (index != list.size()) {
        removeUnordered(list, index); // may release the last reference to this flotsam
    }
}

} // namespace Database
