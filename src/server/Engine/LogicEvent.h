#pragma once
// An event over one database record whose work is a rule of its kind: the daily town update, the
// periodic world updates, a convoy's pursuit, escort or repair wait, a ship under construction and
// the like. The event keeps its due step; the record is held as long as the event lives.
#include "core/RefPtr.h"
#include "server/Engine/Event.h"

#include <cstdint>

namespace Server {

// The work of logic event N over its record: returns the next due step, or 0 when the event has
// finished. Each kind's rule provides its specialisation.
template <class Record, std::uint32_t N>
std::uint32_t runLogicEvent(ServerData& server, Record& record, std::uint32_t due);

template <class Record, std::uint32_t N>
class LogicEvent final : public Event {
public:
    LogicEvent(Record* record, std::uint32_t due) : m_record(record), m_due(due) {}

    std::uint32_t kind() const override { return N; }
    std::uint32_t dueStep() const override { return m_due; }
    std::uint32_t execute(ServerData& server) override
    {
        m_due = runLogicEvent<Record, N>(server, *m_record, m_due);
        return m_due;
    }
    void setDueStep(std::uint32_t step) override { m_due = step; }

    Record* record() const { return m_record.get(); }

private:
    Core::RefPtr<Record> m_record;
    std::uint32_t m_due;
    std::uint32_t m_spare = 0;
};

} // namespace Server
