/*
 * Gathers what the pages of the guild hall show from the world, the observed town and the local
 * player, and queues the player's choices as actions for the server. The method that fills a page
 * notes it in m_page and clears its output before it looks for its data, so missing records leave
 * a blank page. setOpen opens and closes the hall with its window and sound, and update uses
 * m_page to ask again for the town or goods table while one is shown. Both charts start in
 * openChart and draw the towns and goods chosen in the chart members. Task ids handed out by
 * openTasks are looked up anew through openTask whenever one is shown or answered.
 */
#include "client/Ui/UiProxyGuild.h"

#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiBuildingInterior.h"
#include "client/Ui/UiProxySet.h"
#include "core/TextPlaceholders.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/GuildTerms.h"
#include "shared/DbAccess/RecordQueries.h"
#include "shared/DbAccess/WorldQueries.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/Translation.h"
#include "sound/EventSystem/Event.h"

#include <algorithm>
#include <cstdio>

namespace Client {

namespace {

// An alderman's task that is over: done or cancelled.
constexpr std::uint32_t kTaskDone = 7;
constexpr std::uint32_t kTaskCancelled = 8;
// The axes of the percentage and goods charts.
constexpr std::int32_t kPercentMaximum = 100;
constexpr std::int32_t kGoodsMinimum = 80;
constexpr std::int32_t kGoodsMaximum = 200;

Core::WideString textOfNumbered(const char* pattern, long number)
{
    char id[64];
    std::snprintf(id, sizeof id, pattern, number);
    return Core::fromTextId(id);
}

// The number is padded to two digits: index 7 looks up ID_GUI_TOWN_07 and index 12 looks up
// ID_GUI_TOWN_12.
Core::WideString townText(std::uint32_t index) { return textOfNumbered("ID_GUI_TOWN_%02d", index); }
Core::WideString sovereignText(std::uint32_t value) { return textOfNumbered("ID_NAME_SOVEREIGN_%d", value); }

// The statistics period of a town: its index, when the periods before the whole world's hold it.
bool hasPeriod(const Database::Town* town, const Database::Statistics& statistics)
{
    // The last period belongs to the whole world and must not be taken for a town's. With 41
    // periods, index 39 passes and index 40 does not.
    return town != nullptr && static_cast<std::size_t>(town->index) + 1 < statistics.periods.size();
}

// The town lists the good among its productions in the world's production table.
bool produces(const Database::World* world, const Database::Town* town, std::int32_t good)
{
    // The row is the town's index and the key is the good. A negative good has to be refused
    // before the cast, which would turn it into a huge key.
    return world != nullptr && town != nullptr && good >= 0 &&
           world->markerIndex().townKeys().findInRow(town->index, static_cast<std::uint32_t>(good));
}

bool taskIsOpen(const Database::EventWorldEldermanEvent& task)
{
    // Only the low five bits hold the stage, so a stored 39 counts as 7, which is done.
    const std::uint32_t stage = task.stage % 32;
    return stage != kTaskDone && stage != kTaskCancelled;
}

// The world's election of the alderman.
constexpr std::uint32_t kElectionEventKind = 8;
// The region the merchants list gives the players.
constexpr std::int32_t kPlayerRegion = 8;
// The workplaces of a business in the goods table.
constexpr std::uint32_t kWorkplacesPerBusiness = 25;

// The answers' text keys by answer value.
constexpr const char* kAnswerKeys[] = {
    "GUI_APPEALINFO_A01",   "GUI_APPEALINFO_A02",   "GUI_APPEALINFO_A03",   "GUI_APPEALINFO_A04",
    "GUI_APPEALINFO_A05",   "GUI_APPEALINFO_A08",   "GUI_MISSIONINFO_GM00", "GUI_MISSIONINFO_GM01",
    "GUI_MISSIONINFO_GM04", "GUI_MISSIONINFO_GM07", "GUI_MISSIONINFO_GM08", "GUI_MISSIONINFO_GM10",
    "GUI_MISSIONINFO_GM12", "GUI_MISSIONINFO_GM13", "GUI_MISSIONINFO_GM15", "GUI_MISSIONINFO_GM16",
    "GUI_MISSIONINFO_GM17", "GUI_MISSIONINFO_GM18", "GUI_MISSIONINFO_GM22", "GUI_MISSIONINFO_GM11",
    "GUI_MISSIONINFO_GM21"};

} // namespace

UiProxyGuild::~UiProxyGuild() = default;

// Puts the hall back to its closed state and the charts to their defaults: goods 0 to 3, and the
// whole world in the first town series with the other three empty.
void UiProxyGuild::connect(ClientData* client)
{
    m_client = client;
    m_open = false;
    m_page = kPageClosed;
    m_refreshTimer = 0.0f;
    // A negative value means there is no earlier frame to measure from.
    m_refreshFrom = -1.0f;
    m_chartGoods = {0, 1, 2, 3};
    m_goodsChartTown = kWholeWorld;
    m_chartTowns = {kWholeWorld, kNoTown, kNoTown, kNoTown};
    m_percentChart = false;
    m_allMonths = false;
    m_insideLoop.reset();
}

// Like town, world and rules below, this is fetched anew on each call and may be null at any time,
// so callers test it and do not store it.
Database::Trader* UiProxyGuild::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

Database::Town* UiProxyGuild::town() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().town() : nullptr;
}

