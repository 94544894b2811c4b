/*
 * Answers the questions the town hall's windows ask and turns the player's choices there into
 * requests. The reading methods start from the current town and player and fill small info
 * structures or texts, with defaults or an empty result where something they need is absent. The
 * changing methods test the player's standing first, then push an action on the send queue or open
 * a dialog that gives the reason; they don't alter the town themselves. The window and the request
 * share their rules: the defence request acts on the state the window shows, and the project
 * getters go through one index lookup. Mayor-only methods test playerIsMayor() before they use the
 * town, so that test must fail when there is no town or player.
 */
#include "client/Ui/UiProxyTownhall.h"

#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionUpgrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Ui/NameTexts.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextIds.h"
#include "core/TextPlaceholders.h"
#include "database/Events/Event.h"
#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/TownMapContents.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ElectionRecords.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAccess/TownRules.h"
#include "shared/DbAccess/WorldQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Client {

namespace {

namespace Rules = Shared::DbAccess;

// The strength a guarding convoy needs by its owner's rank; the town pays 50 a point.
constexpr std::array<std::int32_t, 10> kGuardMinimumByRank = {8, 8, 11, 14, 19, 22, 28, 28, 28, 28};
constexpr std::int32_t kGuardPayPerPoint = 50;
// Ranks 0 and 1 get kRankTooLow, whatever convoy is selected.
constexpr std::uint32_t kLowestDefendingRank = 2;
// This is the highest rank that is refused, so standing for mayor takes rank 7. The council limit
// below is the lowest rank that is accepted, so rank 6 may already donate to projects.
constexpr std::uint32_t kHighestRankNotStanding = 6;
constexpr std::uint32_t kLowestCouncilRank = 6;
constexpr std::uint32_t kTopTownLevel = 3;
constexpr std::uint32_t kFullExpansion = 50;
constexpr std::uint32_t kElectionEventKind = 2;
constexpr std::uint32_t kCouncilEventKind = 3;
constexpr std::uint32_t kWallsUpgradeBit = 1u << 6;
constexpr std::uint32_t kCellarMenus = 31;

// Indexed by the type number of an upgrade entry, as is the table of stems below. Both must keep
// the same order and hold at least kProjectCount entries, since the callers test only against that
// count before they index.
constexpr const char* kProjectNameIds[] = {
    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_NONE",      "ID_GUI_TOWNHALL_COUNCIL_PROJECT_UPGRADE",
    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_INN",       "ID_GUI_TOWNHALL_COUNCIL_PROJECT_SHIPYARD",
    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_CHURCH",    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_WALLS",
    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_TOWER",     "ID_GUI_TOWNHALL_COUNCIL_PROJECT_SCHOOL",
    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_MINT",      "ID_GUI_TOWNHALL_COUNCIL_PROJECT_CHAPPEL",
    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_CATHEDRAL", "ID_GUI_TOWNHALL_COUNCIL_PROJECT_UNIVERSITY",
    "ID_GUI_TOWNHALL_COUNCIL_PROJECT_SHIPYARD2", "ID_GUI_TOWNHALL_COUNCIL_PROJECT_CATHEDRAL2"};

// The stems of the projects' description and information texts.
constexpr const char* kProjectTextStems[] = {"NONE",     "UPGRADE_TO_TOWN", "INN",       "SHIPYARD",   "CHURCH",
                                             "WALLS",    "TOWER",           "SCHOOL",    "MINT",       "CHAPPEL",
                                             "CATHEDRAL", "UNIVERSITY",     "SHIPYARD2", "CATHEDRAL2"};

// Ranks run from 0 to 9; a higher one gets the unknown text, so playerRankTextId() is not asked
// for a rank outside that range.
Core::WideString rankText(std::uint32_t rank)
{
    return Core::fromTextId(rank > 9 ? "ID_TYPE_UNKNOWN" : playerRankTextId(rank));
}

// Takes the first match in list order, which need not be the one due soonest. The event still
// belongs to the town, so the pointer must not be kept or deleted. Null means that the town has no
// data part or no event of this kind.
const Database::Event* firstEventOfKind(const Database::Town& town, std::uint32_t kind)
{
    if (!town.dataPart) {
        return nullptr;
    }
    for (const auto& event : town.dataPart->events) {
        if (event && event->kind() == kind) {
            return event.get();
        }
    }
    return nullptr;
}

bool isTower(std::uint8_t type)
{
    return type >= Database::BuildingType::kFirstTower && type <= Database::BuildingType::kLastTower;
}

// Type 0 stands for voting against any project, so it doesn't count as running however many votes
// it has. A real project runs once its value is above zero.
bool isRunning(const Database::TownUpgradeList::Entry& entry) { return entry.type != 0 && entry.value > 0.0f; }

// Highest score first. The sort is stable, so rows with equal scores keep the order in which they
// were added; fillElection() depends on that when it drops the last row and when it places the
// player's own.
void sortByScore(std::vector<TownhallCandidateRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
}

} // namespace

