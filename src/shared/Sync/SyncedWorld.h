#pragma once
#include "database/World/WorldOwner.h"
#include "services/serialization/Archives/Binary/LoadResult.h"
#include "shared/Sync/Translation.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Shared {

// A game world as one side of a game holds it: the world's owner and the Translation that names
// its records on the wire. The Translation lets go of its records before the world is taken
// apart. Moving hands both on (the Translation keeps its address); a moved-from one is only
// destroyed or assigned to.
class SyncedWorld {
public:
    // How a client's copy was read: the checked load of the save form, then the ids its records
    // carry entered in the Translation.
    struct JoinResult {
        Serialization::LoadResult load;
        Translation::AddResult ids = Translation::AddResult::Ok;

        bool ok() const { return load.ok() && ids == Translation::AddResult::Ok; }
    };

    // No world, an empty Translation.
    SyncedWorld();
    ~SyncedWorld();
    SyncedWorld(SyncedWorld&& other) noexcept;
    SyncedWorld& operator=(SyncedWorld&& other) noexcept;
    SyncedWorld(const SyncedWorld&) = delete;
    SyncedWorld& operator=(const SyncedWorld&) = delete;

    // The server's world: every record numbered in the fixed walking order.
    static SyncedWorld server(Database::WorldOwner world);

    // Replaces this side's world with a client's copy read from the world's save form as a
    // joining client reads it: as outside input, each record entered under the id it carries. A
    // refused copy leaves no world.
    [[nodiscard]] JoinResult join(std::span<const std::uint8_t> saveForm);
    // The copy a client joining this world makes; empty when this side holds no world.
    SyncedWorld clientCopy() const;

    std::vector<std::uint8_t> saveForm() const;

    // Unmaps every record, then takes the world apart.
    void reset();

    Database::World* world() const { return m_world.get(); }
    Database::World& operator*() const { return *m_world; }
    Database::World* operator->() const { return m_world.get(); }
    explicit operator bool() const { return static_cast<bool>(m_world); }
    Translation& translation() { return *m_translation; }
    const Translation& translation() const { return *m_translation; }

private:
    std::unique_ptr<Translation> m_translation;
    Database::WorldOwner m_world;
};

} // namespace Shared
