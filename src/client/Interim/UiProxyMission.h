#pragma once
// Stand-in for the mission proxy until the UI data layer exists: the flag that the game shows it,
// which the game proxy sets, and the queue of mission dialogs waiting to be shown, one at a time.
// Each change, each queued dialog and each dialog it opens is logged
// ("UiProxyMission::setGameShown(0)", "UiProxyMission::queueDialog(12, 0)",
// "UiProxyMission::showNextPending(12, 0)", missions by their network id).
// It is the GUI player's mission host while it has a client: the mission panels' questions are
// logged ("UiProxyMission::listMissions(1, 2)") and answered with no missions until the mission
// proxy lists them; the town name comes from the town list, and the mission signal is read.

#include "core/RefPtr.h"
#include "database/Traders/Mission.h"
#include "services/gui/MissionHost.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace NGFxGUI {
class CGFxPlayer;
} // namespace NGFxGUI

namespace Client {

class ClientData;

class UiProxyMission : public NGFxGUI::MissionHost {
public:
    UiProxyMission() = default;
    UiProxyMission(const UiProxyMission&) = delete;
    UiProxyMission& operator=(const UiProxyMission&) = delete;
    ~UiProxyMission() override;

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
    // Keeps the client and becomes its GUI player's mission host.
    void setClient(ClientData* client);
    // The client's shutdown: no client, no dialogs waiting, no longer the mission host (logged).
    void reset();

    // The mission panels' questions and choices.
    std::vector<NGFxGUI::MissionEntry> listMissions(std::int32_t mode, std::int32_t stateMask) override;
    std::optional<NGFxGUI::MissionState> missionInfo(std::int32_t id) override;
    std::u16string missionTitle(std::int32_t id) override;
    std::int32_t missionAvatar(std::int32_t id) override;
    std::uint32_t missionDetails(std::int32_t id, std::u16string& text, bool makeCurrent) override;
    std::uint32_t detailButtons(std::int32_t id, std::u16string& text) override;
    bool isListed(std::int32_t id) override;
    void acceptMission(std::int32_t id) override;
    void abortOrDeleteMission(std::int32_t id) override;
    void fulfilMission(std::int32_t id) override;
    std::optional<NGFxGUI::TreasureMap> treasureMapInfo(std::int32_t id) override;
    // The name of the town the player is in; empty without one.
    std::u16string currentTownName() override;
    std::int32_t guildPlayerCount() override;
    std::u16string regionInfo() override;
    // Signal 63: a the change, b the mission.
    bool readMissionSignal(const Core::Message& message, std::int32_t& missionId, std::int32_t& change) override;

private:
    void leaveHost();

    ClientData* m_client = nullptr;
    Core::RefPtr<NGFxGUI::CGFxPlayer> m_player; // whose mission host this is
    // Opens the first waiting dialog.
    void showNextPending();

    bool m_gameShown = false;
    std::deque<PendingDialog> m_pending;
};

} // namespace Client