void UiProxyTownhall::requestWindow(std::uint32_t window, bool open) const
{
    if (StateMgr* manager = states()) {
        manager->requestWindow(window, open);
    }
}

// --- opening and closing ---

void UiProxyTownhall::setOpen(bool open)
{
    if (open) {
        openInterior();
    } else {
        closeInterior();
    }
}

void UiProxyTownhall::openTreasury()
{
    if (playerIsMayor()) {
        requestWindow(kTreasuryWindow, true);
    }
}

void UiProxyTownhall::openTaxRate()
{
    if (playerIsMayor()) {
        requestWindow(kTaxRateWindow, true);
    }
}

// Looks for a free production slot, one whose good is kNoGood or above. A single free slot is
// enough to open the window; when all are taken, the player gets the limit dialog instead.
void UiProxyTownhall::openGuarantee()
{
    const Database::Town* current = town();
    if (!playerIsMayor() || current->market() == nullptr) {
        return;
    }
    const Database::TradeContainer& market = *current->market();
    for (std::size_t slot = 0; slot < Database::TradeContainer::kProductionCount; ++slot) {
        if (market.productionEntry(slot).good >= Database::kNoGood) {
            requestWindow(kGuaranteeWindow, true);
            return;
        }
    }
    openDialog(kGuaranteeLimitDialog);
}

// Closes the window in every case, and sends a request only for an amount other than zero. The
// request carries the opposite sign of the window's amount: 500 here goes out as -500.
void UiProxyTownhall::closeTreasury(std::int32_t amount)
{
    requestWindow(kTreasuryWindow, false);
    SendActionQueue* queue = sendQueue();
    if (amount != 0 && playerIsMayor() && queue != nullptr) {
        // Wraps like the request's own 32 bits for the one amount without a negative.
        const auto taken = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(amount));
        queue->push(new ActionPlayerTownTreasury(player(), town(), taken));
    }
}

// The window closes even if nothing is sent. A rate equal to the present one is dropped, so
// confirming the window unchanged puts no action in the queue.
void UiProxyTownhall::sendTaxRate(std::uint8_t rate)
{
    requestWindow(kTaxRateWindow, false);
    Database::Town* current = town();
    SendActionQueue* queue = sendQueue();
    if (playerIsMayor() && current->mayorBalance && current->mayorBalance->rate() != rate && queue != nullptr) {
        queue->push(new ActionPlayerTownTaxRate(player(), current, rate));
    }
}

void UiProxyTownhall::sendGuarantee(std::uint32_t good, std::uint8_t percentage, std::uint32_t amount)
{
    requestWindow(kGuaranteeWindow, false);
    SendActionQueue* queue = sendQueue();
    Database::Trader* own = player();
    Database::Town* current = town();
    // The good is tested at its full width before the cast to 8 bits. Tested after the cast, 256
    // would pass as good 0.
    if (good < Database::kNoGood && own != nullptr && current != nullptr && queue != nullptr) {
        queue->push(new ActionPlayerTownGuaranteeRequest(own, current, static_cast<std::uint8_t>(good), percentage,
                                                         amount));
    }
}

