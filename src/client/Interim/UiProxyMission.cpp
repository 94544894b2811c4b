#include "client/Interim/UiProxyMission.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"

#include <string>

namespace Client {

void UiProxyMission::setGameShown(bool shown)
{
    Interim::logCall(std::string("UiProxyMission::setGameShown(") + (shown ? "1" : "0") + ")");
    m_gameShown = shown;
}

void UiProxyMission::queueDialog(Database::Mission* mission, std::uint32_t kind)
{
    Interim::logCall("UiProxyMission::queueDialog(" + Interim::idText(mission) + ", " + std::to_string(kind) + ")");
    if (kind > kLastDialogKind) {
        return;
    }
    const bool wasEmpty = m_pending.empty();
    m_pending.push_back({Core::RefPtr<Database::Mission>(mission), kind});
    if (wasEmpty) {
        showNextPending();
    }
}

// Stands for the mission dialog, the town choice list and the scenario-end screen.
void UiProxyMission::showNextPending()
{
    if (m_pending.empty()) {
        return;
    }
    const PendingDialog& first = m_pending.front();
    Interim::logCall("UiProxyMission::showNextPending(" + Interim::idText(first.mission.get()) + ", " +
                     std::to_string(first.kind) + ")");
}

void UiProxyMission::reset()
{
    Interim::logCall("UiProxyMission::reset");
    m_client = nullptr;
    m_pending.clear();
}

// Answers to dialogs, ahead of their proxy.
void UiProxyMission::sendMissionAnswer(bool accepted) { Interim::logCall(std::string("UiProxyMission::sendMissionAnswer(") + (accepted ? "1)" : "0)")); }
void UiProxyMission::abortOrDeleteMission(bool confirmed) { Interim::logCall(std::string("UiProxyMission::abortOrDeleteMission(") + (confirmed ? "1)" : "0)")); }

void UiProxyMission::sendUserAction(std::int32_t action)
{
    Interim::logCall("UiProxyMission::sendUserAction(" + std::to_string(action) + ")");
}

} // namespace Client
