#pragma once
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/MissionRequests.h"

#include <cstdint>

namespace Client {

// The player's answer to a mission (Shared::MissionUserActionRequest): action kind kEndMission
// ends it, the others go to the mission's logic.
class ActionMissionUserAction final : public SendRequest<Shared::MissionUserActionRequest> {
public:
    static constexpr std::int32_t kEndMission = Shared::MissionUserActionRequest::kGiveUp;

    ActionMissionUserAction(Database::Mission* mission, std::int32_t action, std::int32_t value, std::uint8_t flag)
        : SendRequest({.mission = mission, .action = action, .value = value, .flag = flag})
    {
    }
};

} // namespace Client