// Tests only for the mayor and a level below 3. The finer conditions, such as buildings, citizens
// and treasury, are worked out for display in fillTownUpgrade().
void UiProxyTownhall::requestTownUpgrade()
{
    Database::Town* current = town();
    SendActionQueue* queue = sendQueue();
    if (!playerIsMayor() || current->rankValue() >= kTopTownLevel || queue == nullptr) {
        return;
    }
    openDialog(kUpgradeDialog);
    queue->push(new ActionPlayerTownUpgradeRequest(player(), current));
}

void UiProxyTownhall::standForMayor()
{
    Database::Trader* own = player();
    Database::Town* current = town();
    if (own == nullptr || current == nullptr) {
        return;
    }
    // Rank is tested before the home town, so a trader who fails both is told about the rank. Only
    // one dialog opens for each attempt.
    if (own->rank() <= kHighestRankNotStanding) {
        openDialog(kRankTooLowDialog);
    } else if (own->homeTown.get() != current) {
        openDialog(kOtherHomeTownDialog);
    } else {
        if (SendActionQueue* queue = sendQueue()) {
            queue->push(new ActionPlayerTownCandidate(own, current));
        }
        openDialog(kCandidacyDialog);
    }
}

// Uses the same defenceState() that the window shows, so the button does what the text beside it
// promises. In states other than the two below, nothing is sent.
void UiProxyTownhall::requestDefence()
{
    const TownDefenceState defence = defenceState();
    SendActionQueue* queue = sendQueue();
    if (queue == nullptr) {
        return;
    }
    if (defence.state == TownDefenceState::kOwnConvoyDefends) {
        // A null convoy in the request withdraws the present guard.
        queue->push(new ActionPlayerTownDefenceConvoy(nullptr, town()));
        openDialog(kDefenceWithdrawnDialog);
    } else if (defence.state == TownDefenceState::kMayDefend) {
        // states() needs no null test here: defenceState() has already read the selected convoy
        // through it to arrive at kMayDefend.
        queue->push(new ActionPlayerTownDefenceConvoy(states()->observation().convoy(), town()));
    }
}

void UiProxyTownhall::sendDonation(std::int32_t amount, std::uint8_t project)
{
    Database::Trader* own = player();
    Database::Town* current = town();
    SendActionQueue* queue = sendQueue();
    // The player must have the money, an office in this town and council rank. If a test fails,
    // the donation window stays open, because it is closed only after the request has been queued.
    if (amount <= 0 || own == nullptr || current == nullptr || queue == nullptr || own->money() < amount ||
        own->findOffice(current) == nullptr || own->rank() < kLowestCouncilRank) {
        return;
    }
    const auto& entries = current->upgrades.entries;
    // The project must be among the town's own upgrade entries; a number that isn't listed there
    // is dropped.
    if (std::none_of(entries.begin(), entries.end(), [project](const auto& entry) { return entry.type == project; })) {
        return;
    }
    queue->push(new ActionUpgradeDonation(own, current, amount, project));
    requestWindow(kDonationWindow, false);
}

void UiProxyTownhall::closeDonation() { requestWindow(kDonationWindow, false); }

// --- treasury, taxes and guarantees ---

TownTreasuryInfo UiProxyTownhall::treasuryInfo() const
{
    // Anyone but the mayor gets the default values, so the treasury isn't disclosed to them. The
    // town's treasury is the value field of its upgrade list, here as in the cost checks below.
    if (!playerIsMayor()) {
        return {};
    }
    return {static_cast<std::int32_t>(town()->upgrades.value), player()->money(), kTreasuryStep};
}

TaxRateInfo UiProxyTownhall::taxRateInfo() const
{
    TaxRateInfo info;
    const Database::Town* current = town();
    // Level 0 remains when the town has no mayor balance, and the feedback text for 0 is then
    // named.
    std::uint32_t level = 0;
    if (current != nullptr && current->mayorBalance) {
        info.rate = current->mayorBalance->rate();
        level = Rules::taxRateFeedback(current, info.rate);
    }
    // The fixed part of the id has 33 characters and a 32-bit number at most 10, so with the end
    // mark 44 of the 64 bytes are used at most.
    char id[64];
    std::snprintf(id, sizeof id, "ID_GUI_TOWNHALL_TAXRATE_FEEDBACK_%u", static_cast<unsigned>(level));
    info.feedbackTextId = id;
    return info;
}

