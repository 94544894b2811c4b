#pragma once
#include "core/RefPtr.h"
#include "database/Events/Event.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Database {
class EventTownElection;
} // namespace Database

namespace Shared {

// A town's event: election, upgrade, petition, poor relief or menace.
class DbActionEventTownCreate : public FieldAction<DbActionEventTownCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventTownCreate;

    DbActionEventTownCreate() = default;
    // A fresh event of the kind; none (and kind 0) for a kind without a record class.
    DbActionEventTownCreate(Database::Town* town, std::uint8_t kind, std::uint32_t dueTime);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_kind);
        // The kind chooses the event's class; the event is entered once the fields behind its id
        // are read.
        v.custom(self, writeEvent, readEvent);
    }

    void execute(ActionContext& context) override;

    // The four candidates from the town's index and region, the due time and the name counts of
    // the town's world: both sides build the same ones.
    static void setUpElection(Database::EventTownElection& election, const Database::Town& town,
                              std::uint32_t dueTime);

    Database::Event* event() const { return m_event.get(); }
    Database::Town* town() const { return m_town.get(); }
    std::uint8_t kind() const { return m_kind; }

private:
    static void writeEvent(const DbActionEventTownCreate& self, Translation& translation, ActionWriter& out);
    static void readEvent(DbActionEventTownCreate& self, Translation& translation, ActionReader& in);

    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_kind = 0;
    std::uint32_t m_dueTime = Database::Event::kNotScheduled;
};

} // namespace Shared
