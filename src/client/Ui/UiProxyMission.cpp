/*
 * Turns mission ids from the screens into database missions, reads lists, texts and map sections
 * from them, and sends the player's decisions as user actions through the send queue. Ids go
 * through the client's translation table, and wording comes from the text object found for the
 * mission's kind. Dialogs enter by queueMissionDialog; the front one is shown and read by the
 * dialog text methods until sendMissionAnswer answers it, drops it and opens the next. A cancel
 * question instead holds its mission from cancelMission to answerCancelDialog. setClient has to
 * come first: without a client, lookups find nothing and no action is sent.
 */
#include "client/Ui/UiProxyMission.h"

#include "client/Action/Send/ActionMission.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignal.h"
#include "client/Interim/MissionText.h"
#include "client/Interim/MissionTextRegistry.h"
#include "client/MissionTextLookup.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/MT19937.h"
#include "core/WideString.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/Map/NavMap.h"
#include "shared/Sync/Translation.h"

#include <array>
#include <string>

namespace Client {

// The GUI library has its own constant for the mission signal's message id. If the two drifted
// apart, the panels would wait for a message the client never sends, so a mismatch stops the
// build.
static_assert(GuiSignal::messageId(GuiSignalId::Mission) == NGFxGUI::kMissionSignalMessage);

namespace {

// Compared by hash with a mission's kind key, so the spelling has to match the rule tables.
constexpr const char* kTreasureCode = "TM00";
// The campaign mission codes of chapters 2 to 7.
constexpr std::array<const char*, 6> kCampaignCodes = {"CM01", "CM02", "CM03", "CM04", "CM05", "CM06"};
// Subtracted from the chapter to index the codes above: chapter 4 gives index 2, "CM03".
constexpr std::int32_t kFirstCampaignChapter = 2;
constexpr std::uint32_t kStateRunning = 1;
constexpr std::uint32_t kLastMapState = 3;
constexpr std::uint32_t kStateOffered = 0;
constexpr std::uint32_t kFlagBit4 = 0x10;
// The section is this wide on the sea map; its target lies about in its middle.
constexpr float kSectionWidth = 0.146484375f;
// Has to stay half of kSectionWidth, or the target would no longer lie around the middle of the
// section.
constexpr float kHalfSection = 0.0732421875f;
// One thirtieth of the section width, the same share that the vertical offset takes as height /
// 30.
constexpr float kTargetJitter = 0.0048828125f;
// Dividing a 32-bit random number by this gives a value from 0 up to, but not including, 1.
constexpr double kTwoTo32 = 4294967296.0;

// A mission that has failed or succeeded has nothing left to abort, so it is removed without a
// question. Both cancelMission and answerCancelDialog decide by this test.
bool cancelsAtOnce(std::uint32_t state)
{
    return state == Database::Mission::kStateFailed || state == Database::Mission::kStateSucceeded;
}

std::u16string toU16(const Core::WideString& text) { return std::u16string(text.view()); }

} // namespace

// The player holds a plain pointer to this host, which would dangle if it were not taken back
// here.
UiProxyMission::~UiProxyMission() { leaveHost(); }

void UiProxyMission::setClient(ClientData* client)
{
    // The old player has to be left before m_player is overwritten, otherwise it would keep
    // pointing at this host. A null client therefore simply ends the hosting.
    leaveHost();
    m_client = client;
    m_player = client != nullptr ? client->getGuiPlayer() : nullptr;
    if (m_player) {
        m_player->missionHost = this;
    }
}

void UiProxyMission::leaveHost()
{
    // Cleared only while it still names this object, so a host that has since taken the place is
    // not thrown out.
    if (m_player && m_player->missionHost == this) {
        m_player->missionHost = nullptr;
    }
    m_player.reset();
}

// Gives null without a client or translation table, for an unknown id, and for an id that belongs
// to another type of record, which the dynamic_cast filters out. Callers have to check the result.
Database::Mission* UiProxyMission::find(std::int32_t id) const
{
    const Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
    Database::Data* data = ids != nullptr ? ids->find(static_cast<std::uint32_t>(id)) : nullptr;
    return dynamic_cast<Database::Mission*>(data);
}

// The reverse of find; 0 when there is no translation table.
std::int32_t UiProxyMission::idOf(const Database::Mission& mission) const
{
    const Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
    return ids != nullptr ? static_cast<std::int32_t>(ids->idOf(mission)) : 0;
}

// Null only when there is no mission or text registry to ask, that is, without a client or its
// registry. A kind the rule tables do not hold is looked up with a null name and still yields a
// text object.
MissionText* UiProxyMission::textOf(const Database::Mission& mission) const
{
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    const MissionTextRegistry* registry = m_client != nullptr ? m_client->getMissionTexts() : nullptr;
    if (registry == nullptr) {
        return nullptr;
    }
    const Shared::MissionData* kind = rules != nullptr ? rules->missionByHash(mission.kindKey()) : nullptr;
    return &findMissionText(rules, *registry, kind != nullptr ? kind->name : nullptr);
}

// A mission type the rule tables do not hold shows as "no category".
std::int32_t UiProxyMission::categoryOf(const Database::Mission& mission) const
{
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    const Shared::MissionData* kind = rules != nullptr ? rules->missionByHash(mission.kindKey()) : nullptr;
    return static_cast<std::int32_t>(kind != nullptr ? kind->category : Shared::MissionData::kNoCategory);
}

// The one way out for the player's decisions. A missing queue or mission drops the action
// silently, so callers get no sign of it. Without a state manager the action is sent for slot 0.
void UiProxyMission::push(Database::Mission* mission, std::int32_t kind, std::int32_t value) const
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (queue == nullptr || mission == nullptr) {
        return;
    }
    StateMgr* states = m_client->getStateMgr();
    const std::uint8_t slot = states != nullptr ? states->observation().localPlayerSlot() : 0;
    queue->push(new ActionMissionUserAction(mission, kind, value, slot));
}