GuaranteeInfo UiProxyTownhall::guaranteeInfo(std::uint32_t slot) const
{
    // A slot out of range, a town without a market and a free slot all give back the defaults.
    GuaranteeInfo info;
    const Database::Town* current = town();
    const Database::World* shown = world();
    if (current == nullptr || current->market() == nullptr || slot >= Database::TradeContainer::kProductionCount) {
        return info;
    }
    const Database::ProductionEntry& entry = current->market()->productionEntry(slot);
    if (entry.good >= Database::kNoGood) {
        return info;
    }
    // The guarantee lifts the world's price curve by its share.
    const float base = shown != nullptr ? shown->defaultPriceCurve()[0] : 1.0f;
    // The clamp keeps the share between 10 and 100 percent, even if the entry lies below the base
    // or far above it. Without a world the base is 1.
    const float share = std::clamp(entry.values[0] - base, 0.1f, 1.0f);
    info.good = static_cast<std::int32_t>(entry.good);
    // Cuts down to whole steps of ten percent. With a base of 1 and an entry of 1.3, the float
    // difference is slightly under 0.3, and times 10 slightly under 3. The small addition lifts it
    // over 3, which gives 30; without it the cast would yield 2 and the window would show 20.
    info.percentage = static_cast<std::uint8_t>(static_cast<std::int32_t>(share * 10.0f + 1e-4f) * 10);
    info.amount = static_cast<std::int32_t>(entry.value);
    return info;
}

GuaranteeCost UiProxyTownhall::guaranteeCost(std::uint32_t good, std::uint8_t percentage, std::uint32_t amount) const
{
    GuaranteeCost cost;
    const Shared::DataMgr* data = rules();
    if (data == nullptr || good >= Database::kNoGood) {
        return cost;
    }
    cost.cost = Rules::guaranteeCost(*data, good, amount, static_cast<float>(percentage) * 0.1f);
    // The cost is worked out for any player, but only the mayor can find it affordable, because it
    // is measured against the town's treasury and not the player's money.
    cost.affordable = playerIsMayor() && static_cast<std::int32_t>(town()->upgrades.value) >= cost.cost;
    return cost;
}

// --- the election and the town's upgrade ---

