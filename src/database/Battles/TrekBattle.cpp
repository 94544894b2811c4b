/*
 * Runs a trek battle record from set-up to release; the destructor releases too, so the map node
 * never outlives its owner in a list.
 */
#include "database/Battles/TrekBattle.h"

#include "database/Fleet/Trek.h"
#include "database/World/World.h"

namespace Database {

TrekBattle::TrekBattle() { m_mapNode.setOwner(this); }

TrekBattle::~TrekBattle() { release(); }

void TrekBattle::initialize(World* world, Trek* trek, float factor, std::uint8_t flag)
{
    m_world = world;
    m_trek = trek;
    // World time 1000 gives due step 1128.
    m_dueStep = world != nullptr ? world->worldTime() + kDuration : 0;
    m_factor = factor;
    m_flag = flag;
}

void TrekBattle::release()
{
    m_world.reset();
    m_trek.reset();
    m_mapNode.unlink();
    m_dueStep = 0;
}

} // namespace Database
