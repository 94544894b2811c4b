#pragma once
// An event over a stored event record (an election, a fire, an expedition ...) and the record
// that owns it (the world, a town, a hideout or a mission). The stored record carries the kind and
// the due step, so the schedule is saved with the world.
#include "core/RefPtr.h"
#include "server/Engine/Event.h"

#include <cstdint>

namespace Server {

// The work of a stored event: returns the next due step, or 0 when the event has finished. Each
// stored event's rule provides its specialisation.
template <class Owner, class Stored>
std::uint32_t runStoredEvent(ServerData& server, Owner& owner, Stored& stored);

template <class Owner, class Stored>
class DbEvent final : public Event {
public:
    DbEvent(Owner* owner, Stored* stored) : m_owner(owner), m_stored(stored) {}

    std::uint32_t kind() const override { return m_stored->kind(); }
    std::uint32_t dueStep() const override { return m_stored->dueTime(); }
    std::uint32_t execute(ServerData& server) override
    {
        const std::uint32_t next = runStoredEvent<Owner, Stored>(server, *m_owner, *m_stored);
        if (next != 0) {
            m_stored->setDueTime(next);
        }
        return next;
    }
    void setDueStep(std::uint32_t step) override { m_stored->setDueTime(step); }

    Owner* owner() const { return m_owner.get(); }
    Stored* stored() const { return m_stored.get(); }

private:
    Core::RefPtr<Owner> m_owner;
    Core::RefPtr<Stored> m_stored;
};

} // namespace Server