bool UiProxyTownhall::fillElection(TownhallElectionInfo& info) const
{
    // Builds a table of five rows: the best four of the candidates and one computer merchant, then
    // the player. Without a player or town the rows stay empty and the answer is still true, so a
    // caller must look at the rows to tell the difference.
    info.rows.clear();
    const Database::Trader* own = player();
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (own == nullptr || current == nullptr) {
        return true;
    }
    const Shared::NameMgr* names = namesOf(m_client);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const Database::Town::Candidate member = current->getElectionCandidate(i);
        TownhallCandidateRow row;
        // A candidate carries no name text, only three bytes. They are made into a seed, from
        // which both names are derived, so the same bytes give the same person each time the
        // window is filled.
        const Database::NameBytes bytes{member.nameBytes[0], member.nameBytes[1], member.nameBytes[2]};
        firstNameText(names, nameSeedOf(bytes), row.firstName);
        lastNameText(names, nameSeedOf(bytes), row.lastName);
        professionText(names, member.further, row.title);
        row.score = data != nullptr ? Rules::periodicFactor(*data, current, i) : 0.0f;
        info.rows.push_back(std::move(row));
    }
    // Only the first office owned by a computer merchant adds a row; the loop stops there. Empty
    // office places and other owners are passed over.
    for (const auto& office : current->offices) {
        const Database::Trader* owner = office ? office->owner.get() : nullptr;
        if (owner == nullptr || owner->kind != Database::Trader::kComputerMerchant) {
            continue;
        }
        TownhallCandidateRow row;
        traderFirstNameText(names, owner, row.firstName);
        traderLastNameText(names, owner, row.lastName);
        row.title = rankText(owner->rank());
        row.score = Rules::reputation(current, owner, true);
        info.rows.push_back(std::move(row));
        break;
    }
    // With candidates at 40, 30, 20 and 10 and the merchant at 25, the row with 10 is dropped. The
    // player's row joins only after this cut, so it can't be removed: at 15 it ends up fifth. On a
    // tie for last place the merchant goes, because it was added after the candidates.
    sortByScore(info.rows);
    if (info.rows.size() > 4) {
        info.rows.pop_back();
    }
    TownhallCandidateRow mine;
    traderFirstNameText(names, own, mine.firstName);
    traderLastNameText(names, own, mine.lastName);
    mine.title = rankText(own->rank());
    mine.score = Rules::reputation(current, own, false);
    info.rows.push_back(std::move(mine));
    sortByScore(info.rows);

    info.isMayor = current->getResidentTrader() == own;
    // A mayor can't stand again, nor can a player who already has this town among the candidacies.
    // Rank and home town are not considered here; standForMayor() answers those with a dialog.
    info.mayStand = false;
    if (!info.isMayor) {
        info.mayStand = true;
        if (own->playerData) {
            for (const auto& listed : own->playerData->candidacies()) {
                if (listed.get() == current) {
                    info.mayStand = false;
                }
            }
        }
    }
    if (const Database::Trader* mayor = current->getResidentTrader()) {
        traderFirstNameText(names, mayor, info.mayorFirstName);
        traderLastNameText(names, mayor, info.mayorLastName);
        info.mayorTitle = rankText(mayor->rank());
    }
    info.scale = 1.0f;
    // This date, day 1 of month 1 in year 0, stays when the town has no election event.
    info.year = 0;
    info.month = 1;
    info.day = 1;
    if (const Database::Event* election = firstEventOfKind(*current, kElectionEventKind)) {
        Database::GameDate date;
        date.fromStep(election->dueTime());
        info.year = date.year();
        info.month = date.month();
        info.day = date.day();
    }
    return true;
}

bool UiProxyTownhall::fillTownUpgrade(TownUpgradeInfo& info) const
{
    // Clears what the caller's structure held before, so a refusal leaves defaults and no figures
    // from an earlier call.
    info = TownUpgradeInfo{};
    if (!playerIsMayor()) {
        return false;
    }
    const Database::Town& current = *town();
    info.treasury = static_cast<std::int32_t>(current.upgrades.value);
    if (current.mayorBalance) {
        for (std::uint32_t k = 0; k < Database::MayorBalance::kCategoryCount; ++k) {
            info.balanceTotals[k] = current.mayorBalance->category(k)[Database::MayorBalance::kSum];
        }
        info.balance = current.mayorBalance->total();
        info.taxRate = current.mayorBalance->rate();
    }
    info.level = static_cast<std::int32_t>(current.rankValue());
    // Each flag starts as missing and is cleared when its building is found. The flags have
    // meaning only in the state kBuildingsMissing, as the other states leave them all at 1.
    info.missing.fill(1);
    const Shared::DataMgr* data = rules();
    // The order of these tests decides which obstacle the window names: the first that applies
    // hides the later ones. The cost is therefore known only when buildings and citizens suffice.
    // Without the rules data, the state keeps its default unless one of the first two cases
    // applies.
    if (current.rankValue() >= kTopTownLevel) {
        info.state = TownUpgradeInfo::kTopLevel;
    } else if (Rules::hasEntryOfKind5(current)) {
        info.state = TownUpgradeInfo::kUnderWay;
    } else if (data != nullptr && Rules::townExpansionProgress(*data, current) < kFullExpansion) {
        info.state = TownUpgradeInfo::kBuildingsMissing;
        const std::uint32_t level = current.rankValue();
        for (const auto& building : current.buildings) {
            // Buildings still under construction don't count towards the upgrade.
            if (!building || building->construction) {
                continue;
            }
            const auto clear = [&info](std::size_t flag) { info.missing[flag] = 0; };
            // A flag's meaning depends on the town's level. Flag 0 is cleared by type 23 at level
            // 0 but by type 26 above it, and type 24 clears flag 1 at level 0 but flag 2 later,
            // once the building stage is 2. A level 0 town with finished types 23 and 27 keeps
            // flags 1, 3 and 4. Above level 0 nothing here clears flag 4, so the reader must
            // choose its labels by level.
            switch (building->type) {
            case 23: if (level == 0) clear(0); break;
            case 24:
                if (level == 0) {
                    clear(1);
                } else if (current.status.buildingStage >= 2) {
                    clear(2);
                }
                break;
            case 25: if (level > 0) clear(1); break;
            case 26: if (level > 0) clear(0); break;
            case 27: if (level == 0) clear(2); break;
            case 28: if (level == 0) clear(4); break;
            case 29: if (level == 0) clear(3); break;
            default: break;
            }
        }
        // Above level 0, flag 3 depends on the map's first gate and not on a building in the list.
        if (level > 0 && current.map.gateSpline(0) != nullptr) {
            info.missing[3] = 0;
        }
    } else if (data != nullptr && Rules::citizensForNextLevel(*data, current) > 0) {
        info.state = TownUpgradeInfo::kCitizensMissing;
    } else if (data != nullptr) {
        const Rules::UpgradeCheck check = Rules::canUpgradeTown(*data, current);
        info.upgradeValue = check.cost;
        info.state = check.affordable ? TownUpgradeInfo::kMayUpgrade : TownUpgradeInfo::kTooExpensive;
    }
    return true;
}

