#pragma once
#include "core/RefPtr.h"
#include "database/Captain.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// A captain's skill rises to a level; it never falls through this action.
class DbActionCaptainUpdateSkill : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::CaptainUpdateSkill;
    static constexpr std::uint8_t kSkills = 4;

    DbActionCaptainUpdateSkill();
    // The sailing skill to the level.
    DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t level);
    DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t skill, std::uint8_t level);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Captain> m_captain;
    std::uint8_t m_skill = Database::Captain::kSailingSkill;
    std::uint8_t m_level = 0;
};

} // namespace Shared