Database::World* UiProxyGuild::world() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

const Shared::DataMgr* UiProxyGuild::rules() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

void UiProxyGuild::sendRequest(std::uint8_t kind) const
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (queue != nullptr) {
        queue->push(new ActionRequest(player(), kind));
    }
}

void UiProxyGuild::setOpen(bool open)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // Asking for the state already held does nothing, so the request and the sound are not started
    // twice.
    if (states == nullptr || open == m_open) {
        return;
    }
    Sound* sound = m_client->getSound();
    if (open) {
        // The window may be refused. m_open, the request and the sound follow only after consent,
        // so a refusal leaves the hall closed in every respect.
        if (!states->requestWindow(kWindow, true)) {
            return;
        }
        sendRequest(kRequestTowns);
        m_refreshTimer = 0.0f;
        m_refreshFrom = -1.0f;
        m_open = true;
        // The handle is kept so that closing the hall can end this very loop.
        m_insideLoop = enterInteriorSound(sound, kInsideLoop, InteriorDimming::Machines);
        return;
    }
    // A refused closing leaves the hall open, with its page and sound as they were.
    if (!states->requestWindow(kWindow, false)) {
        return;
    }
    m_open = false;
    if (UiProxySet* proxies = m_client->getUiProxies()) {
        // An offer still showing in the mission proxy does not outlive the visit.
        proxies->mission().withdrawOffer();
    }
    m_page = kPageClosed;
    leaveInteriorSound(sound, m_insideLoop.get(), InteriorDimming::Machines);
    m_insideLoop.reset();
}

void UiProxyGuild::update(float time)
{
    m_time = time;
    if (!m_open) {
        // Forgetting the last frame keeps the time spent outside from being counted as one long
        // frame on the next visit.
        m_refreshFrom = -1.0f;
        return;
    }
    // The timer counts the milliseconds of client time since the frame before.
    const float from = m_refreshFrom;
    m_refreshFrom = time;
    // Pages up to the charts have no periodic request. The frame time was stored just before, so
    // time spent on them is not added later.
    if (m_page <= kPageCharts || from < 0.0f) {
        return;
    }
    // Client time that stands still or runs backwards adds nothing. A step from 2.0 to 2.5 seconds
    // adds 500.
    if (time > from) {
        m_refreshTimer += (time - from) * 1000.0f;
    }
    // The timer restarts whichever page is up, but only the two tables send a request.
    if (m_refreshTimer > kRefreshInterval) {
        m_refreshTimer = 0.0f;
        if (m_page == kPageTownTable) {
            sendRequest(kRequestTowns);
        } else if (m_page == kPageGoodsTable) {
            sendRequest(kRequestGoods);
        }
    }
}

Core::WideString UiProxyGuild::guildName() const
{
    const Database::Town* current = town();
    return current != nullptr ? textOfNumbered("ID_NAME_GUILD_%d", current->index) : Core::WideString();
}

// The return value tells whether the player is a member. It is false as well when data is missing,
// and then info stays at its defaults.
bool UiProxyGuild::joinInfo(UiGuildJoinInfo& info)
{
    m_page = kPageMembership;
    info = UiGuildJoinInfo{};
    Database::Trader* trader = player();
    Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (trader == nullptr || current == nullptr || !current->guild || data == nullptr) {
        return false;
    }
    const Database::Guild& guild = *current->guild;
    const bool member = guild.findMember(trader) != nullptr;
    const std::uint32_t flags = Shared::DbAccess::canJoinGuild(*data, trader, &guild);
    const Shared::DbAccess::GuildTerms terms = Shared::DbAccess::guildMembershipTerms(*data, guild, *trader);
    info.fee = terms.fee;
    info.rank = terms.rank;
    // Joining needs every flag clear, while the three fields below each test one bit. A further
    // reason can therefore forbid it although all three conditions read as met.
    info.allowed = flags == 0 ? 1 : 0;
    info.rankMet = (flags & Shared::DbAccess::kGuildRankTooLow) == 0 ? 1 : 0;
    info.standingMet = (flags & Shared::DbAccess::kGuildStandingTooLow) == 0 ? 1 : 0;
    info.moneyMet = (flags & Shared::DbAccess::kGuildMoneyTooLow) == 0 ? 1 : 0;
    return member;
}

