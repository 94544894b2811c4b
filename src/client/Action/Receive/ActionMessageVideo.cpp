/*
 * Plays an event video's speech for one player or for everyone, and may follow it with an advisor
 * hint.
 */
#include "client/Action/Receive/ActionMessageVideo.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Towns/Town.h"

namespace Client {

void ActionMessageVideo::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    const bool forEveryone = m_traderId == 0;
    UiProxyVideo* video = reaction.video();
    if ((!forEveryone && !reaction.isLocal(m_trader.get())) || video == nullptr) {
        return;
    }
    video->playEventSpeech(m_video, static_cast<std::int32_t>(m_parameter));
    if (forEveryone || m_video != kHomeTownVideo) {
        return;
    }
    const Database::Town* home = m_trader->homeTown.get();
    // Only the parameter's low byte is compared, so 0x0103 matches a home town with index 3.
    if (home != nullptr && (m_parameter & 0xFFu) == home->index) {
        video->playAdvisorHint(kHomeTownHint, static_cast<std::int32_t>(home->index));
    }
}

} // namespace Client
