#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// A record of something that happens to the world at a planned world step. Every event body
// begins with the event head: version byte 0, then version byte 0, the record id, the kind and
// the due time (14 bytes); an event class derives from Record<Class, Event>.
class Event : public Record<Event, Dataset> {
public:
    // Due time of an event that is not scheduled yet.
    static constexpr std::uint32_t kNotScheduled = 0xFFFFFFFF;

    // The class's kind number; a loaded event takes the stored one.
    std::uint32_t kind() const { return m_kind; }
    // World step at which the event is next due; 0 once it has finished.
    std::uint32_t dueTime() const { return m_dueTime; }
    void setDueTime(std::uint32_t step) { m_dueTime = step; }

    // Releases the records the event holds and clears those members, so that a world being
    // taken apart breaks the cycles through its events; members the class marks kept stay.
    void releaseHeldRecords() { dropReferences(); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        using Own = std::conditional_t<std::is_const_v<Self>, const Event, Event>;
        Own& event = self;
        v.field(event.m_kind, event.m_dueTime);
    }

protected:
    explicit Event(std::uint32_t kind) : m_kind(kind) {}
    ~Event() override = default;

private:
    std::uint32_t m_kind;
    std::uint32_t m_dueTime = kNotScheduled;
};

} // namespace Database