bool UiProxyMission::requestWindow(std::uint32_t window, bool open) const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr && states->requestWindow(window, open);
}

// ---- Lists and texts ----

bool UiProxyMission::missionList(std::int32_t category, std::int32_t stateMask, std::vector<MissionRow>& rows) const
{
    // Cleared before any check, so a failed call leaves an empty list. listMissions relies on this
    // and ignores the result.
    rows.clear();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (player == nullptr || world == nullptr) {
        return false;
    }
    const Database::Town* town = states->observation().town();
    // The mask arrives signed but is tested bit by bit. With the every-town bit set it is a
    // negative number, hence the conversion.
    const auto mask = static_cast<std::uint32_t>(stateMask);
    const bool everyTown = (mask & kEveryTownBit) != 0;
    const Database::MissionBlock& block = world->missionBlock();
    // Unfinished missions come before finished ones, and each array is walked from its end, so the
    // last entry is listed first.
    for (const Database::RecordArray<Database::Mission>* list : {&block.missions, &block.finishedMissions}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            const Database::Mission* mission = it->get();
            if (mission == nullptr || mission->trader() != player) {
                continue;
            }
            if (!everyTown && !mission->objects().townCondition.matches(town)) {
                continue;
            }
            const std::int32_t kind = categoryOf(*mission);
            // A category of kNoCategory or above switches this filter off and lists every
            // category, so missions without a category cannot be asked for alone.
            if (kind != category && category < static_cast<std::int32_t>(Shared::MissionData::kNoCategory)) {
                continue;
            }
            const std::uint32_t state = mission->state();
            // The range test has to come first, as shifting a 32-bit value by 32 or more is
            // undefined. A mask of 0x5, for instance, takes states 0 and 2.
            if (state >= 32 || (mask & (1u << state)) == 0) {
                continue;
            }
            rows.push_back({idOf(*mission), kind, static_cast<std::int32_t>(state)});
        }
    }
    return true;
}

bool UiProxyMission::missionRow(std::int32_t id, MissionRow& row) const
{
    row = {};
    const Database::Mission* mission = find(id);
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    // Another trader's mission is treated like a missing one, and the row stays at its defaults.
    if (mission == nullptr || player == nullptr || mission->trader() != player) {
        return false;
    }
    row = {id, categoryOf(*mission), static_cast<std::int32_t>(mission->state())};
    return true;
}

