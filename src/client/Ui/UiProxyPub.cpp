/*
 * Serves the tavern screen: it opens and closes the interior, builds the tavern's name, and
 * reports and changes the crew of the selected convoy or cart train. The selection is read from
 * the state manager's observation on each call, and a convoy takes precedence over a cart train.
 * Hiring and dismissing go through the convoy proxy for a convoy, but for a cart train an action
 * is pushed to the send queue. The pirate list is one numbering over two sources, active clans
 * first and ended ones after, so pirateCount and pirateRow must select clans by the same test.
 */
#include "client/Ui/UiProxyPub.h"

#include "client/Action/Send/ActionTrek.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"

#include <algorithm>

#include <cstdio>

namespace Client {

void UiProxyPub::setOpen(bool open)
{
    if (open) {
        openInterior();
    } else {
        closeInterior();
    }
}

void UiProxyPub::pubName(Core::WideString& text) const
{
    // Without a current town the caller's text stays as it was.
    if (const Database::Town* current = town()) {
        char id[32];
        std::snprintf(id, sizeof id, "ID_NAME_PUB_%d", static_cast<int>(current->index));
        text = Core::fromTextId(id);
    }
}

std::int32_t UiProxyPub::guardLimit(std::uint32_t carts)
{
    // The comparison comes before the multiplication, so a huge cart count cannot overflow the
    // signed product. 3 carts give 15 guards, 9999 give 49995, and from 10000 on the result stays
    // at 50000.
    return carts < kManyCarts ? kGuardsPerCart * static_cast<std::int32_t>(carts) : kMostGuards;
}

bool UiProxyPub::crewInfo(TavernCrewInfo& info) const
{
    const Database::Trader* own = player();
    const Database::Town* current = town();
    const StateMgr* manager = states();
    if (!m_open || own == nullptr || current == nullptr) {
        return false;
    }
    Database::Convoy* convoy = manager->observation().convoy();
    const Database::Trek* trek = manager->observation().trek();
    const bool convoyHere = convoy != nullptr && convoy->owner() == own && convoy->location() == current;
    // The cart train counts only when the convoy fails the test, so at most one of the two flags
    // is true. Both require the player's ownership and presence in this town; otherwise info is
    // left untouched.
    const bool trekHere = !convoyHere && trek != nullptr && trek->owner() == own && trek->location() == current;
    if (!convoyHere && !trekHere) {
        return false;
    }
    info.sailorsAvailable = current->market() != nullptr ? static_cast<std::int32_t>(current->market()->sailors()) : 0;
    info.hireValue = 0;
    if (convoyHere) {
        // Crew and capacity come from the row the convoy proxy fills, so the tavern shows the same
        // figures as that proxy.
        UiConvoyRow row;
        if (UiProxySet* set = proxies()) {
            set->convoy().fillConvoyRow(row, *convoy);
        }
        info.crew = static_cast<std::int32_t>(row.sailors);
        info.limit = static_cast<std::int32_t>(row.crewCapacity);
    } else {
        info.crew = trek->guardCount();
        info.limit = guardLimit(trek->cartCount());
    }
    return true;
}

bool UiProxyPub::hireCrew()
{
    UiProxySet* set = proxies();
    const StateMgr* manager = states();
    if (!m_open || set == nullptr || manager == nullptr) {
        // The result tells only whether the tavern is open, not whether anyone was hired or a
        // request was sent.
        return m_open;
    }
    if (manager->observation().convoy() != nullptr) {
        set->convoy().requestSailors(set->convoy().wantedSailors());
    } else if (Database::Trek* trek = manager->observation().trek()) {
        if (SendActionQueue* queue = sendQueue()) {
            // The last argument selects the direction: true hires guards, false in dismissCrew
            // lets them go.
            queue->push(new ActionCl2SvTrekChangeGuards(player(), trek, true));
        }
    }
    return m_open;
}

bool UiProxyPub::dismissCrew()
{
    UiProxySet* set = proxies();
    const StateMgr* manager = states();
    if (!m_open || set == nullptr || manager == nullptr) {
        return m_open;
    }
    if (manager->observation().convoy() != nullptr) {
        set->convoy().dismissSailors();
    } else if (Database::Trek* trek = manager->observation().trek()) {
        if (SendActionQueue* queue = sendQueue()) {
            queue->push(new ActionCl2SvTrekChangeGuards(player(), trek, false));
        }
    }
    return m_open;
}

// The active pirates are the clans' traders with a clan record; the seen ones are the world's
// record of ended clans.
std::uint32_t UiProxyPub::pirateCount() const
{
    const Database::World* shown = world();
    if (shown == nullptr) {
        return 0;
    }
    const auto& clans = shown->pirates().traders[0];
    const auto active = std::count_if(clans.begin(), clans.end(),
                                      [](const auto& pirate) { return pirate && pirate->pirateInfo() != nullptr; });
    // History entries are counted by slot, even empty ones, for which pirateRow returns false.
    return static_cast<std::uint32_t>(active) + static_cast<std::uint32_t>(shown->pirates().clanHistory.size());
}

bool UiProxyPub::pirateRow(std::uint32_t n, TavernPirateRow& row) const
{
    // Clearing the row first means a false result never leaves figures of an earlier pirate in it.
    row = TavernPirateRow{};
    const Database::World* shown = world();
    if (!m_open || shown == nullptr) {
        return false;
    }
    const Shared::NameMgr* names = namesOf(m_client);
    std::uint32_t active = 0;
    for (const auto& pirate : shown->pirates().traders[0]) {
        const Database::PirateInfo* clan = pirate ? pirate->pirateInfo() : nullptr;
        if (clan == nullptr) {
            continue;
        }
        // Counts each active clan while looking for the n-th, so a loop that ends without a match
        // leaves the total of active clans in the counter.
        if (active++ != n) {
            continue;
        }
        row.active = true;
        row.id = static_cast<std::int32_t>(pirate->id());
        row.dateValue = static_cast<std::int32_t>(clan->foundingStep());
        row.linkValue = static_cast<std::int32_t>(clan->clanValue());
        pirateNameText(names, pirate->nameBytes.familyName, row.pirateName);
        for (const auto& convoy : pirate->convoys) {
            if (convoy) {
                row.shipCount += static_cast<std::int32_t>(convoy->ships().size());
            }
        }
        row.strength = row.shipCount;
        const Shared::DataMgr* data = rules();
        const auto rank = static_cast<std::uint32_t>(data != nullptr ? Shared::DbAccess::playerRank(*data, player()) : 0);
        // Integer division drops the fraction: rank 100 with 2 ships gives 100 × 5 / 30 = 16.
        // Without the rule tables the rank is 0, and so is the bounty.
        row.bounty = static_cast<std::int32_t>(rank * (static_cast<std::uint32_t>(row.shipCount) + 3u) / 30u);
        return true;
    }
    const auto& seen = shown->pirates().clanHistory;
    // Cannot wrap below zero, because an n smaller than the active total has already returned from
    // the loop. With 3 active clans, n = 4 reads history entry 1.
    const std::uint32_t index = n - active;
    if (index >= seen.size() || !seen[index]) {
        return false;
    }
    // An ended clan gets just these two values; active stays false and the other fields keep their
    // defaults.
    row.dateValue = static_cast<std::int32_t>(seen[index]->foundingStep());
    row.linkValue = static_cast<std::int32_t>(seen[index]->clanValue());
    return true;
}

bool UiProxyPub::hasSelectedTrek() const
{
    const StateMgr* manager = states();
    return manager != nullptr && manager->observation().trek() != nullptr;
}

} // namespace Client
