#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Mission.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// A player's answer to one of his missions: action kGiveUp gives the mission up, every other
// goes to the mission's logic with the value and the flag.
struct MissionUserActionRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::MissionUserAction;
    static constexpr std::int32_t kGiveUp = 7;

    Core::RefPtr<Database::Mission> mission{};
    std::int32_t action = 0;
    std::int32_t value = 0;
    std::uint8_t flag = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.mission);
        v.field(self.action, self.value, self.flag);
    }
};

} // namespace Shared