bool UiProxyGuild::privileges(std::array<UiGuildPrivilege, 4>& entries)
{
    m_page = kPagePrivileges;
    entries = {};
    Database::Trader* trader = player();
    Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (trader == nullptr || current == nullptr || !current->guild || data == nullptr) {
        return false;
    }
    Database::Guild* guild = current->guild.get();
    const Database::GuildMember* member = guild->findMember(trader);
    // For someone who is not a member the entries stay cleared, and false tells the page so.
    if (member == nullptr) {
        return false;
    }
    // The expedition privilege is held in the guild of the player's home town, the others in the
    // guild of the town being visited. Without a home guild it counts as not owned.
    const Database::Guild* homeGuild = trader->homeTown ? trader->homeTown->guild.get() : nullptr;
    for (std::uint32_t i = 0; i < Database::Guild::kPrivilegeCount; ++i) {
        // The array has four entries, so kPrivilegeCount must not grow past that without it.
        UiGuildPrivilege& entry = entries[i];
        const Database::GuildMember* holder = member;
        if (i == Database::Guild::kPrivilegeExpedition) {
            holder = homeGuild != nullptr ? homeGuild->findMember(trader) : nullptr;
        }
        // Bit i stands for privilege i: a value of 5 means that privileges 0 and 2 are owned.
        entry.owned = holder != nullptr && (holder->privileges & (1u << i)) != 0 ? 1 : 0;
        // Checked against the guild being visited for every privilege, including the expedition,
        // whose ownership was read from the home guild.
        const std::uint32_t flags = Shared::DbAccess::canUseGuildPrivilege(*data, trader, guild, i);
        const Shared::DbAccess::GuildTerms terms = Shared::DbAccess::guildPrivilegeTerms(*data, *trader, *guild, i);
        entry.term = terms.rank;
        entry.price = static_cast<float>(terms.fee);
        if (flags != 0) {
            entry.unavailable = 1;
            entry.rankMet = (flags & Shared::DbAccess::kGuildRankTooLow) == 0 ? 1 : 0;
            entry.standingMet = (flags & Shared::DbAccess::kGuildStandingTooLow) == 0 ? 1 : 0;
            entry.moneyMet = (flags & Shared::DbAccess::kGuildMoneyTooLow) == 0 ? 1 : 0;
            // Tells the page that the visited guild is not the home guild. It is set only when
            // something stands in the way of the purchase.
            if (i == Database::Guild::kPrivilegeExpedition && homeGuild != guild) {
                entry.homeGuild = 1;
            }
        } else {
            entry.rankMet = entry.standingMet = entry.moneyMet = 1;
        }
    }
    return true;
}

bool UiProxyGuild::merchants(UiGuildMerchants& list)
{
    m_page = kPageMerchants;
    list = UiGuildMerchants{};
    const Database::Trader* trader = player();
    const Database::World* current = world();
    if (trader == nullptr || town() == nullptr || current == nullptr) {
        return false;
    }
    for (const auto& each : current->traders()) {
        // Empty slots and traders of other kinds are left out.
        if (!each || (each->kind != Database::Trader::kComputerMerchant && each->kind != Database::Trader::kHumanPlayer)) {
            continue;
        }
        UiGuildMerchant entry;
        traderFirstNameText(namesOf(m_client), each.get(), entry.firstName);
        traderLastNameText(namesOf(m_client), each.get(), entry.lastName);
        // Human players are grouped in a region value of their own, whatever their home is.
        entry.region = each->kind == Database::Trader::kHumanPlayer ? kPlayerRegion
                                                                    : static_cast<std::int32_t>(each->getHomeRegion());
        entry.homeTown = each->homeTown ? static_cast<std::int32_t>(each->homeTown->index) : -1;
        entry.rank = each->rank();
        entry.standing = each->standing();
        list.merchants.push_back(std::move(entry));
    }
    // The record may be empty or of another type. The cast then gives null, the names stay blank
    // and playerIsAlderman becomes 0.
    const auto* alderman = dynamic_cast<const Database::Trader*>(current->specialRecord());
    if (alderman != nullptr) {
        traderFirstNameText(namesOf(m_client), alderman, list.aldermanFirstName);
        traderLastNameText(namesOf(m_client), alderman, list.aldermanLastName);
    }
    // Highest standing first. Entries of equal standing have no fixed order among them, since
    // std::sort is not stable.
    std::sort(list.merchants.begin(), list.merchants.end(),
              [](const UiGuildMerchant& a, const UiGuildMerchant& b) { return a.standing > b.standing; });
    list.playerIsAlderman = alderman != nullptr && alderman == trader ? 1 : 0;
    // The first election in the event list gives the date. Without one the date keeps its default.
    for (const auto& event : current->worldEvents()) {
        if (event && event->kind() == kElectionEventKind) {
            list.electionDate = event->dueTime();
            break;
        }
    }
    return true;
}

