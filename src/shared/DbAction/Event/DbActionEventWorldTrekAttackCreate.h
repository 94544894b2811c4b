/*
 * Carries a newly created trek attack with its world, trek, due time and value. The sender's
 * constructor makes the record, while a default-built action has none until its fields are read.
 * The attack's own members are set from the action's fields on execute, not before.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Fleet/Trek.h"
#include "database/World/World.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// An attack on a land trek, as a world event.
class DbActionEventWorldTrekAttackCreate : public FieldAction<DbActionEventWorldTrekAttackCreate> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventWorldTrekAttackCreate;

    DbActionEventWorldTrekAttackCreate() = default;
    DbActionEventWorldTrekAttackCreate(Database::World* world, Database::Trek* trek, std::uint32_t dueTime,
                                       std::uint8_t value);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // Writing and reading both walk this list, so a changed order changes the data format for
        // both sides.
        v.created(self.m_attack);
        v.id(self.m_world);
        v.id(self.m_trek);
        v.field(self.m_dueTime, self.m_value);
    }

    Database::EventWorldTrekAttack* attack() const { return m_attack.get(); }
    Database::World* world() const { return m_world.get(); }

    void execute(ActionContext& context) override;

private:
    // Empty after default construction; execute does nothing while it is.
    Core::RefPtr<Database::EventWorldTrekAttack> m_attack;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Trek> m_trek;
    std::uint32_t m_dueTime = 0;
    std::uint8_t m_value = 0;
};

} // namespace Shared
