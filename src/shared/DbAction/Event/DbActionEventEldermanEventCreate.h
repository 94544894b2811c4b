/*
 * Describes a new elder event by its record, the world it joins and its starting values. The same
 * field list writes and reads them, and execute hands over to apply, which does the work.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// An elder event of the world; its second key starts at 0xFFFFFFFF.
class DbActionEventEldermanEventCreate : public FieldAction<DbActionEventEldermanEventCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventEldermanEventCreate;
    static constexpr std::uint32_t kNoSecondKey = 0xFFFFFFFF;

    DbActionEventEldermanEventCreate() = default;
    DbActionEventEldermanEventCreate(Database::World* world, std::uint8_t type, std::uint32_t state,
                                     std::uint32_t firstKey, std::uint32_t waitingStep, std::uint32_t dueTime);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_event);
        // With no event the list ends here on both sides, so neither a world nor values follow in
        // the stream.
        if (!self.m_event) {
            return;
        }
        v.id(self.m_world);
        // The second key is not sent, since apply sets it to kNoSecondKey on each side.
        v.field(self.m_state, self.m_dueTime, self.m_type, self.m_firstKey, self.m_waitingStep);
    }

    Database::EventWorldEldermanEvent* event() const { return m_event.get(); }
    Database::World* world() const { return m_world.get(); }

    // Both sides' executes call it before their own work.
    void apply();

    void execute(ActionContext&) override { apply(); }

private:
    // Made by the constructor with values; null after default construction until the stream
    // supplies it.
    Core::RefPtr<Database::EventWorldEldermanEvent> m_event;
    Core::RefPtr<Database::World> m_world;
    std::uint32_t m_state = 0;
    std::uint32_t m_dueTime = 0;
    std::uint8_t m_type = 0;
    std::uint32_t m_firstKey = 0;
    std::uint32_t m_waitingStep = 0;
};

} // namespace Shared
