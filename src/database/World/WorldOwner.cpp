/*
 * Passes the world on by moving its reference; the destructor and move assignment both let go of a
 * held world through reset().
 */
#include "database/World/WorldOwner.h"

#include "database/Teardown.h"

#include <utility>

namespace Database {

WorldOwner::WorldOwner(Core::RefPtr<World> world) : m_world(std::move(world)) {}

WorldOwner::~WorldOwner() { reset(); }

WorldOwner::WorldOwner(WorldOwner&& other) noexcept : m_world(std::move(other.m_world)) {}

WorldOwner& WorldOwner::operator=(WorldOwner&& other) noexcept
{
    // Without this test, moving an owner onto itself would take its own world apart.
    if (this != &other) {
        reset();
        m_world = std::move(other.m_world);
    }
    return *this;
}

void WorldOwner::reset()
{
    // Empties the owner before the teardown starts.
    if (const Core::RefPtr<World> world = std::move(m_world)) {
        takeApart(world.get());
    }
}

} // namespace Database
