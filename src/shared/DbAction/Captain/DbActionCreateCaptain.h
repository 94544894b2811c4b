#pragma once
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Captain.h"
#include "database/Convoy.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

#include <array>

namespace Shared {

// A new captain, waiting in a town or commanding a convoy; in force before the actions queued
// after it.
class DbActionCreateCaptain : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CreateCaptain;
    using Skills = std::array<std::uint8_t, Database::Captain::kSkillCount>;

    DbActionCreateCaptain();
    // Creates the captain record.
    DbActionCreateCaptain(Database::Town* town, const Database::ByteTriple& attributes, const Skills& skills,
                          Database::Convoy* convoy = nullptr);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;
    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }

    Database::Captain* captain() const { return m_captain.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Captain> m_captain;
    Database::ByteTriple m_attributes;
    Skills m_skills = {};
};

} // namespace Shared
