#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"
#include "core/RefPtr.h"
#include "database/Traders/Mission.h"

#include <cstdint>

namespace Client {

// A mission of the local player wants one of its dialogs shown: the mission's event video for
// dialog kind 2, the mission proxy's dialog queue for the others.
class ActionMessageMissionDialog : public ClientOnlyAction<ActionMessageMissionDialog> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageMissionDialog;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;
    static constexpr std::uint32_t kEventDialog = 2;
    // The video proxy's event kind of a mission's event.
    static constexpr std::uint32_t kMissionEvent = 4;

    explicit ActionMessageMissionDialog(ClientData* client) : ReceivedAction(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_mission);
        v.field(self.m_dialog);
    }

    void execute(Shared::ActionContext& context) override;

    Database::Mission* mission() const { return m_mission.get(); }
    std::uint32_t dialog() const { return m_dialog; }

private:
    Core::RefPtr<Database::Mission> m_mission;
    std::uint32_t m_dialog = 0;
};

} // namespace Client
