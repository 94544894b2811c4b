#pragma once
#include "core/RefPtr.h"
#include "database/EventWorldTrekAttack.h"
#include "database/Trek.h"
#include "database/World.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// attack new; world id; trek id; due time u32; byte u8. An attack on a land trek, as a world
// event.
class DbActionEventWorldTrekAttackCreate : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventWorldTrekAttackCreate;

    DbActionEventWorldTrekAttackCreate();
    DbActionEventWorldTrekAttackCreate(Database::World* world, Database::Trek* trek, std::uint32_t dueTime,
                                       std::uint8_t value);

    Database::EventWorldTrekAttack* attack() const { return m_attack.get(); }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::EventWorldTrekAttack> m_attack;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<Database::Trek> m_trek;
    std::uint32_t m_dueTime = 0;
    std::uint8_t m_value = 0;
};

} // namespace Shared