bool UiProxyGuild::candidacy(UiGuildCandidacy& candidacy)
{
    m_page = kPageCandidacy;
    candidacy = UiGuildCandidacy{};
    const Database::Trader* trader = player();
    const Shared::DataMgr* data = rules();
    if (trader == nullptr || town() == nullptr || data == nullptr) {
        return false;
    }
    const std::uint32_t state = Shared::DbAccess::eldermanCandidacyState(*data, *trader, true);
    // The button and the server want a rank above 8: the page offers no more than they accept.
    const bool rankEnough = trader->rank() > kCandidateRankAbove;
    // Two tests have to agree: the rule flag must be clear and the rank above kCandidateRankAbove,
    // the same limit that applyCandidacy uses.
    candidacy.allowed = (state & Shared::DbAccess::kElderRankTooLow) == 0 && rankEnough ? 1 : 0;
    candidacy.pending = (state & Shared::DbAccess::kElderElectionRunning) != 0 ? 1 : 0;
    return true;
}

// Tests the conditions once more when the button is used, then opens the dialog for either
// outcome. Only an accepted application is queued.
void UiProxyGuild::applyCandidacy()
{
    Database::Trader* trader = player();
    if (trader == nullptr || m_client == nullptr) {
        return;
    }
    const Database::PlayerData* data = trader->playerData.get();
    // Both limits are exclusive: a rank or a count of guild missions equal to its constant is
    // still refused.
    const bool accepted = trader->kind == Database::Trader::kHumanPlayer && data != nullptr &&
                          trader->rank() > kCandidateRankAbove &&
                          data->missionsCompleted(Shared::MissionData::kGuild) > kCandidateMissionsAbove;
    if (accepted) {
        if (SendActionQueue* queue = m_client->getSendQueue()) {
            queue->push(new ActionPlayerGuildCandidate(trader));
        }
    }
    if (UiProxySet* proxies = m_client->getUiProxies()) {
        proxies->building().openDialog(proxies->dialogList(),
                                       accepted ? kDialogCandidateAccepted : kDialogCandidateRejected);
    }
}

// Lists the ids of the tasks still open, for the alderman only. Any other player gets false and an
// empty list, while an alderman without tasks gets true and an empty list.
bool UiProxyGuild::openTasks(std::vector<std::int32_t>& ids)
{
    m_page = kPageTasks;
    ids.clear();
    const Database::Trader* trader = player();
    const Database::World* current = world();
    // The world's record names the alderman: the status bit of his player data stays with a
    // former alderman, whose answers the server no longer takes.
    if (trader == nullptr || current == nullptr || current->specialRecord() != trader) {
        return false;
    }
    for (const auto& event : current->worldEvents()) {
        // The world's events are of many types; the cast gives null for the others and for an
        // empty slot.
        const auto* task = dynamic_cast<const Database::EventWorldEldermanEvent*>(event.get());
        if (task != nullptr && taskIsOpen(*task)) {
            ids.push_back(static_cast<std::int32_t>(task->id()));
        }
    }
    return true;
}

bool UiProxyGuild::homePrivilege()
{
    m_page = kPageHomePrivilege;
    const Database::Trader* trader = player();
    if (trader == nullptr || !trader->playerData || !trader->homeTown || !trader->homeTown->guild) {
        return false;
    }
    const Database::GuildMember* member = trader->homeTown->guild->findMember(trader);
    // Tests the same bit in the same home guild as the expedition entry of privileges, so both
    // pages agree on ownership.
    return member != nullptr && (member->privileges & (1u << Database::Guild::kPrivilegeExpedition)) != 0;
}

// Finds a task by id as long as it is open. An id the page still holds after the task has ended
// gives null, which stops both taskInfo and answerTask.
Database::EventWorldEldermanEvent* UiProxyGuild::openTask(std::int32_t taskId) const
{
    const Database::World* current = world();
    if (current == nullptr) {
        return nullptr;
    }
    for (const auto& event : current->worldEvents()) {
        auto* task = dynamic_cast<Database::EventWorldEldermanEvent*>(event.get());
        if (task != nullptr && static_cast<std::int32_t>(task->id()) == taskId && taskIsOpen(*task)) {
            return task;
        }
    }
    return nullptr;
}