// --- the defence ---

TownDefenceState UiProxyTownhall::defenceState() const
{
    TownDefenceState defence;
    const Database::Trader* own = player();
    if (own == nullptr) {
        return defence;
    }
    // Ranks beyond the table use its last entry. Rank 4 needs a strength of 19, which for a human
    // player comes to a pay of 50 * 19 = 950.
    defence.minimum = kGuardMinimumByRank[std::min<std::size_t>(own->rank(), kGuardMinimumByRank.size() - 1)];
    if (own->rank() < kLowestDefendingRank) {
        defence.state = TownDefenceState::kRankTooLow;
        return defence;
    }
    const Database::Town* current = town();
    if (current == nullptr) {
        return defence;
    }
    // A convoy already on guard settles the state before the selection is looked at. The cost
    // shown is then the one recorded in the town, not one worked out from the present player's
    // rank.
    if (const Database::Convoy* guard = current->defenceConvoy.get()) {
        convoyDisplayName(m_client, *guard, defence.convoyName);
        defence.cost = static_cast<std::int32_t>(current->defenceValue);
        defence.state =
            guard->owner() == own ? TownDefenceState::kOwnConvoyDefends : TownDefenceState::kOtherConvoyDefends;
        return defence;
    }
    // Only a human player is offered pay; for other kinds of trader the cost is 0.
    defence.cost = own->kind == Database::Trader::kHumanPlayer ? kGuardPayPerPoint * defence.minimum : 0;
    const Database::Convoy* selected = states()->observation().convoy();
    if (selected == nullptr) {
        defence.state = TownDefenceState::kNoConvoySelected;
    } else if (selected->owner() == own && Rules::canConvoyGuardTown(*selected, *current)) {
        defence.state = TownDefenceState::kMayDefend;
    } else {
        // Covers both a convoy of another owner and one of the player's own that fails the rules.
        // The name is filled in so that the text can say which convoy is meant.
        defence.state = TownDefenceState::kConvoyUnfit;
        convoyDisplayName(m_client, *selected, defence.convoyName);
    }
    return defence;
}

// --- the council's projects ---

TextAnswer UiProxyTownhall::projectPermissionText() const
{
    TextAnswer answer;
    const Database::Trader* own = player();
    const Database::Town* current = town();
    // A missing office is reported before a low rank, and that text takes no rank argument.
    if (own == nullptr || current == nullptr || own->findOffice(current) == nullptr) {
        answer.text = Core::fromTextId("ID_GUI_TOWNHALL_COUNCIL_PROJECT_NO_OFFICE");
        return answer;
    }
    answer.ok = own->rank() >= kLowestCouncilRank;
    answer.text = Core::fromTextId(answer.ok ? "ID_GUI_TOWNHALL_COUNCIL_PROJECT_RANK_OK"
                                             : "ID_GUI_TOWNHALL_COUNCIL_PROJECT_NO_RANK");
    // The placeholder gets the player's own rank when it suffices, otherwise the rank that is
    // needed.
    const Core::WideString rank = rankText(answer.ok ? own->rank() : kLowestCouncilRank);
    Core::textReplaceArg(answer.text, rank.view());
    return answer;
}

