/*
 * Registers the object with the client's GUI player as its mission host and answers what the
 * mission panels ask. setClient writes a plain pointer to this object into the player, and
 * leaveHost takes it out again on a change of client, on reset and on destruction. The mission
 * questions log their arguments and give empty answers, while currentTownName goes through the
 * client's proxy set to the town list. Dialogs run on a separate path: queueDialog appends to a
 * queue whose front entry is the one shown.
 */
#include "client/Interim/UiProxyMission.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "client/ClientData.h"
#include "client/GuiSignal.h"
#include "client/Ui/UiProxySet.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"

#include <string>

namespace Client {

// Ties the two sides' numbers together at compile time: readMissionSignal tests for
// GuiSignalId::Mission, while the GUI side has its own constant for the same message.
static_assert(GuiSignal::messageId(GuiSignalId::Mission) == NGFxGUI::kMissionSignalMessage);

namespace {

std::string idText(std::int32_t id) { return std::to_string(id); }

} // namespace

// The player is reference-counted and can outlive this object, so its missionHost pointer must be
// cleared here or it would dangle.
UiProxyMission::~UiProxyMission() { leaveHost(); }

void UiProxyMission::setClient(ClientData* client)
{
    // Must come before m_player is overwritten: afterwards the former player could no longer be
    // reached and would keep pointing here. Setting the same client again just leaves and
    // registers anew.
    leaveHost();
    m_client = client;
    m_player = client != nullptr ? client->getGuiPlayer() : nullptr;
    if (m_player) {
        m_player->missionHost = this;
    }
}

void UiProxyMission::leaveHost()
{
    // Another host may have registered with the player since; its pointer is left alone.
    if (m_player && m_player->missionHost == this) {
        m_player->missionHost = nullptr;
    }
    m_player.reset();
}

void UiProxyMission::setGameShown(bool shown)
{
    Interim::logCall(std::string("UiProxyMission::setGameShown(") + (shown ? "1" : "0") + ")");
    m_gameShown = shown;
}

void UiProxyMission::queueDialog(Database::Mission* mission, std::uint32_t kind)
{
    Interim::logCall("UiProxyMission::queueDialog(" + Interim::idText(mission) + ", " + std::to_string(kind) + ")");
    // The call is logged even when the kind is refused. Kind 3 is still queued, 4 is not.
    if (kind > kLastDialogKind) {
        return;
    }
    // Taken before the push, since afterwards the queue is never empty. The first dialog is shown
    // at once; a second one queued behind it only waits.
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
    // The entry is read, not removed: it stays at the front while shown, which keeps the queue
    // non-empty and makes later dialogs wait.
    const PendingDialog& first = m_pending.front();
    Interim::logCall("UiProxyMission::showNextPending(" + Interim::idText(first.mission.get()) + ", " +
                     std::to_string(first.kind) + ")");
}

void UiProxyMission::reset()
{
    Interim::logCall("UiProxyMission::reset");
    // Works from m_player, not m_client, so it doesn't depend on the client still being set. The
    // game-shown flag is not touched by a reset.
    leaveHost();
    m_client = nullptr;
    m_pending.clear();
}

// The mission panels' questions, ahead of the proxy's mission lists: no mission is known.
std::vector<NGFxGUI::MissionEntry> UiProxyMission::listMissions(std::int32_t mode, std::int32_t stateMask)
{
    Interim::logCall("UiProxyMission::listMissions(" + idText(mode) + ", " + idText(stateMask) + ")");
    return {};
}

std::optional<NGFxGUI::MissionState> UiProxyMission::missionInfo(std::int32_t id)
{
    Interim::logCall("UiProxyMission::missionInfo(" + idText(id) + ")");
    return std::nullopt;
}

std::u16string UiProxyMission::missionTitle(std::int32_t id)
{
    Interim::logCall("UiProxyMission::missionTitle(" + idText(id) + ")");
    return {};
}

std::int32_t UiProxyMission::missionAvatar(std::int32_t id)
{
    Interim::logCall("UiProxyMission::missionAvatar(" + idText(id) + ")");
    return 0;
}

std::uint32_t UiProxyMission::missionDetails(std::int32_t id, std::u16string& text, bool makeCurrent)
{
    Interim::logCall("UiProxyMission::missionDetails(" + idText(id) + ", " + (makeCurrent ? "1" : "0") + ")");
    // The caller's string is emptied so that text from an earlier mission can't pass for this
    // one's.
    text.clear();
    return 0;
}

std::uint32_t UiProxyMission::detailButtons(std::int32_t id, std::u16string& text)
{
    Interim::logCall("UiProxyMission::detailButtons(" + idText(id) + ")");
    text.clear();
    return 0;
}

bool UiProxyMission::isListed(std::int32_t id)
{
    Interim::logCall("UiProxyMission::isListed(" + idText(id) + ")");
    return false;
}

void UiProxyMission::acceptMission(std::int32_t id) { Interim::logCall("UiProxyMission::acceptMission(" + idText(id) + ")"); }

void UiProxyMission::abortOrDeleteMission(std::int32_t id)
{
    // The "id " in the text tells this overload from the one taking a bool: mission 1 logs "(id
    // 1)", a confirmed answer logs "(1)".
    Interim::logCall("UiProxyMission::abortOrDeleteMission(id " + idText(id) + ")");
}

void UiProxyMission::fulfilMission(std::int32_t id) { Interim::logCall("UiProxyMission::fulfilMission(" + idText(id) + ")"); }

std::optional<NGFxGUI::TreasureMap> UiProxyMission::treasureMapInfo(std::int32_t id)
{
    Interim::logCall("UiProxyMission::treasureMapInfo(" + idText(id) + ")");
    return std::nullopt;
}

std::u16string UiProxyMission::currentTownName()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return {};
    }
    const UiProxyTownList& towns = proxies->townList();
    std::string key;
    // The key is an out parameter; if it is still empty after the call, the result is an empty
    // name and no text is looked up.
    towns.townNameKey(towns.currentTownIndex(), key);
    return key.empty() ? std::u16string() : std::u16string(Core::fromTextId(key.c_str()).view());
}

// The guild proxy's player record and the town gate's region overview come with their proxies.
std::int32_t UiProxyMission::guildPlayerCount()
{
    Interim::logCall("UiProxyMission::guildPlayerCount");
    return 0;
}

std::u16string UiProxyMission::regionInfo()
{
    Interim::logCall("UiProxyMission::regionInfo");
    return {};
}

bool UiProxyMission::readMissionSignal(const Core::Message& message, std::int32_t& missionId, std::int32_t& change)
{
    // The cast gives null for a message of another type. On false both out parameters keep their
    // former values, so callers must test the result first.
    const auto* signal = dynamic_cast<const GuiSignal*>(&message);
    if (signal == nullptr || signal->signal() != GuiSignalId::Mission) {
        return false;
    }
    // A signal with a = 2 and b = 12 gives mission 12 and change 2.
    missionId = signal->b();
    change = signal->a();
    return true;
}

// Answers to dialogs, ahead of their proxy.
void UiProxyMission::sendMissionAnswer(bool accepted) { Interim::logCall(std::string("UiProxyMission::sendMissionAnswer(") + (accepted ? "1)" : "0)")); }
void UiProxyMission::abortOrDeleteMission(bool confirmed) { Interim::logCall(std::string("UiProxyMission::abortOrDeleteMission(") + (confirmed ? "1)" : "0)")); }

void UiProxyMission::sendUserAction(std::int32_t action)
{
    Interim::logCall("UiProxyMission::sendUserAction(" + std::to_string(action) + ")");
}

} // namespace Client
