#pragma once
#include "core/RefPtr.h"
#include "database/EventWorldEldermanEvent.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// event new as u32 (0: nothing follows); world id; state u32; due time u32; type u8; first key
// u32; waiting step u32. An elder event of the world; its second key starts at 0xFFFFFFFF.
class DbActionEventEldermanEventCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventEldermanEventCreate;
    static constexpr std::uint32_t kNoSecondKey = 0xFFFFFFFF;

    DbActionEventEldermanEventCreate();
    DbActionEventEldermanEventCreate(Database::World* world, std::uint8_t type, std::uint32_t state,
                                     std::uint32_t firstKey, std::uint32_t waitingStep, std::uint32_t dueTime);

    Database::EventWorldEldermanEvent* event() const { return m_event.get(); }

    // Both sides' executes call it before their own work.
    void apply();

    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    // The event is entered under the id it carries: a mapped id refuses a peer's stream.
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::EventWorldEldermanEvent> m_event;
    Core::RefPtr<Database::World> m_world;
    std::uint32_t m_state = 0;
    std::uint32_t m_dueTime = 0;
    std::uint8_t m_type = 0;
    std::uint32_t m_firstKey = 0;
    std::uint32_t m_waitingStep = 0;
};

} // namespace Shared