// The answer 0 can mean either an unknown mission or one whose value is 0.
std::uint32_t UiProxyMission::missionValue(std::int32_t id) const
{
    const Database::Mission* mission = find(id);
    return mission != nullptr ? mission->objects().value : 0;
}

// False while the player is in no town, whatever the mission's condition says.
bool UiProxyMission::isMissionHere(std::int32_t id) const
{
    const Database::Mission* mission = find(id);
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    return mission != nullptr && town != nullptr && mission->objects().townCondition.matches(town);
}

bool UiProxyMission::missionTitle(std::int32_t id, Core::WideString& text) const
{
    const Database::Mission* mission = find(id);
    MissionText* words = mission != nullptr ? textOf(*mission) : nullptr;
    // On failure the caller's text is left as it was.
    if (words == nullptr) {
        return false;
    }
    words->title(mission, text);
    return true;
}

// The result is the text object's flag word. An unknown mission answers kNoMission, which is bit
// 31 alone, and leaves the text untouched.
std::uint32_t UiProxyMission::missionRunningText(std::int32_t id, Core::WideString& text) const
{
    const Database::Mission* mission = find(id);
    MissionText* words = mission != nullptr ? textOf(*mission) : nullptr;
    return words != nullptr ? words->runningText(mission, text) : kNoMission;
}

std::uint32_t UiProxyMission::missionOfferText(std::int32_t id, Core::WideString& text, bool select)
{
    const Database::Mission* mission = find(id);
    MissionText* words = mission != nullptr ? textOf(*mission) : nullptr;
    if (words == nullptr) {
        return kNoMission;
    }
    // Choosing another offer first withdraws the previous one. The new id has to be stored after
    // withdrawOffer, which resets the selection to -1. Asking again for the selected offer sends
    // nothing, and an id without a mission never changes the selection.
    if (select && id != m_selectedOffer) {
        withdrawOffer();
        m_selectedOffer = id;
    }
    return words->detailText(m_client, mission, text);
}

bool UiProxyMission::campaignMissionText(Core::WideString& text)
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    // Only answers while the game is shown and more than one player takes part.
    if (!m_campaign || world == nullptr || proxies == nullptr || proxies->net().playerCount() <= 1) {
        return false;
    }
    const std::int32_t chapter = world->campaignStage();
    if (chapter != m_chapter) {
        m_chapter = chapter;
        const std::int32_t code = chapter - kFirstCampaignChapter;
        if (code < 0 || code >= static_cast<std::int32_t>(kCampaignCodes.size())) {
            return false;
        }
        // The key is hashed when the chapter changes and kept for later calls: chapter 3 gives
        // index 1 and so the hash of "CM02".
        m_campaignKey = Shared::MissionData::hashName(kCampaignCodes[static_cast<std::size_t>(code)]);
    } else if (chapter < kFirstCampaignChapter) {
        return false;
    }
    // The first running mission of the chapter's kind is taken, whichever trader it belongs to;
    // missionList, by contrast, checks the owner.
    for (const auto& entry : world->missionBlock().missions) {
        const Database::Mission* mission = entry.get();
        if (mission != nullptr && mission->kindKey() == m_campaignKey && mission->state() == kStateRunning) {
            MissionText* words = textOf(*mission);
            if (words == nullptr) {
                return false;
            }
            words->detailText(m_client, mission, text);
            return true;
        }
    }
    return false;
}

bool UiProxyMission::fillMissionDialog(Core::WideString& title, Core::WideString& text,
                                       std::vector<MissionChoiceRow>& options) const
{
    // The open dialog always belongs to the front entry, which stays in the queue until it is
    // answered. Reading any other entry would show the text of a dialog still waiting.
    const Database::Mission* mission = m_queue.empty() ? nullptr : m_queue.front().mission.get();
    MissionText* words = mission != nullptr ? textOf(*mission) : nullptr;
    if (words == nullptr) {
        return false;
    }
    words->fillDialog(mission, title, text);
    words->fillChoiceList(mission, options);
    return true;
}

