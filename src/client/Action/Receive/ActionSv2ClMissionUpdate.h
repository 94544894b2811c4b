/*
 * Defines an action with its own type number whose single field is a mission reference.
 */
#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"
#include "core/RefPtr.h"
#include "database/Traders/Mission.h"

namespace Client {

// A mission's state changed: the mission screens show it anew.
class ActionSv2ClMissionUpdate : public ClientOnlyAction<ActionSv2ClMissionUpdate> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MissionUpdate;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClMissionUpdate(ClientData* client) : ReceivedAction(client) {}

    // Lists the fields for a visitor; Self is deduced, so the same list serves a const and a
    // changeable action.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_mission);
    }

    void execute(Shared::ActionContext& context) override;

    Database::Mission* mission() const { return m_mission.get(); }

private:
    // May be empty, which execute tests before it signals.
    Core::RefPtr<Database::Mission> m_mission;
};

} // namespace Client
