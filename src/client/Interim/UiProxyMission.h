#pragma once
// Stand-in for the mission proxy until the UI data layer exists: the flag that the game shows it,
// which the game proxy sets, and the queue of mission dialogs waiting to be shown, one at a time.
// Each change, each queued dialog and each dialog it opens is logged
// ("UiProxyMission::setGameShown(0)", "UiProxyMission::queueDialog(12, 0)",
// "UiProxyMission::showNextPending(12, 0)", missions by their network id).

#include "core/RefPtr.h"
#include "database/Traders/Mission.h"

#include <cstdint>
#include <deque>

namespace Client {

class ClientData;

class UiProxyMission {
public:
    // The answers to the mission questions (logged); they come with the mission proxy.
    void sendMissionAnswer(bool accepted);
    void abortOrDeleteMission(bool confirmed);
    // The user action of the tracked mission, sent when a building screen closes (logged
    // "UiProxyMission::sendUserAction(4)").
    void sendUserAction(std::int32_t action);
    // Dialog kinds above this one are not queued.
    static constexpr std::uint32_t kLastDialogKind = 3;

    struct PendingDialog {
        Core::RefPtr<Database::Mission> mission;
        std::uint32_t kind = 0;
    };

    bool gameShown() const { return m_gameShown; }
    void setGameShown(bool shown);

    // Queues the mission's dialog of a kind from 0 to 3 and opens it when no other was waiting;
    // larger kinds are ignored.
    void queueDialog(Database::Mission* mission, std::uint32_t kind);
    // The dialogs waiting, the one shown first.
    const std::deque<PendingDialog>& pendingDialogs() const { return m_pending; }
    // Drops every waiting dialog.
    void clear() { m_pending.clear(); }

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // The client's shutdown: no client and no dialogs waiting (logged).
    void reset();

private:
    ClientData* m_client = nullptr;
    // Opens the first waiting dialog.
    void showNextPending();

    bool m_gameShown = false;
    std::deque<PendingDialog> m_pending;
};

} // namespace Client
