#pragma once
#include "core/RefPtr.h"
#include "database/EventWorldEldermanEvent.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// event id (0: nothing follows); then due time u32, second key u32, first key u32, type u8 and
// the state's low byte u8. The writer sends the event's values as they are when the stream is
// written; the reading side applies them to the event, when it is an elder event, as the action
// executes, in stream order.
class DbActionEventEldermanEventUpdate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventEldermanEventUpdate;

    DbActionEventEldermanEventUpdate();
    explicit DbActionEventEldermanEventUpdate(Database::EventWorldEldermanEvent* event);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::EventWorldEldermanEvent> m_event;
    std::uint32_t m_dueTime = 0;
    std::uint32_t m_secondKey = 0;
    std::uint32_t m_firstKey = 0;
    std::uint8_t m_type = 0;
    std::uint8_t m_state = 0;
    bool m_read = false; // the values came from the stream
};

} // namespace Shared