std::uint32_t UiProxyTownhall::activeProjectCount() const
{
    const Database::Town* current = town();
    if (current == nullptr) {
        return 0;
    }
    const auto& entries = current->upgrades.entries;
    return static_cast<std::uint32_t>(std::count_if(entries.begin(), entries.end(), isRunning));
}

// Translates the n-th running project, counted from 0, into its position in the full entry list,
// or -1 if there are not that many. The window numbers only running projects, while the list also
// holds idle ones and the vote for none.
std::int32_t UiProxyTownhall::activeProjectIndex(std::uint32_t n) const
{
    const Database::Town* current = town();
    if (current == nullptr || current->upgrades.entries.size() < 2) {
        return -1;
    }
    const auto& entries = current->upgrades.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The order of the two tests matters: n is counted down only for running entries. With
        // types 0, 3, 5 and 6 and values 40, 15, 0 and 10, n = 0 gives index 1 and n = 1 gives
        // index 3.
        if (isRunning(entries[i]) && n-- == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Returns 0 when there is no such project, the same number that stands for no project.
std::uint8_t UiProxyTownhall::activeProject(std::uint32_t n) const
{
    const std::int32_t index = activeProjectIndex(n);
    return index < 0 ? 0 : static_cast<std::uint8_t>(town()->upgrades.entries[static_cast<std::size_t>(index)].type);
}

// The limits belong to the higher step: a cost of 49999 gives 1000, 50000 gives 2000 and 250000
// gives 10000.
std::int32_t UiProxyTownhall::donationStep(std::uint32_t cost)
{
    return cost < 50000 ? 1000 : cost < 100000 ? 2000 : cost < 250000 ? 5000 : 10000;
}

// On false, the caller's structure is left as it was. The smallest donation equals one step, which
// depends on the project's full price and not on what is still lacking.
bool UiProxyTownhall::activeProjectDonation(std::uint32_t n, CouncilProjectDonation& donation) const
{
    const std::int32_t index = activeProjectIndex(n);
    if (index < 0) {
        return false;
    }
    const auto& entry = town()->upgrades.entries[static_cast<std::size_t>(index)];
    donation.project = static_cast<std::uint8_t>(entry.type);
    donation.name = Core::fromTextId(entry.type < kProjectCount ? kProjectNameIds[entry.type] : "ID_TYPE_UNKNOWN");
    donation.step = donationStep(entry.price);
    donation.smallest = donation.step;
    return true;
}

// Joins prefix, stem and ending into a text id: project 2 with info set gives
// ID_GUI_TOWNHALL_COUNCIL_PROJECT_INN_INFO. An unknown project or a missing town leaves ok at its
// default and the text unset.
TextAnswer UiProxyTownhall::projectText(std::uint32_t project, bool info) const
{
    TextAnswer answer;
    const Database::Town* current = town();
    if (current == nullptr || project >= kProjectCount) {
        return answer;
    }
    std::string stem = kProjectTextStems[project];
    // Walls change both texts once the town's flag is set. The tower changes only its description,
    // so its information text is the same with or without a tower standing.
    if (project == 5 && (current->status.flagWord & kWallsUpgradeBit) != 0) {
        stem = "WALLS_UPGRADE";
    } else if (project == 6 && !info && townHasTower()) {
        stem = "TOWER_UPGRADE";
    }
    const std::string id = "ID_GUI_TOWNHALL_COUNCIL_PROJECT_" + stem + (info ? "_INFO" : "_DESC");
    answer.text = Core::fromTextId(id.c_str());
    answer.ok = true;
    return answer;
}

TextAnswer UiProxyTownhall::projectDescriptionText(std::uint32_t project) const { return projectText(project, false); }

TextAnswer UiProxyTownhall::projectInfoText(std::uint32_t project) const { return projectText(project, true); }

bool UiProxyTownhall::townHasTower() const
{
    const Database::Town* current = town();
    if (current == nullptr) {
        return false;
    }
    return std::any_of(current->buildings.begin(), current->buildings.end(),
                       [](const auto& building) { return building && isTower(building->type); });
}

// Ranks the three strongest projects and expresses votes as percentages of all votes. Projects
// below third place still count in the total, so the shares shown may add up to less than 100.
CouncilProjectVotes UiProxyTownhall::projectVotes() const
{
    CouncilProjectVotes votes;
    const Database::Town* current = town();
    if (current == nullptr || current->upgrades.entries.empty()) {
        return votes;
    }
    struct Weighted {
        std::uint8_t project = 0;
        float weight = 0.0f;
        std::int32_t missing = 0;
    };
    std::array<Weighted, 3> places = {};
    float none = 0.0f;
    float total = 0.0f;
    const std::int64_t treasury = static_cast<std::int32_t>(current->upgrades.value);
    const auto& entries = current->upgrades.entries;
    // Runs from the back of the list, and the comparisons below are strict, so of two projects
    // with equal weight the later entry takes the higher place. A project with no weight doesn't
    // enter the places at all.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const float weight = it->value + it->donate;
        total += weight;
        if (it->type == 0) {
            none = std::max(none, weight);
            continue;
        }
        // What the treasury lacks for the price, never below zero: a price of 30000 with 12000 in
        // hand leaves 18000. The subtraction is done in 64 bits so that a large price or a
        // negative treasury can't overflow it.
        const Weighted seen{static_cast<std::uint8_t>(it->type), weight,
                            static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{it->price} - treasury, 0))};
        // Lower places are moved down before the new one is written; in the reverse order, the old
        // entry would be lost.
        if (weight > places[0].weight) {
            places[2] = places[1];
            places[1] = places[0];
            places[0] = seen;
        } else if (weight > places[1].weight) {
            places[2] = places[1];
            places[1] = seen;
        } else if (weight > places[2].weight) {
            places[2] = seen;
        }
    }
    // Weights of 25 and 15 for projects and 10 for none total 50, so the scale is 2 and the shares
    // become 50, 30 and 20. With no votes at all, the scale of 1 avoids a division by zero.
    const float scale = total > 0.0f ? 100.0f / total : 1.0f;
    for (std::size_t i = 0; i < places.size(); ++i) {
        votes.places[i] = {places[i].project, places[i].weight * scale, places[i].missing};
    }
    votes.noProjectShare = none * scale;
    // The leading project must beat the vote for none outright; a tie means no project.
    votes.result = votes.places[0].share > votes.noProjectShare;
    return votes;
}

