#pragma once
// The mission proxy: the player's missions for the screens (the logbook's mission page, the
// mission panels of the town buildings, the mission and cancel dialogs, the town list and the
// scenario end), their texts from each mission's text class, and the player's decisions as
// mission user actions to the server. Mission dialogs arriving from the server wait in a queue
// and show one at a time. It is the GUI player's mission host while it has a client.

#include "core/RefPtr.h"
#include "database/Traders/Mission.h"
#include "services/gui/MissionHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Core {
class WideString;
} // namespace Core

namespace NGFxGUI {
class CGFxPlayer;
} // namespace NGFxGUI

namespace Client {

class ClientData;
class MissionText;
struct MissionChoiceRow;

// One listed mission.
struct MissionRow {
    std::int32_t id = 0;
    std::int32_t category = 0;
    std::int32_t state = 0;
    bool operator==(const MissionRow&) const = default;
};

// The part of the sea map a treasure map shows: its place and size as fractions of the sea map,
// the target inside it as fractions of the section, and the target's flag word with its bit 4.
struct TreasureMapSection {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    std::uint32_t flags = 0;
    bool flagBit = false;
};

class UiProxyMission : public NGFxGUI::MissionHost {
public:
    // Dialog kinds of the queue.
    static constexpr std::uint32_t kDialogMission = 0;
    static constexpr std::uint32_t kDialogTownList = 1;
    static constexpr std::uint32_t kDialogNothing = 2;
    static constexpr std::uint32_t kDialogScenarioEnd = 3;
    static constexpr std::uint32_t kLastDialogKind = kDialogScenarioEnd;
    // User action kinds.
    static constexpr std::int32_t kActionAccept = 0;
    static constexpr std::int32_t kActionCancel = 2;
    static constexpr std::int32_t kActionThree = 3;
    static constexpr std::int32_t kActionWithdraw = 4;
    static constexpr std::int32_t kActionNo = 5;
    static constexpr std::int32_t kActionYes = 6;
    static constexpr std::int32_t kActionRemove = 7;
    // Generic dialogs and windows.
    static constexpr std::int32_t kMissionDialog = 46;
    static constexpr std::int32_t kCancelDialog = 47;
    static constexpr std::uint32_t kTownListWindow = 27;
    static constexpr std::uint32_t kScenarioEndWindow = 62;
    // Answers of the text operations for a mission that is not there.
    static constexpr std::uint32_t kNoMission = 0x80000000u;
    // Bit 31 of a state mask takes missions of every town.
    static constexpr std::uint32_t kEveryTownBit = 0x80000000u;

    struct QueuedDialog {
        Core::RefPtr<Database::Mission> mission;
        std::uint32_t kind = 0;
    };

    UiProxyMission() = default;
    UiProxyMission(const UiProxyMission&) = delete;
    UiProxyMission& operator=(const UiProxyMission&) = delete;
    ~UiProxyMission() override;

    ClientData* client() const { return m_client; }
    // Keeps the client and becomes its GUI player's mission host.
    void setClient(ClientData* client);

    // Lists and texts.
    bool missionList(std::int32_t category, std::int32_t stateMask, std::vector<MissionRow>& rows) const;
    bool missionRow(std::int32_t id, MissionRow& row) const;
    std::uint32_t missionValue(std::int32_t id) const;
    bool isMissionHere(std::int32_t id) const;
    bool missionTitle(std::int32_t id, Core::WideString& text) const;
    std::uint32_t missionRunningText(std::int32_t id, Core::WideString& text) const;
    std::uint32_t missionOfferText(std::int32_t id, Core::WideString& text, bool select);
    bool campaignMissionText(Core::WideString& text);
    bool fillMissionDialog(Core::WideString& title, Core::WideString& text, std::vector<MissionChoiceRow>& options) const;
    std::pair<bool, bool> missionDialogHasOptions(Core::WideString& title, Core::WideString& text) const;
    bool missionExtra(std::int32_t value) const;
    // The held mission's title; true while that mission has not started to run out (state
    // below 3). Empty and false without a held mission.
    bool cancelDialogText(Core::WideString& text) const;
    bool treasureMapSection(std::int32_t id, TreasureMapSection& section) const;

    // Actions.
    void acceptMission(std::int32_t id) override;
    void cancelMission(std::int32_t id);
    void answerCancelDialog(bool yes);
    void sendMissionAction3(std::int32_t id);
    void withdrawOffer();
    void queueMissionDialog(Database::Mission* mission, std::uint32_t kind);
    void showMissionDialog();
    void sendMissionAnswer(bool yes, std::int32_t value);

    // The client's shutdown: no client, no held or queued mission, no longer the mission host.
    void reset();
    // The next main state: the campaign chapter, its code and flag are forgotten, the held and
    // queued missions released.
    void resetForState();

    // The campaign flag, which the game proxy sets while the game shows.
    bool gameShown() const { return m_campaign; }
    void setGameShown(bool shown) { m_campaign = shown; }
    const std::vector<QueuedDialog>& queuedDialogs() const { return m_queue; }
    Database::Mission* heldMission() const { return m_held.get(); }
    std::int32_t selectedOffer() const { return m_selectedOffer; }

    // The mission panels' questions and choices.
    std::vector<NGFxGUI::MissionEntry> listMissions(std::int32_t mode, std::int32_t stateMask) override;
    std::optional<NGFxGUI::MissionState> missionInfo(std::int32_t id) override;
    std::u16string missionTitle(std::int32_t id) override;
    std::int32_t missionAvatar(std::int32_t id) override;
    std::uint32_t missionDetails(std::int32_t id, std::u16string& text, bool makeCurrent) override;
    std::uint32_t detailButtons(std::int32_t id, std::u16string& text) override;
    bool isListed(std::int32_t id) override;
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
    Database::Mission* find(std::int32_t id) const;
    std::int32_t idOf(const Database::Mission& mission) const;
    MissionText* textOf(const Database::Mission& mission) const;
    std::int32_t categoryOf(const Database::Mission& mission) const;
    void push(Database::Mission* mission, std::int32_t kind, std::int32_t value) const;
    bool requestWindow(std::uint32_t window, bool open) const;

    ClientData* m_client = nullptr;
    Core::RefPtr<NGFxGUI::CGFxPlayer> m_player; // whose mission host this is
    std::vector<QueuedDialog> m_queue;
    Core::RefPtr<Database::Mission> m_held;
    std::int32_t m_selectedOffer = -1;
    std::int32_t m_chapter = 0;
    std::uint32_t m_campaignKey = 0;
    bool m_campaign = false;
};

} // namespace Client
