/*
 * Builds the player's advisor list, turns its codes into tooltip texts, reacts to a click on an
 * entry and decides when the player is notified, and also serves the logbook window's entries.
 * Rows carry a record id and small integer codes, and the same pair comes back to the tooltip and
 * click methods, which resolve the id through the client's translation and let the code tell which
 * record type to expect. The notification side compares a warning count with a limit from the
 * rules and keeps its progress in two flags, one for a check still due and one for a limit not yet
 * reached. The window class shares the local player's data but keeps its own open state and start
 * page.
 */
#include "client/Ui/UiProxyLogbook.h"

#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Ui/NameTexts.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/TextPlaceholders.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace Client {

namespace {

// Size of the table of towns already listed, so a town index must be compared with it before it is
// used there.
constexpr std::size_t kTownFlags = 64;
// The codes of the office advisor flag bits 0 to 7.
constexpr std::array<std::int32_t, 8> kOfficeCodes = {13, 14, 15, 16, 18, 19, 20, 24};
// This office flag has no code of its own. It tells the list to take one code from the town's
// state word instead.
constexpr std::uint32_t kOfficeTownStateBit = 0x100;
// The town's state word bits in the order they are looked at, with their codes.
constexpr std::array<std::pair<std::uint32_t, std::int32_t>, 10> kTownStateCodes = {
    {{1u << 1, 1}, {1u << 2, 2}, {1u << 3, 3}, {1u << 4, 4}, {1u << 5, 5}, {1u << 6, 6}, {1u << 8, 8},
     {1u << 9, 9}, {1u << 10, 10}, {1u << 15, 11}}};
// The state a convoy must have, besides being in a town without a route, to count as idle.
constexpr std::uint32_t kConvoyLying = 3;
constexpr std::uint8_t kCartRouteActive = Database::Trek::kFlagRouteActive;

// The fixed tooltip texts of the codes 0 to 28 (codes 12, 14, 15 and 28 are made with numbers).
constexpr std::array<const char*, 29> kCodeTexts = {
    "ID_GUI_TTD_SEAMAP_BLOCKADE", "ID_GUI_TTD_SEAMAP_SIEGE",    "ID_GUI_TTD_SEAMAP_PLAGUE",
    "ID_GUI_TTD_SEAMAP_FROZEN",   "ID_GUI_TTD_SEAMAP_FAMINE",   "ID_GUI_TTD_SEAMAP_RATS",
    "ID_GUI_TTD_SEAMAP_PIRATES",  "ID_GUI_TTD_SEAMAP_SNOWSTORM", "ID_GUI_TTD_SEAMAP_DROUGHT",
    "ID_GUI_TTD_SEAMAP_STORM",    "ID_GUI_TTD_SEAMAP_FIRE",     "ID_GUI_TTD_HARBOURFEE",
    nullptr,                      "ID_ADVISOR_TOOLTIP_0",       nullptr,
    nullptr,                      "ID_ADVISOR_TOOLTIP_3",       "ID_ADVISOR_TOOLTIP_4",
    "ID_ADVISOR_TOOLTIP_6",       "ID_ADVISOR_TOOLTIP_7",       "ID_ADVISOR_TOOLTIP_8",
    "ID_ADVISOR_TOOLTIP_9",       "ID_ADVISOR_TOOLTIP_10",      "ID_ADVISOR_TOOLTIP_11",
    "ID_ADVISOR_TOOLTIP_12",      "ID_ADVISOR_TOOLTIP_14",      "ID_ADVISOR_TOOLTIP_10",
    "ID_ADVISOR_TOOLTIP_11",      nullptr};

// Index 7 gives the key "ID_GUI_TOWN_07". The buffer holds the 12 fixed characters, the ten digits
// of the largest 32-bit index and the terminator.
Core::WideString townName(std::uint32_t index)
{
    char key[24];
    std::snprintf(key, sizeof(key), "ID_GUI_TOWN_%02u", index);
    return Core::fromTextId(key);
}

std::u16string decimal(std::uint32_t value)
{
    // Digits are plain ASCII, so widening them one by one gives valid UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

Core::WideString withArgs(const char* id, const Core::TextArgList& args)
{
    Core::WideString text = Core::fromTextId(id);
    Core::textReplaceArgs(text, args);
    return text;
}

// The first matching bit in table order wins, so a town reports one state at a time: a word of
// 0x24 has bits 2 and 5 set and gives code 2, not 5. Bit 15 gives code 11, so codes are not simply
// bit numbers. The result is -1 when no listed bit is set, because 0 is itself a valid code.
std::int32_t townStateCode(std::uint32_t word)
{
    for (const auto& [bit, code] : kTownStateCodes) {
        if ((word & bit) != 0) {
            return code;
        }
    }
    return -1;
}

// These two tests decide how a record id is read: as a convoy, as a cart train or, for the
// remaining codes, as a town. A new code for a convoy or cart row must be added here too, or a
// click on it would look for a town.
bool isConvoyCode(std::int32_t code) { return code == 17 || (code >= 21 && code <= 23); }
bool isCartCode(std::int32_t code) { return code >= 25 && code <= 27; }

} // namespace

// Null without a client, a state manager or a local player. A non-null result therefore also
// proves that m_client is set, which advisorEntries relies on.
Database::Trader* UiProxyLogbook::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// The number of warnings at which the player is notified, picked from the rules by a setting in
// his own data. Missing data gives 0, which the callers take as notifications being off and not as
// a limit that is reached at once.
std::uint16_t UiProxyLogbook::threshold() const
{
    const Database::Trader* trader = player();
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (trader == nullptr || !trader->playerData || rules == nullptr) {
        return 0;
    }
    return rules->gameRules.advisorHint(trader->playerData->byteC());
}

// Counts convoys, not single ships: a convoy of five ships in the town adds one. Towns are
// compared by address, so the caller must pass the world's own town object and not a copy.
std::uint32_t UiProxyLogbook::shipsOfPlayerInTown(const Database::Trader& trader, const Database::Town& town) const
{
    return static_cast<std::uint32_t>(std::count_if(trader.convoys.begin(), trader.convoys.end(), [&](const auto& c) {
        return c && c->getTown() == &town;
    }));
}

// Rows are added in a fixed order: office towns, other towns with convoys or carts, convoys, then
// cart trains. Both outputs are reset first, so without a player the caller gets an empty list and
// no production. Something with nothing to report gets no row.
void UiProxyLogbook::advisorEntries(std::vector<AdvisorEntry>& entries, bool& production) const
{
    entries.clear();
    entries.reserve(kTownFlags);
    production = false;
    const Database::Trader* trader = player();
    if (trader == nullptr || !trader->playerData) {
        return;
    }
    const Database::PlayerData& data = *trader->playerData;
    const Shared::Translation* ids = m_client->getTranslation();
    const auto idOf = [&](const Database::Data& record) {
        return ids != nullptr ? static_cast<std::int32_t>(ids->idOf(record)) : 0;
    };
    std::array<bool, kTownFlags> seen = {};
    const auto townRow = [&](const Database::Town& town) {
        AdvisorEntry row;
        row.text = townName(town.index);
        row.recordId = idOf(town);
        row.kind = kTownRow;
        row.icon = town.index;
        return row;
    };

    // 1. Offices.
    for (const auto& office : trader->offices) {
        if (!office) {
            continue;
        }
        // Tested before the checks below, so an office without warnings, or even without a town or
        // balance, still reports production. The first slot alone decides.
        if (office->settings.slotGood[0] < Database::kGoodCount) {
            production = true;
        }
        const Database::Town* town = office->town.get();
        if (town == nullptr || !office->balance) {
            continue;
        }
        // Marked before the test for an empty row, so the second step passes over this town
        // whatever comes of it here. An office skipped above for want of a balance leaves its town
        // unmarked, and that town can still get a row for its convoys and carts.
        if (town->index < kTownFlags) {
            seen[town->index] = true;
        }
        const std::uint32_t ships = shipsOfPlayerInTown(*trader, *town);
        const std::uint32_t carts = data.getCartCount(town->index);
        const std::uint32_t flags = office->balance->valueC();
        if (flags == 0 && ships == 0 && carts == 0) {
            continue;
        }
        AdvisorEntry row = townRow(*town);
        std::size_t n = 0;
        // Codes beyond the row's capacity are dropped. The order of the calls below is thus a
        // ranking: office flags first, then the town's state, with convoys and carts the first to
        // be lost.
        const auto add = [&](std::int32_t code) {
            if (n < AdvisorEntry::kCodes) {
                row.codes[n++] = code;
            }
        };
        // Flags of 0x105, for example, give codes 13 and 15 from bits 0 and 2, and bit 8 then adds
        // the town's state code.
        for (std::size_t bit = 0; bit < kOfficeCodes.size(); ++bit) {
            if ((flags & (1u << bit)) != 0) {
                add(kOfficeCodes[bit]);
            }
        }
        if ((flags & kOfficeTownStateBit) != 0) {
            if (const std::int32_t code = townStateCode(town->status.flagWord); code >= 0) {
                add(code);
            }
        }
        if (ships != 0) {
            add(kCodeShips);
        }
        if (carts != 0) {
            add(kCodeCarts);
        }
        entries.push_back(std::move(row));
    }

    Simulation* simulation = m_client->getSimulation();
    Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    // 2. Other towns where convoys lie or carts stand.
    if (world != nullptr) {
        for (const auto& town : world->towns()) {
            // Towns already handled through an office are passed over, else their convoys and
            // carts would show up in two rows.
            if (!town || (town->index < kTownFlags && seen[town->index])) {
                continue;
            }
            const std::uint32_t ships = shipsOfPlayerInTown(*trader, *town);
            const std::uint32_t carts = data.getCartCount(town->index);
            if (ships + carts == 0) {
                continue;
            }
            AdvisorEntry row = townRow(*town);
            std::size_t n = 0;
            if (ships != 0) {
                row.codes[n++] = kCodeShips;
            }
            if (carts != 0) {
                row.codes[n++] = kCodeCarts;
            }
            entries.push_back(std::move(row));
        }
    }
    // Without a world the time is 0. No arrival time lies before that, so nothing counts as idle
    // in the two steps below.
    const std::uint32_t now = world != nullptr ? world->worldTime() : 0;
    const auto nameOf = [](const Database::Town* town) {
        return town != nullptr ? townName(town->index) : Core::fromTextId("ID_DASH");
    };

    // 3. Convoys.
    for (const auto& convoy : trader->convoys) {
        if (!convoy) {
            continue;
        }
        const Database::Town* town = convoy->getTown();
        // Idle means lying in a town without a route for more than kIdleSteps since arrival. The
        // sum is made in 64 bits because a late arrival time plus the wait could wrap in 32 bits
        // and make a fresh arrival look old.
        const bool idle = town != nullptr && convoy->mover().route() == nullptr && convoy->state() == kConvoyLying &&
                          std::uint64_t{convoy->arrivalTime()} + kIdleSteps < now;
        const std::uint8_t flags = convoy->byteN();
        // Any non-zero flag byte earns a row, the same test warningCount uses. Idleness earns one
        // too but is not counted as a warning there.
        if (flags == 0 && !idle) {
            continue;
        }
        AdvisorEntry row;
        Core::WideString name;
        convoyDisplayName(m_client, *convoy, name);
        row.text = withArgs("ID_GUI_LOGBOOK_ADVISOR_CONVOY_ANCHORED",
                            {std::u16string(name.view()), std::u16string(nameOf(town).view())});
        row.recordId = idOf(*convoy);
        row.kind = kConvoyRow;
        const Database::Ship* lead = convoy->leadShip();
        // The icon is the lead ship's type, or -1 for a convoy without a lead ship.
        row.icon = lead != nullptr ? lead->type() : -1;
        std::size_t n = 0;
        for (const auto& [bit, code] : {std::pair{0x2u, 21}, std::pair{0x4u, 22}, std::pair{0x8u, 23}}) {
            if ((flags & bit) != 0) {
                row.codes[n++] = code;
            }
        }
        if (idle) {
            row.codes[n++] = kCodeConvoyIdle;
        }
        entries.push_back(std::move(row));
    }

    // 4. Cart trains.
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    // Carts take the icon number just past the ship types: with 12 types in the rules the cart
    // icon is 12. It follows the rules when types are added.
    const std::int32_t cartIcon = rules != nullptr ? static_cast<std::int32_t>(rules->shipTypes.size()) : 0;
    for (const auto& trek : trader->treks) {
        if (!trek) {
            continue;
        }
        // The same idle rule as for convoys, except that a cart train shows its route by a flag
        // and has no lying state to test.
        const bool idle = trek->location() != nullptr && !trek->hasFlag(kCartRouteActive) &&
                          std::uint64_t{trek->arrivalTime()} + kIdleSteps < now;
        const std::uint8_t flags = trek->noticeFlags();
        if (flags == 0 && !idle) {
            continue;
        }
        AdvisorEntry row;
        Core::WideString name;
        trekDisplayName(m_client, *trek, name);
        row.text = withArgs("ID_GUI_LOGBOOK_ADVISOR_CONVOY_ANCHORED",
                            {std::u16string(name.view()), std::u16string(nameOf(trek->location()).view())});
        row.recordId = idOf(*trek);
        row.kind = kCartRow;
        row.icon = cartIcon;
        std::size_t n = 0;
        for (const auto& [bit, code] : {std::pair{0x1u, 26}, std::pair{0x2u, 27}}) {
            if ((flags & bit) != 0) {
                row.codes[n++] = code;
            }
        }
        if (idle) {
            row.codes[n++] = kCodeCartIdle;
        }
        entries.push_back(std::move(row));
    }
}

// Counts the offices and convoys that have flags, not the flags themselves: two offices with three
// flags each and one flagged convoy make 3. Cart trains, idle convoys and convoys or carts waiting
// in towns appear in the list but do not count towards the limit.
std::uint32_t UiProxyLogbook::warningCount() const
{
    const Database::Trader* trader = player();
    if (trader == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    for (const auto& office : trader->offices) {
        count += office && office->balance && office->balance->valueC() != 0 ? 1 : 0;
    }
    for (const auto& convoy : trader->convoys) {
        count += convoy && convoy->byteN() != 0 ? 1 : 0;
    }
    return count;
}

// The text is cleared first, so an unknown code, a record that no longer resolves or a state that
// has passed leaves it empty. Fixed texts come straight from the table and need no record. The
// codes with a null entry there need the town behind recordId and are worked out from current
// data, not from the moment the row was made.
void UiProxyLogbook::townStatusText(std::int32_t code, std::int32_t recordId, Core::WideString& text) const
{
    text = Core::WideString();
    if (code < 0 || code > kCodeCarts) {
        return;
    }
    // The range check above guards this access, so the table must have an entry for each code up
    // to kCodeCarts.
    if (const char* fixed = kCodeTexts[static_cast<std::size_t>(code)]) {
        text = Core::fromTextId(fixed);
        return;
    }
    const Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
    Database::Data* record = ids != nullptr ? ids->find(static_cast<std::uint32_t>(recordId)) : nullptr;
    const auto* town = dynamic_cast<const Database::Town*>(record);
    const Database::Trader* trader = player();
    if (code == kCodeShips || code == kCodeCarts) {
        std::uint32_t count = 0;
        if (town != nullptr && trader != nullptr) {
            count = code == kCodeShips ? shipsOfPlayerInTown(*trader, *town)
                                       : (trader->playerData ? trader->playerData->getCartCount(town->index) : 0);
        }
        // The singular text has no number and also serves for 0, which occurs when the last convoy
        // or cart has left since the list was built.
        if (count >= 2) {
            text = withArgs(code == kCodeShips ? "ID_GUI_TTD_FREE_SHIPS" : "ID_GUI_TTD_FREE_CARTS", {decimal(count)});
        } else {
            text = Core::fromTextId(code == kCodeShips ? "ID_GUI_TTD_FREE_SHIP" : "ID_GUI_TTD_FREE_CART");
        }
        return;
    }
    const Database::Office* office = town != nullptr && trader != nullptr ? trader->findOffice(town) : nullptr;
    if (office == nullptr) {
        return;
    }
    // Code 14 gives the number of missing workers. Each slot needs its maximum scaled by its
    // efficiency in percent, rounded down per slot: 25 workers at 50 percent need 12, and with 5
    // at work 7 are missing.
    if (code == 14) {
        const Database::OfficeSettings& slots = office->settings;
        std::int64_t need = 0;
        std::int64_t have = 0;
        for (std::size_t i = 0; i < Database::OfficeSettings::kSlotCount; ++i) {
            need += std::int64_t{slots.efficiency[i]} * slots.workerMax[i] / 100;
            have += slots.worker[i];
        }
        // Slots are summed before subtracting, so a surplus in one offsets a lack in another. The
        // clamp to 0 must come before the cast, or a surplus would turn into a huge unsigned
        // number.
        text = withArgs("ID_ADVISOR_TOOLTIP_1", {decimal(static_cast<std::uint32_t>(std::max<std::int64_t>(0, need - have)))});
        return;
    }
    // Code 15: the storage holds more than it may; the rent the excess costs a day.
    const Database::LimitedContainer* storage = office->storage.get();
    // The storage may have been emptied since the row was made. Stopping here also keeps the
    // excess below above zero.
    if (storage == nullptr || storage->total() <= storage->capacity()) {
        return;
    }
    const Simulation* simulation = m_client->getSimulation();
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    // The difficulty picks the rent rate. Values above 2 use the last rate, as does a missing
    // world, so the index stays within 0 to 2.
    const std::uint32_t level = world != nullptr ? std::min<std::uint32_t>(world->difficulty(), 2) : 2;
    const float factor = rules != nullptr ? rules->tradeSystem.storageRent[level] : 0.0f;
    // Fractions of a coin are cut off: an excess of 30 at a rate of 0.25 is 7.5 and shows as 7.
    // Without rules the rate is 0.
    const auto gold = static_cast<std::int64_t>(static_cast<float>(storage->total() - storage->capacity()) * factor);
    const std::string digits = std::to_string(gold);
    // The amount is first put into the gold format, and the finished phrase then fills the
    // tooltip's own placeholder.
    const Core::WideString reward = withArgs("ID_FMT_GOLD_REWARD", {std::u16string(digits.begin(), digits.end())});
    text = withArgs("ID_ADVISOR_TOOLTIP_2", {std::u16string(reward.view())});
}

// Asks for advisor data for the town under observation. Without such a town or a send queue
// nothing is sent.
void UiProxyLogbook::requestAdvisorData() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (town == nullptr || queue == nullptr) {
        return;
    }
    queue->push(new ActionRequestAdvisor(player(), town));
}

// Follows a click on a row's code to the thing it is about. The code chooses the record type and
// the cast verifies it, so an id that is gone or belongs to another type does nothing and leaves
// the logbook open.
void UiProxyLogbook::selectAdvisorEntry(std::int32_t recordId, std::int32_t code) const
{
    if (code > kCodeCarts || m_client == nullptr) {
        return;
    }
    const Shared::Translation* ids = m_client->getTranslation();
    Database::Data* record = ids != nullptr ? ids->find(static_cast<std::uint32_t>(recordId)) : nullptr;
    UiProxySet* proxies = m_client->getUiProxies();
    StateMgr* states = m_client->getStateMgr();
    if (proxies == nullptr) {
        return;
    }
    if (isConvoyCode(code)) {
        auto* convoy = dynamic_cast<Database::Convoy*>(record);
        if (convoy != nullptr) {
            // The logbook is closed before the convoy is selected, and the state manager is needed
            // for the selection alone.
            proxies->logbookWindow().setOpen(false, UiProxyLogbookWindow::kPlainPage);
            if (states != nullptr) {
                states->selectConvoy(convoy);
            }
        }
        return;
    }
    if (isCartCode(code)) {
        auto* trek = dynamic_cast<Database::Trek*>(record);
        if (trek != nullptr) {
            proxies->logbookWindow().setOpen(false, UiProxyLogbookWindow::kPlainPage);
            proxies->trekList().selectTrek(trek);
        }
        return;
    }
    auto* town = dynamic_cast<Database::Town*>(record);
    if (town == nullptr) {
        return;
    }
    proxies->logbookWindow().setOpen(false, UiProxyLogbookWindow::kPlainPage);
    // For the town already shown, closing the logbook is all there is to do.
    if (states == nullptr || town == states->observation().town()) {
        return;
    }
    // A town can be entered from the sea map or from another town. In other states the click just
    // closes the logbook.
    if (states->currentState() == StateMgr::kSeaMap || states->currentState() == StateMgr::kTown) {
        UiProxyTownList& towns = proxies->townList();
        // The town list works with its own positions, so the record must be translated into one
        // and town->index cannot be passed.
        towns.enterTown(towns.indexOf(town));
    }
}

// Both flags are cleared even when nothing can be sent, so a missing queue or player does not
// leave a check running on every frame.
void UiProxyLogbook::sendPlayerUpdate()
{
    m_checkPending = false;
    m_waiting = false;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::Trader* trader = player();
    if (queue != nullptr && trader != nullptr) {
        queue->push(new ActionPlayerUpdate(trader));
    }
}

// Runs each frame but does its work once per pending check. The check stays pending until the
// player is on the sea map or in a town and his data is there, so a notification does not appear
// in another state.
void UiProxyLogbook::update()
{
    ++m_frames;
    if (!m_checkPending || m_client == nullptr) {
        return;
    }
    StateMgr* states = m_client->getStateMgr();
    const Database::Trader* trader = player();
    if (states == nullptr || (states->currentState() & (StateMgr::kSeaMap | StateMgr::kTown)) == 0 ||
        trader == nullptr || !trader->playerData) {
        return;
    }
    // Cleared before the limit is looked at, so each request leads to one comparison whatever its
    // outcome.
    m_checkPending = false;
    const std::uint16_t limit = threshold();
    if (limit == 0) {
        m_waiting = false;
        return;
    }
    // With a limit of 3, two warnings end here and leave m_waiting as it was, while three go on to
    // the notification.
    if (warningCount() < limit) {
        return;
    }
    m_waiting = false;
    UiProxySet* proxies = m_client->getUiProxies();
    // With advisor videos on, the notification is played and this method sends no update itself.
    // Otherwise the update goes out at once.
    if (proxies != nullptr && proxies->game().optionFlag(UiProxyGame::OptionFlag::AdvisorVideos)) {
        proxies->video().playAdvisorNotification();
    } else {
        sendPlayerUpdate();
    }
}

// Starts over after the advisor setting has changed: old progress is dropped and the count is
// compared with the new limit. Below it the proxy waits, at or above it the update is sent
// directly, without the video or the state test that update() makes. A limit of 0 leaves both
// flags cleared.
void UiProxyLogbook::onAdvisorChange()
{
    m_checkPending = false;
    m_waiting = false;
    const Database::Trader* trader = player();
    if (trader == nullptr || !trader->playerData) {
        return;
    }
    const std::uint16_t limit = threshold();
    if (limit == 0) {
        return;
    }
    if (warningCount() < limit) {
        m_waiting = true;
    } else {
        sendPlayerUpdate();
    }
}

// ---- The window ----

void UiProxyLogbookWindow::setOpen(bool open, std::int32_t page)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // Asking for the state the window already has does nothing, so a different page passed while
    // it is open is ignored.
    if (states == nullptr || open == m_open) {
        return;
    }
    // The state manager can refuse the change. The flag and page are set after its consent, so
    // they match what is really shown.
    if (!states->requestWindow(kWindow, open)) {
        return;
    }
    m_open = open;
    // The page is kept while the window is open and falls back to the plain page on closing,
    // whatever page the caller passed.
    m_startPage = open ? page : kPlainPage;
}

