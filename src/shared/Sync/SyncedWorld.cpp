/*
 * Keeps a world and the id map over its records in step. A server's records are numbered on
 * arrival, while join loads a save form and enters the ids stored in it; clientCopy chains
 * saveForm and join to build a second, separate world. Every path that drops a world goes through
 * reset, which empties the map first.
 */
#include "shared/Sync/SyncedWorld.h"

#include "services/serialization/ObjectBytes.h"

#include <utility>

namespace Shared {

SyncedWorld::SyncedWorld() : m_translation(std::make_unique<Translation>()) {}

SyncedWorld::~SyncedWorld() { reset(); }

SyncedWorld::SyncedWorld(SyncedWorld&& other) noexcept
    : m_translation(std::move(other.m_translation)), m_world(std::move(other.m_world))
{
}

SyncedWorld& SyncedWorld::operator=(SyncedWorld&& other) noexcept
{
    // Without this check, assigning to itself would reset and lose the world.
    if (this != &other) {
        reset();
        // This side's map is empty after reset, so no id of the old world passes to the other
        // side.
        std::swap(m_translation, other.m_translation);
        m_world = std::move(other.m_world);
    }
    return *this;
}

SyncedWorld SyncedWorld::server(Database::WorldOwner world)
{
    SyncedWorld synced;
    synced.m_world = std::move(world);
    (void)synced.m_translation->registerWorld(synced.m_world.get(), true); // numbering cannot be refused
    return synced;
}

SyncedWorld::JoinResult SyncedWorld::join(std::span<const std::uint8_t> saveForm)
{
    // The old world goes first, so a failed load leaves none either.
    reset();
    JoinResult result;
    Core::RefPtr<Database::World> loaded;
    result.load = Serialization::loadCheckedObjectFromBytes(saveForm.data(), static_cast<int>(saveForm.size()), loaded);
    if (!result.load.ok()) {
        return result;
    }
    m_world = Database::WorldOwner(std::move(loaded));
    result.ids = m_translation->registerWorld(m_world.get(), false);
    if (result.ids != Translation::AddResult::Ok) {
        reset();
    }
    return result;
}

SyncedWorld SyncedWorld::clientCopy() const
{
    SyncedWorld copy;
    if (m_world) {
        (void)copy.join(saveForm());
    }
    return copy;
}

std::vector<std::uint8_t> SyncedWorld::saveForm() const
{
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, m_world.get());
    return bytes;
}

void SyncedWorld::reset()
{
    if (m_translation) {
        m_translation->clear();
    }
    m_world.reset();
}

} // namespace Shared
