#pragma once
#include "core/RefPtr.h"
#include "database/Event.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Database {
class EventTownElection;
class Town;
} // namespace Database

namespace Shared {

// kind u8; event new (0 for a kind without a record class); town id; due time u32. A town's
// event: election, upgrade, petition, poor relief or menace.
class DbActionEventTownCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventTownCreate;

    DbActionEventTownCreate();
    // A fresh event of the kind; none (and kind 0) for a kind without a record class.
    DbActionEventTownCreate(Database::Town* town, std::uint8_t kind, std::uint32_t dueTime);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    // The four candidates from the town's index and region, the due time and the name counts of
    // the town's world: both sides build the same ones.
    static void setUpElection(Database::EventTownElection& election, const Database::Town& town,
                              std::uint32_t dueTime);

    Database::Event* event() const { return m_event.get(); }
    std::uint8_t kind() const { return m_kind; }

private:
    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_kind = 0;
    std::uint32_t m_dueTime = Database::Event::kNotScheduled;
};

} // namespace Shared