bool UiProxyGuild::taskInfo(std::int32_t taskId, UiGuildTaskInfo& info)
{
    info = UiGuildTaskInfo{};
    const Database::EventWorldEldermanEvent* task = openTask(taskId);
    if (task == nullptr) {
        return false;
    }
    std::vector<std::uint32_t> answers;
    // The possible answers depend on the kind of task. A kind without answers has nothing to offer
    // and is reported as no task.
    Shared::DbAccess::eldermanEventMeasures(task->taskKind, answers);
    if (answers.empty()) {
        return false;
    }
    // What this value means depends on the kind: a good, a town, a sovereign together with a
    // region, or the network id of a pirate.
    const std::uint32_t value = task->valueA;
    struct Text {
        const char* key;
        Core::WideString first;
        Core::WideString second;
    };
    // The key picks the sentence, and the two texts fill its placeholders in this order. An empty
    // text stands for an argument the kind does not have.
    Text text{nullptr, {}, {}};
    switch (task->taskKind) {
    case 0: text = {"GUI_EVENTINFO_W13", Core::fromTextId(goodTextId(value)), {}}; break;
    case 1: text = {"GUI_EVENTINFO_W11", townText(value), {}}; break;
    case 2: text = {"GUI_EVENTINFO_W20", sovereignText(value), Core::fromTextId(regionTextId(value))}; break;
    case 4: text = {"GUI_EVENTINFO_W22", Core::fromTextId(goodTextId(value)), {}}; break;
    case 5: text = {"GUI_EVENTINFO_W15", townText(value), {}}; break;
    case 7: text = {"GUI_EVENTINFO_W25", {}, {}}; break;
    case 9: {
        // The value is a network id here, so the name byte has to be found through the trader it
        // belongs to.
        Core::WideString pirate;
        pirateNameText(namesOf(m_client), pirateNameByte(value), pirate);
        text = {"GUI_EVENTINFO_W27", pirate, {}};
        break;
    }
    case 11: text = {"GUI_EVENTINFO_W29", townText(value), {}}; break;
    case 12: text = {"GUI_EVENTINFO_W40", townText(value), {}}; break;
    case 13: text = {"GUI_EVENTINFO_W41", {}, {}}; break;
    // Kinds 14 to 16 keep the town in the low byte only, so the mask is needed before the lookup.
    case 14: text = {"GUI_EVENTINFO_P00", townText(value & 0xFF), {}}; break;
    case 15: text = {"GUI_EVENTINFO_P01", townText(value & 0xFF), {}}; break;
    case 16:
        // Town and good share one number: 0x0305 is town 5 and good 3.
        text = {"GUI_EVENTINFO_P02", townText(value & 0xFF), Core::fromTextId(goodTextId(value >> 8))};
        break;
    case 17: text = {"GUI_EVENTINFO_P10", sovereignText(value), Core::fromTextId(regionTextId(value))}; break;
    case 18: text = {"GUI_EVENTINFO_P11", sovereignText(value), Core::fromTextId(regionTextId(value))}; break;
    case 19: text = {"GUI_EVENTINFO_P12", sovereignText(value), Core::fromTextId(regionTextId(value))}; break;
    case 20: text = {"GUI_EVENTINFO_P15", sovereignText(value), Core::fromTextId(regionTextId(value))}; break;
    case 21: text = {"GUI_EVENTINFO_P20", sovereignText(value), {}}; break;
    default: return false; // 3, 6, 8, 10 and above 21
    }
    info.textKey = text.key;
    info.text = Core::fromTextId(text.key);
    // The sentence arrives with its placeholders and is completed in place.
    Core::textReplaceArgs(info.text, Core::TextArgList{std::u16string(text.first.view()), std::u16string(text.second.view())});
    info.taskId = taskId;
    for (const std::uint32_t answer : answers) {
        // The key table covers answers 0 to 20. A higher value is still offered, but with an empty
        // key, so nothing is read past the table's end.
        info.answers.push_back({static_cast<std::int32_t>(answer),
                                answer < std::size(kAnswerKeys) ? kAnswerKeys[answer] : ""});
    }
    return true;
}

// Gives 0 when the id is 0, is unknown to the translation or belongs to something other than a
// trader. Callers cannot tell this from a stored name byte of 0.
std::uint8_t UiProxyGuild::pirateNameByte(std::uint32_t networkId) const
{
    const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    const auto* pirate =
        translation != nullptr && networkId != 0 ? dynamic_cast<const Database::Trader*>(translation->find(networkId)) : nullptr;
    return pirate != nullptr ? pirate->nameBytes.familyName : 0;
}

