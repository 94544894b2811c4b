#pragma once
#include "core/RefPtr.h"
#include "database/World/World.h"

namespace Database {

// The one owner of a game world: holds its root and takes the world apart when it goes (or is
// reset, or is given another world), so that every record the world reaches is freed even though
// its records refer to each other in cycles. Moving hands the world on; the moved-from owner is
// empty. A record that someone else still holds outlives the world as an empty shell.
class WorldOwner {
public:
    WorldOwner() = default;
    explicit WorldOwner(Core::RefPtr<World> world);
    ~WorldOwner();
    WorldOwner(WorldOwner&& other) noexcept;
    WorldOwner& operator=(WorldOwner&& other) noexcept;
    WorldOwner(const WorldOwner&) = delete;
    WorldOwner& operator=(const WorldOwner&) = delete;

    // Takes the world apart now; the owner is empty afterwards.
    void reset();

    World* get() const { return m_world.get(); }
    World& operator*() const { return *m_world; }
    World* operator->() const { return m_world.get(); }
    explicit operator bool() const { return static_cast<bool>(m_world); }

private:
    Core::RefPtr<World> m_world;
};

} // namespace Database