// Returns 0 when no council event is pending, so callers must treat 0 as no date.
std::uint32_t UiProxyTownhall::councilEventTime() const
{
    const Database::Town* current = town();
    const Database::Event* event = current != nullptr ? firstEventOfKind(*current, kCouncilEventKind) : nullptr;
    return event != nullptr ? event->dueTime() : 0;
}

CellarMenu UiProxyTownhall::cellarMenuText() const
{
    const Database::Town* current = town();
    const Database::World* home = current != nullptr ? current->getWorld() : nullptr;
    // The menu moves on by one each time the world time grows by 256, and towns with neighbouring
    // indexes are one menu apart. Index 5 at time 7680 gives (5 + 30) % 31 = 4, hence the texts
    // with number 04. Without a town or world, menu 0 is used.
    const std::uint32_t number =
        home != nullptr ? (current->index + (home->worldTime() >> 8)) % kCellarMenus : 0;
    char title[48];
    char description[48];
    std::snprintf(title, sizeof title, "ID_GUI_CELLAR_MENU_%02u_TITLE", static_cast<unsigned>(number));
    std::snprintf(description, sizeof description, "ID_GUI_CELLAR_MENU_%02u_DESC", static_cast<unsigned>(number));
    return {Core::fromTextId(title), Core::fromTextId(description)};
}

} // namespace Client