void UiProxyGuild::answerTask(std::int32_t taskId, std::int32_t answer)
{
    Database::EventWorldEldermanEvent* task = openTask(taskId);
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // The action carries the answer in one byte, so a value outside 0 to 255 is dropped instead of
    // being cut to another answer.
    if (task == nullptr || queue == nullptr || answer < 0 || answer > 255) {
        return;
    }
    queue->push(new ActionPlayerGuildEldermanEvent(player(), task, static_cast<std::uint8_t>(answer)));
}

void UiProxyGuild::buyPrivilege(std::int32_t privilege)
{
    Database::Trader* trader = player();
    Database::Town* current = town();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (trader == nullptr || current == nullptr || queue == nullptr) {
        return;
    }
    // Only the request is queued. The page's data changes once the guild record itself does.
    queue->push(new ActionPlayerGuildPrivilege(trader, current->guild.get(), privilege));
}

bool UiProxyGuild::playerFlag() const
{
    const Database::Trader* trader = player();
    // Read from the player's own data; without a player or without that data the answer is false.
    return trader != nullptr && trader->playerData && trader->playerData->isElderManCandidate();
}

void UiProxyGuild::townTable(bool byInhabitants, UiGuildTownTable& table)
{
    m_page = kPageTownTable;
    table = UiGuildTownTable{};
    const Database::World* current = world();
    if (current == nullptr) {
        return;
    }
    for (const auto& each : current->towns()) {
        // A town without a market has no inhabitants to show, so it is missing from both the rows
        // and the total.
        if (!each || each->market() == nullptr) {
            continue;
        }
        UiGuildTownRow row;
        row.name = townText(each->index);
        row.inhabitants = each->market()->countValue();
        row.size = each->wealth();
        row.sizeText = townWealthTextId(row.size);
        table.totalInhabitants += row.inhabitants;
        table.rows.push_back(std::move(row));
    }
    table.count = static_cast<std::int32_t>(table.rows.size());
    // Largest first in either case; the flag only picks the column to compare.
    std::sort(table.rows.begin(), table.rows.end(), [byInhabitants](const UiGuildTownRow& a, const UiGuildTownRow& b) {
        return byInhabitants ? a.inhabitants > b.inhabitants : a.size > b.size;
    });
}

// Lists the towns that produce the good, with the businesses and output of the offices there. A
// town without any such office still gets its row, with zeros.
void UiProxyGuild::goodsTable(std::int32_t good, UiGuildGoodsTable& table)
{
    m_page = kPageGoodsTable;
    table = UiGuildGoodsTable{};
    const Database::World* current = world();
    const Shared::DataMgr* data = rules();
    // The good indexes the rule table below, so its range is checked first; the table stays empty
    // when it is out of range.
    if (current == nullptr || data == nullptr || good < 0 || static_cast<std::uint32_t>(good) >= Database::kGoodCount) {
        return;
    }
    const auto g = static_cast<std::size_t>(good);
    const std::uint64_t perWorker = data->tradeSystem.productionPerWorker[g];
    // Held in 64 bits, so the product with the number of workplaces below is also formed in 64
    // bits before it is divided.
    const std::uint64_t barrel = data->tradeSystem.barrelSize;
    const auto& keys = current->markerIndex().townKeys();
    for (const auto& each : current->towns()) {
        // The production keys are indexed by town, so a town beyond their rows is skipped before
        // the access.
        if (!each || each->market() == nullptr || each->index >= keys.rows.size()) {
            continue;
        }
        for (const std::uint32_t key : keys.rows[each->index].keys) {
            if (key != static_cast<std::uint32_t>(good)) {
                continue;
            }
            UiGuildGoodsRow row;
            row.name = townText(each->index);
            row.inhabitants = each->market()->countValue();
            for (const auto& office : each->offices) {
                if (!office) {
                    continue;
                }
                const Database::OfficeSettings& settings = office->settings;
                for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                    // An office may use several slots for the same good, and each matching slot
                    // adds to the row.
                    if (settings.slotGood[slot] != good) {
                        continue;
                    }
                    const std::uint32_t workplaces = settings.workerMax[slot];
                    // Rounded down slot by slot: 60 workplaces count as 2 businesses, and two
                    // slots of 30 give 1 each.
                    row.businesses += static_cast<std::int32_t>(workplaces / kWorkplacesPerBusiness);
                    // A rule table without a barrel size prices nothing rather than dividing by zero.
                    if (barrel != 0) {
                        // Multiplying before dividing keeps the small parts: 50 workplaces at 300
                        // per worker and a barrel of 1000 give 15, while dividing first would give
                        // 0.
                        row.output += static_cast<std::int32_t>(workplaces * perWorker / barrel);
                    }
                }
            }
            table.rows.push_back(std::move(row));
        }
    }
    table.count = static_cast<std::int32_t>(table.rows.size());
    // The town with the highest output comes first; the number of businesses does not count.
    std::sort(table.rows.begin(), table.rows.end(),
              [](const UiGuildGoodsRow& a, const UiGuildGoodsRow& b) { return a.output > b.output; });
}