// The first value tells whether the texts were filled, the second whether there is at least one
// choice. The choices themselves are thrown away, so a caller that needs them uses
// fillMissionDialog.
std::pair<bool, bool> UiProxyMission::missionDialogHasOptions(Core::WideString& title, Core::WideString& text) const
{
    std::vector<MissionChoiceRow> options;
    const bool done = fillMissionDialog(title, text, options);
    return {done, !options.empty()};
}

bool UiProxyMission::missionExtra(std::int32_t value) const
{
    const Database::Mission* mission = m_queue.empty() ? nullptr : m_queue.front().mission.get();
    MissionText* words = mission != nullptr ? textOf(*mission) : nullptr;
    return words != nullptr && words->extra(mission, value);
}

bool UiProxyMission::cancelDialogText(Core::WideString& text) const
{
    text = Core::WideString();
    if (!m_held) {
        return false;
    }
    // Without a text object the title stays empty, yet the result still follows the mission's
    // state.
    if (MissionText* words = textOf(*m_held)) {
        words->title(m_held.get(), text);
    }
    return m_held->state() < Database::Mission::kStateNew;
}

bool UiProxyMission::treasureMapSection(std::int32_t id, TreasureMapSection& section) const
{
    section = {};
    const Database::Mission* mission = find(id);
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::NavMap* map = simulation != nullptr ? simulation->navMap() : nullptr;
    if (mission == nullptr || mission->kindKey() != Shared::MissionData::hashName(kTreasureCode) ||
        mission->state() > kLastMapState || map == nullptr) {
        return false;
    }
    // The target: its map cell in the first word of the value list (x low, y high), its flag
    // word in the second.
    const std::vector<std::uint32_t>& values = mission->objects().listD;
    // Both sizes are divisors below, so a map without cells is refused along with a mission
    // without a target.
    const float cellsWide = map->waterGrid.width;
    const float cellsHigh = map->waterGrid.height;
    if (values.empty() || cellsWide <= 0.0f || cellsHigh <= 0.0f) {
        return false;
    }
    // A first word of 0x00500064, for example, means cell x 100 and y 80.
    const auto x = static_cast<float>(values[0] & 0xFFFFu);
    const auto y = static_cast<float>(values[0] >> 16);
    const std::uint32_t flags = values.size() > 1 ? values[1] : 0;

    section.width = kSectionWidth;
    // Scaled by the map's proportions so that the section covers as many cells down as across. On
    // a map of 1024 by 512 cells the width is 150 cells and the height 0.29296875, again 150
    // cells.
    section.height = kSectionWidth * cellsWide / cellsHigh;
    // Seeding with the mission id gives the same section each time the map is opened; a changing
    // offset would make the target wander. The first number drawn is for x and the second for y,
    // so their order matters too.
    Core::MT19937 random(static_cast<std::uint32_t>(id));
    const double u1 = random.nextUInt32() / kTwoTo32;
    const double u2 = random.nextUInt32() / kTwoTo32;
    // The distance from the section's left edge to the target. A u1 of 0.5 gives exactly half the
    // section, and 0 gives 0.068359375, so the target lies between about 0.467 and 0.533 of the
    // width. The next line does the same for the height.
    const auto dx = static_cast<float>(kHalfSection + (2.0 * u1 - 1.0) * kTargetJitter);
    const auto dy = static_cast<float>(section.height / 2.0 + (2.0 * u2 - 1.0) * section.height / 30.0);
    // Subtracting the offset keeps the target on its true cell, since left + dx is x / cellsWide
    // again. Near the map's left or top edge the result can be negative.
    section.left = x / cellsWide - dx;
    section.top = y / cellsHigh - dy;
    section.targetX = dx / section.width;
    section.targetY = dy / section.height;
    section.flags = flags;
    section.flagBit = (flags & kFlagBit4) != 0;
    return true;
}

// ---- Actions ----

void UiProxyMission::acceptMission(std::int32_t id)
{
    Database::Mission* mission = find(id);
    // Only a mission still on offer can be accepted; in any other state the call does nothing.
    if (mission != nullptr && mission->state() == kStateOffered) {
        push(mission, kActionAccept, -1);
    }
}

