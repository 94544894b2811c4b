#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A captain's skill rises to a level; it never falls through this action.
class DbActionCaptainUpdateSkill : public FieldAction<DbActionCaptainUpdateSkill> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CaptainUpdateSkill;
    static constexpr std::uint8_t kSkills = 4;

    DbActionCaptainUpdateSkill() = default;
    // The sailing skill to the level.
    DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t level);
    DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t skill, std::uint8_t level);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_captain);
        v.field(self.m_skill, self.m_level);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Captain> m_captain;
    std::uint8_t m_skill = Database::Captain::kSailingSkill;
    std::uint8_t m_level = 0;
};

} // namespace Shared