// Prepares a chart for both chart pages: clears it and sets the span of time to show. Null means
// there is nothing to draw, because the world or its periods are missing or no window can be set.
// The statistics belong to the world, so callers use them at once and do not keep them.
const Database::Statistics* UiProxyGuild::openChart(UiStatistic& chart)
{
    m_page = kPageCharts;
    chart.clear();
    const Database::World* current = world();
    if (current == nullptr) {
        return nullptr;
    }
    const Database::Statistics& statistics = current->statistics();
    // The test for empty periods also protects the callers, which take the size minus one as the
    // whole world's period.
    if (statistics.periods.empty() ||
        !chart.setWindow(statistics.startStep, statistics.monthsElapsed, current->worldTime(), m_allMonths)) {
        return nullptr;
    }
    return &statistics;
}

// The index is a position in the town list proxy, not the town's own index. The two must not be
// mixed: m_chartTowns and m_goodsChartTown hold positions, while the statistics are ordered by the
// town's own index.
const Database::Town* UiProxyGuild::listedTown(std::int32_t index) const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    const auto* towns = proxies != nullptr ? &proxies->townList().towns() : nullptr;
    return towns != nullptr && index >= 0 && static_cast<std::size_t>(index) < towns->size()
               ? (*towns)[static_cast<std::size_t>(index)].get()
               : nullptr;
}

bool UiProxyGuild::townChart(UiStatistic& chart)
{
    const Database::Statistics* opened = openChart(chart);
    if (opened == nullptr) {
        return false;
    }
    const Database::Statistics& statistics = *opened;
    const std::int64_t recorded = statistics.monthsElapsed;
    const bool percent = m_percentChart;
    for (const std::int32_t choice : m_chartTowns) {
        // Starts at the last period, the whole world's, which stays in place when no town is
        // chosen.
        std::size_t period = statistics.periods.size() - 1;
        if (choice == kNoTown) {
            // An empty series holds the place, so that series n always belongs to entry n of
            // m_chartTowns.
            chart.series.emplace_back();
            continue;
        }
        if (choice != kWholeWorld) {
            const Database::Town* chosen = listedTown(choice);
            // The chosen position has been turned into a town by now, and its own index selects
            // the period.
            period = hasPeriod(chosen, statistics) ? static_cast<std::size_t>(chosen->index) : 0;
        }
        const auto& samples = statistics.periods[period].samples;
        // One pass serves both charts: the flag picks the percentage byte or the full value of
        // each sample.
        if (!chart.addSeries(recorded, samples.size(), [&](std::size_t i) {
                return percent ? static_cast<std::int32_t>(samples[i].byte) : static_cast<std::int32_t>(samples[i].value);
            })) {
            // A series that could not be added still takes its place, for the same reason as an
            // empty choice.
            chart.series.emplace_back();
        }
    }
    // Percentages get the fixed axis of 0 to 100. The chart of values gets no bounds here.
    if (percent) {
        chart.minimum = 0;
        chart.maximum = kPercentMaximum;
    }
    // Comes last, after the series and any fixed bounds are in place.
    chart.finish();
    return true;
}

// Draws the chosen goods for a single place, the whole world or one town, whereas townChart draws
// one figure for several places.
bool UiProxyGuild::goodsChart(UiStatistic& chart)
{
    const Database::Statistics* opened = openChart(chart);
    if (opened == nullptr) {
        return false;
    }
    const Database::Statistics& statistics = *opened;
    const std::int64_t recorded = statistics.monthsElapsed;
    std::size_t period = statistics.periods.size() - 1;
    if (m_goodsChartTown != kWholeWorld) {
        const Database::Town* chosen = listedTown(m_goodsChartTown);
        if (!hasPeriod(chosen, statistics)) {
            // The chart is still finished and reported as valid, so the page shows an empty one.
            chart.finish();
            return true; // no series for a town outside the list
        }
        period = static_cast<std::size_t>(chosen->index);
    }
    const auto& samples = statistics.periods[period].samples;
    for (const std::int32_t good : m_chartGoods) {
        // Samples hold a column for each of 20 goods. A choice outside 0 to 19 reads column 0 and
        // not beyond the array.
        const std::size_t g = good >= 0 && good < 20 ? static_cast<std::size_t>(good) : 0;
        chart.addSeries(recorded, samples.size(), [&](std::size_t i) { return static_cast<std::int32_t>(samples[i].goods[g]); });
    }
    // These bounds are fixed, so the axis stays the same whichever goods or town are chosen.
    chart.minimum = kGoodsMinimum;
    chart.maximum = kGoodsMaximum;
    chart.finish();
    return true;
}