// Fills title and text by the entry's kind: 0 is a tip, 1 a campaign film. Without a player or for
// an index outside the list the outputs stay untouched. For another kind the result is also false,
// but value and kind have been set by then, so the caller must go by the result.
bool UiProxyLogbookWindow::infoEntry(std::int32_t index, std::int32_t& kind, Core::WideString& title,
                                     Core::WideString& text, std::uint32_t& value) const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* trader = states != nullptr ? states->observation().localPlayer() : nullptr;
    if (trader == nullptr || !trader->playerData || index < 0) {
        return false;
    }
    const auto& entries = trader->playerData->logbook().entries;
    if (static_cast<std::size_t>(index) >= entries.size()) {
        return false;
    }
    const Database::LogbookEntry& entry = entries[static_cast<std::size_t>(index)];
    value = entry.step;
    kind = static_cast<std::int32_t>(entry.kind);
    char key[40];
    if (entry.kind == 0) {
        std::snprintf(key, sizeof(key), "ID_LOG_TIP_%02u_TITLE", entry.index);
        title = Core::fromTextId(key);
        std::snprintf(key, sizeof(key), "ID_LOG_TIP_%02u_TEXT", entry.index);
        text = Core::fromTextId(key);
        // The texts of these four tips name a town, and for them the entry's byte holds that
        // town's index. A new tip that names a town must be added here, or its placeholder stays
        // unfilled.
        if (entry.index == 0 || entry.index == 5 || entry.index == 7 || entry.index == 8) {
            Core::textReplaceArg(text, townName(entry.byte).view());
        }
        return true;
    }
    if (entry.kind == 1) {
        std::snprintf(key, sizeof(key), "ID_CAMPAIGN_MOVIE_%02u", entry.index);
        text = Core::fromTextId("ID_CAMPAIGN_MOVIE");
        const Core::WideString film = Core::fromTextId(key);
        // The general film label and the film's own name are joined without a separator, so any
        // space has to come from the texts. Index 3 appends the text of "ID_CAMPAIGN_MOVIE_03".
        // Title and text are the same.
        Core::WideString joined(std::u16string(text.view()) + std::u16string(film.view()));
        text = joined;
        title = joined;
        return true;
    }
    return false;
}

// Valid positions for infoEntry and playInfoMovie run from 0 to one below this count, which is 0
// without a player or his data.
std::int32_t UiProxyLogbookWindow::entryCount() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* trader = states != nullptr ? states->observation().localPlayer() : nullptr;
    return trader != nullptr && trader->playerData
               ? static_cast<std::int32_t>(trader->playerData->logbook().entries.size())
               : 0;
}

// The position in the list and the film number differ: if the entry at position 4 has index 2,
// tutorial 2 is played. The entry's kind is not looked at, so choosing a suitable entry is up to
// the caller. A position outside the list does nothing.
void UiProxyLogbookWindow::playInfoMovie(std::int32_t index) const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* trader = states != nullptr ? states->observation().localPlayer() : nullptr;
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (trader == nullptr || !trader->playerData || proxies == nullptr || index < 0) {
        return;
    }
    const auto& entries = trader->playerData->logbook().entries;
    if (static_cast<std::size_t>(index) < entries.size()) {
        proxies->video().playTutorial(static_cast<std::int32_t>(entries[static_cast<std::size_t>(index)].index));
    }
}

} // namespace Client
