/*
 * Queues a dialog of the local player's mission: kind 2 goes to the video proxy by mission id,
 * other kinds to the mission proxy.
 */
#include "client/Action/Receive/ActionMessageMissionDialog.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionMessageMissionDialog::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    UiProxySet* proxies = reaction.proxies();
    // The mission is tested first, since the next test reads its trader.
    if (!m_mission || !reaction.isLocal(m_mission->trader()) || proxies == nullptr) {
        return;
    }
    if (m_dialog == kEventDialog) {
        proxies->video().queueVideo(UiProxyVideo::kMissionDialog, static_cast<std::int32_t>(m_mission->id()), 0);
    } else {
        proxies->mission().queueMissionDialog(m_mission.get(), m_dialog);
    }
}

} // namespace Client
