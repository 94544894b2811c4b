#pragma once
#include "database/Dataset.h"

#include <cstdint>

namespace Database {

// A record of something that happens to the world at a planned world step.
class Event : public Dataset {
public:
    // Due time of an event that is not scheduled yet.
    static constexpr std::uint32_t kNotScheduled = 0xFFFFFFFF;

    // The class's kind number; a loaded event takes the stored one.
    std::uint32_t kind() const { return m_kind; }
    // World step at which the event is next due; 0 once it has finished.
    std::uint32_t dueTime() const { return m_dueTime; }
    void setDueTime(std::uint32_t step) { m_dueTime = step; }

    // Releases the records the event holds and clears those members, so that a world being
    // taken apart breaks the cycles through its events. Events that hold none do nothing.
    virtual void releaseHeldRecords() {}

protected:
    explicit Event(std::uint32_t kind) : m_kind(kind) {}
    ~Event() override = default;

    void setKind(std::uint32_t kind) { m_kind = kind; }

private:
    std::uint32_t m_kind;
    std::uint32_t m_dueTime = kNotScheduled;
};

} // namespace Database