void UiProxyMission::cancelMission(std::int32_t id)
{
    Database::Mission* mission = find(id);
    if (mission == nullptr) {
        return;
    }
    if (cancelsAtOnce(mission->state())) {
        push(mission, kActionRemove, -1);
        return;
    }
    // Held before the dialog opens because cancelDialogText reads the title from it. The reference
    // also keeps the mission alive until the question is answered.
    m_held = mission;
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kCancelDialog);
    }
}

void UiProxyMission::answerCancelDialog(bool yes)
{
    if (!m_held) {
        return;
    }
    if (yes) {
        // The state is read again here because the mission may have failed or succeeded while the
        // question was open. It is then removed instead of cancelled.
        push(m_held.get(), cancelsAtOnce(m_held->state()) ? kActionRemove : kActionCancel, -1);
    }
    // Released after either answer, so a second answer finds nothing held and sends nothing.
    m_held.reset();
}

// Unlike acceptMission this does not look at the state; any mission with a known id is sent.
void UiProxyMission::sendMissionAction3(std::int32_t id)
{
    if (Database::Mission* mission = find(id)) {
        push(mission, kActionThree, -1);
    }
}

void UiProxyMission::withdrawOffer()
{
    // The selection is forgotten even if the mission no longer exists, in which case no action is
    // sent. Calling this with no offer selected is harmless.
    if (m_selectedOffer != -1) {
        if (Database::Mission* mission = find(m_selectedOffer)) {
            push(mission, kActionWithdraw, -1);
        }
    }
    m_selectedOffer = -1;
}

void UiProxyMission::queueMissionDialog(Database::Mission* mission, std::uint32_t kind)
{
    // Null missions are refused, so each queued entry has a mission to answer for. The entry's
    // reference keeps it alive while it waits.
    if (mission == nullptr || kind > kLastDialogKind) {
        return;
    }
    m_queue.push_back({Core::RefPtr<Database::Mission>(mission), kind});
    // Only the entry that finds the queue empty opens at once. Later ones wait for
    // sendMissionAnswer, otherwise a new dialog would cover the one whose texts are at the front.
    if (m_queue.size() == 1) {
        showMissionDialog();
    }
}

void UiProxyMission::showMissionDialog()
{
    if (m_queue.empty()) {
        return;
    }
    // Opens the front entry without removing it. A kDialogNothing entry opens no window, but it
    // keeps its place until an answer arrives.
    switch (m_queue.front().kind) {
    case kDialogMission:
        if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
            proxies->building().openDialog(proxies->dialogList(), kMissionDialog);
        }
        break;
    case kDialogTownList: requestWindow(kTownListWindow, true); break;
    case kDialogScenarioEnd: requestWindow(kScenarioEndWindow, true); break;
    default: break;
    }
}

void UiProxyMission::sendMissionAnswer(bool yes, std::int32_t value)
{
    if (m_queue.empty()) {
        return;
    }
    // A copy, not a reference, because the queue is shortened further down. It also keeps the
    // mission alive until the end of the call.
    const QueuedDialog first = m_queue.front();
    if (first.mission) {
        push(first.mission.get(), yes ? kActionYes : kActionNo, value);
    }
    // The two windows are closed here by request; for a kDialogMission entry no close is asked
    // for.
    if (first.kind == kDialogTownList) {
        requestWindow(kTownListWindow, false);
    } else if (first.kind == kDialogScenarioEnd) {
        requestWindow(kScenarioEndWindow, false);
        if (!yes) {
            // Leaving the game drops every waiting dialog. The answered entry stays for the erase
            // below, after which the queue is empty and nothing more opens.
            m_queue.resize(1);
            if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
                proxies->game().leaveNetworkGame(0);
            }
        }
    }
    // The answered entry has to go before the next is shown, since showMissionDialog takes the
    // front. With A and B queued, an answer is sent for A, A is removed and B opens.
    m_queue.erase(m_queue.begin());
    if (!m_queue.empty()) {
        showMissionDialog();
    }
}

void UiProxyMission::reset()
{
    leaveHost();
    m_client = nullptr;
    m_held.reset();
    m_queue.clear();
}

void UiProxyMission::resetForState()
{
    // Chapter 0 never equals a campaign chapter, so the next campaign text works out its key
    // afresh. The client and the host role are kept, unlike in reset.
    m_chapter = 0;
    m_campaignKey = 0;
    m_campaign = false;
    m_held.reset();
    m_queue.clear();
}