// Offers all twenty goods in their own order and marks those the observed town produces. Without a
// town or a world the list is still complete, with no good marked.
std::vector<UiProxyGuild::GoodChoice> UiProxyGuild::chartGoods() const
{
    std::vector<GoodChoice> goods;
    const Database::Town* current = town();
    const Database::World* data = world();
    for (std::int32_t good = 0; good < 20; ++good) {
        const bool produced = produces(data, current, good);
        goods.push_back({good, static_cast<std::uint8_t>(produced ? 1 : 0)});
    }
    return goods;
}

UiProxyGuild::GoodChoice UiProxyGuild::chartSeriesGood(std::int32_t series) const
{
    const Database::Town* current = town();
    const Database::World* data = world();
    // The town must be known to the rules as well as to the world. When any test fails, the
    // default choice is returned.
    if (series < 0 || series >= static_cast<std::int32_t>(m_chartGoods.size()) || current == nullptr ||
        data == nullptr || rules() == nullptr || static_cast<std::size_t>(current->index) >= rules()->towns.size()) {
        return {};
    }
    const std::int32_t good = m_chartGoods[static_cast<std::size_t>(series)];
    return {good, static_cast<std::uint8_t>(produces(data, current, good) ? 1 : 0)};
}

UiProxyGuild::TownChoice UiProxyGuild::townChoice(std::int32_t index, bool withEmpty) const
{
    // This test has to come before the next one, where any negative index left over reads as the
    // whole world.
    if (index == kNoTown && withEmpty) {
        return {Core::fromTextId("ID_GUI_GUILDHALL_STATISTICS_EMPTY"), kNoTown};
    }
    if (index < 0) {
        return {Core::fromTextId("ID_GUI_GUILDHALL_STATISTICS_ZAZER"), kWholeWorld};
    }
    const Database::Town* listed = listedTown(index);
    if (listed == nullptr) {
        // A position outside the list keeps its index and gets a blank name, so the caller's
        // choice is not changed.
        return {Core::WideString(), index};
    }
    return {townText(static_cast<std::uint32_t>(listed->index)), index};
}

UiProxyGuild::TownChoice UiProxyGuild::chartTownName(std::int32_t series) const
{
    if (series < 0 || series >= static_cast<std::int32_t>(m_chartTowns.size())) {
        return {};
    }
    // The four chart series may be empty, so the empty choice is allowed here, unlike for the
    // goods chart.
    return townChoice(m_chartTowns[static_cast<std::size_t>(series)], true);
}

UiProxyGuild::TownChoice UiProxyGuild::goodsChartTownName() const { return townChoice(m_goodsChartTown, false); }

// Builds the selection list: the empty choice if wanted, then the whole world, then the towns by
// name. Without a world or the proxies only the fixed entries are returned.
std::vector<UiProxyGuild::TownChoice> UiProxyGuild::chartTownChoices(bool withEmpty) const
{
    std::vector<TownChoice> choices;
    if (withEmpty) {
        choices.push_back(townChoice(kNoTown, true));
    }
    choices.push_back(townChoice(kWholeWorld, false));
    const Database::World* data = world();
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (data == nullptr || proxies == nullptr) {
        return choices;
    }
    // Marks where the towns begin, so that the sort below leaves the fixed entries at the top.
    const std::size_t first = choices.size();
    for (const auto& each : data->towns()) {
        if (each) {
            // The value stored is the position in the town list, as listedTown expects it, and not
            // the index used for the name.
            choices.push_back({townText(static_cast<std::uint32_t>(each->index)), proxies->townList().indexOf(each.get())});
        }
    }
    // Sorted by the translated names, so the order changes with the language. The comparison goes
    // by character codes and not by the alphabet of that language.
    std::sort(choices.begin() + static_cast<std::ptrdiff_t>(first), choices.end(),
              [](const TownChoice& a, const TownChoice& b) { return a.name.view() < b.name.view(); });
    return choices;
}

} // namespace Client
