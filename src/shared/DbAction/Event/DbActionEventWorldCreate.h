#pragma once
#include "core/RefPtr.h"
#include "database/Event.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// kind u8; event new (0 for a kind without a record class); world id; due time u32. A world
// event: a discovery or a research.
class DbActionEventWorldCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventWorldCreate;

    DbActionEventWorldCreate();
    // A fresh event of the kind; none (and kind 0) for a kind without a record class.
    DbActionEventWorldCreate(Database::World* world, std::uint8_t kind, std::uint32_t dueTime);

    Database::Event* event() const { return m_event.get(); }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Event> m_event;
    Core::RefPtr<Database::World> m_world;
    std::uint8_t m_kind = 0;
    std::uint32_t m_dueTime = Database::Event::kNotScheduled;
};

} // namespace Shared
