#pragma once
#include "client/Action/Send/SendAction.h"
#include "database/Traders/Mission.h"

#include <cstdint>

namespace Client {

// The player's answer to a mission: action kind kEndMission ends it, the others go to the
// mission's logic.
class ActionMissionUserAction final : public SendAction<ActionMissionUserAction> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::MissionUserAction;
    static constexpr std::int32_t kEndMission = 7;

    ActionMissionUserAction(Database::Mission* mission, std::int32_t action, std::int32_t value, std::uint8_t flag)
        : m_mission(mission), m_action(action), m_value(value), m_flag(flag)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_mission);
        v.field(self.m_action, self.m_value, self.m_flag);
    }

private:
    Core::RefPtr<Database::Mission> m_mission;
    std::int32_t m_action;
    std::int32_t m_value;
    std::uint8_t m_flag;
};

} // namespace Client