// ---- The mission panels' questions ----

std::vector<NGFxGUI::MissionEntry> UiProxyMission::listMissions(std::int32_t mode, std::int32_t stateMask)
{
    std::vector<MissionRow> rows;
    // The mode is passed on as the category, so kNoCategory or above lists missions of every
    // category.
    missionList(mode, stateMask, rows);
    std::vector<NGFxGUI::MissionEntry> entries;
    entries.reserve(rows.size());
    for (const MissionRow& row : rows) {
        entries.push_back({row.id, row.category, row.state});
    }
    return entries;
}

std::optional<NGFxGUI::MissionState> UiProxyMission::missionInfo(std::int32_t id)
{
    MissionRow row;
    if (!missionRow(id, row)) {
        return std::nullopt;
    }
    return NGFxGUI::MissionState{row.category, row.state};
}

std::u16string UiProxyMission::missionTitle(std::int32_t id)
{
    Core::WideString text;
    // An unknown mission gives an empty title, which the caller cannot tell from a mission whose
    // title is empty.
    return missionTitle(id, text) ? toU16(text) : std::u16string();
}

// The giver's avatar comes with the mission texts; the first avatar until then.
std::int32_t UiProxyMission::missionAvatar(std::int32_t) { return 0; }

std::uint32_t UiProxyMission::missionDetails(std::int32_t id, std::u16string& text, bool makeCurrent)
{
    Core::WideString words;
    const std::uint32_t flags = missionOfferText(id, words, makeCurrent);
    // Written in every case: for an unknown mission the text becomes empty and the flags are
    // kNoMission.
    text = toU16(words);
    return flags;
}

std::uint32_t UiProxyMission::detailButtons(std::int32_t id, std::u16string& text)
{
    Core::WideString words;
    const std::uint32_t flags = missionRunningText(id, words);
    text = toU16(words);
    return flags;
}

// Asks only whether the current town meets the mission's condition. Owner, category and state are
// not checked, so a true answer does not mean that listMissions would return the mission.
bool UiProxyMission::isListed(std::int32_t id) { return isMissionHere(id); }

// Finished missions are removed straight away, while others first bring up the cancel question, so
// nothing may have been sent when this returns.
void UiProxyMission::abortOrDeleteMission(std::int32_t id) { cancelMission(id); }

void UiProxyMission::fulfilMission(std::int32_t id) { sendMissionAction3(id); }

std::optional<NGFxGUI::TreasureMap> UiProxyMission::treasureMapInfo(std::int32_t id)
{
    TreasureMapSection section;
    if (!treasureMapSection(id, section)) {
        return std::nullopt;
    }
    NGFxGUI::TreasureMap map;
    map.offsetU = section.left;
    map.offsetV = section.top;
    map.crossU = section.targetX;
    map.crossV = section.targetY;
    // The cross depends on bit 4 alone, while the whole flag word is handed on next to it.
    map.cross = section.flagBit;
    map.revealed = section.flags;
    return map;
}

std::u16string UiProxyMission::currentTownName()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return {};
    }
    const UiProxyTownList& towns = proxies->townList();
    std::string key;
    towns.townNameKey(towns.currentTownIndex(), key);
    // An empty key means there is no town name to look up, so the text lookup is skipped.
    return key.empty() ? std::u16string() : std::u16string(Core::fromTextId(key.c_str()).view());
}

// The guild's player record and the town gate's region overview come with their proxies.
std::int32_t UiProxyMission::guildPlayerCount() { return 0; }

std::u16string UiProxyMission::regionInfo() { return {}; }

bool UiProxyMission::readMissionSignal(const Core::Message& message, std::int32_t& missionId, std::int32_t& change)
{
    const auto* signal = dynamic_cast<const GuiSignal*>(&message);
    // Other messages are turned down, and both outputs then keep their old values, so they may be
    // used only after a true result.
    if (signal == nullptr || signal->signal() != GuiSignalId::Mission) {
        return false;
    }
    missionId = signal->b();
    change = signal->a();
    return true;
}

} // namespace Client
