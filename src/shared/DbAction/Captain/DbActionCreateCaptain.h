/*
 * Carries a new captain's town, optional convoy, skills and attributes from the code that orders
 * him to execute, which puts him in force. The fields template takes Self as a parameter, so one
 * list of members serves both a const and a mutable action.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <array>

namespace Shared {

// A new captain, waiting in a town or commanding a convoy; in force before the actions queued
// after it.
class DbActionCreateCaptain : public FieldAction<DbActionCreateCaptain> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CreateCaptain;
    static constexpr bool kExecuteAtOnce = true;
    using Skills = std::array<std::uint8_t, Database::Captain::kSkillCount>;

    DbActionCreateCaptain() = default;
    // Creates the captain record.
    DbActionCreateCaptain(Database::Town* town, const Database::ByteTriple& attributes, const Skills& skills,
                          Database::Convoy* convoy = nullptr);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        v.id(self.m_convoy);
        // The captain begins with this action, hence created; the town and convoy are existing
        // records and go by id.
        v.created(self.m_captain);
        // One value at a time in array order, kSkillCount in all, with no count ahead of them.
        for (auto& skill : self.m_skills) {
            v.field(skill);
        }
        v.field(self.m_attributes);
    }

    void execute(ActionContext& context) override;

    Database::Captain* captain() const { return m_captain.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Captain> m_captain;
    Database::ByteTriple m_attributes;
    Skills m_skills = {};
};

} // namespace Shared
