#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The writer sends the event's values as they are when the stream is written; the reading side
// applies them to the event, when it is an elder event, as the action executes, in stream order.
class DbActionEventEldermanEventUpdate : public FieldAction<DbActionEventEldermanEventUpdate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventEldermanEventUpdate;

    DbActionEventEldermanEventUpdate() = default;
    explicit DbActionEventEldermanEventUpdate(Database::EventWorldEldermanEvent* event);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // Written from the event rather than from members; read by the id itself (0 ends the
        // action, an id of another record still carries the values).
        v.custom(self, writeValues, readValues);
    }

    void execute(ActionContext& context) override;

private:
    static void writeValues(const DbActionEventEldermanEventUpdate& self, Translation& translation,
                            ActionWriter& out);
    static void readValues(DbActionEventEldermanEventUpdate& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::EventWorldEldermanEvent> m_event;
    std::uint32_t m_dueTime = 0;
    std::uint32_t m_secondKey = 0;
    std::uint32_t m_firstKey = 0;
    std::uint8_t m_type = 0;
    std::uint8_t m_state = 0;
    bool m_read = false; // the values came from the stream
};

} // namespace Shared
