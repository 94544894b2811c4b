/*
 * Carries a sale of buildings from one trader to another within a town. Buildings are listed
 * first, one at a time or as linked groups, and both ways pass through the same check of owner and
 * duplicates. Running the action then lets the base class apply its update, after which the
 * seller's office, the buyer's office and the town's totals are counted again.
 */
#include "server/Towns/BuildingTrades.h"

#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/SyncSet.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/TownRules.h"

#include <algorithm>
#include <deque>

namespace Server {

ServerActionSv2ClPlayerTradeBuilding::ServerActionSv2ClPlayerTradeBuilding(ServerData& server,
                                                                           Database::Trader* seller,
                                                                           Database::Trader* buyer,
                                                                           Database::Town* town, bool townFlag)
    : ServerActionDbUpdate(server, seller, buyer, town, townFlag), m_seller(seller), m_buyer(buyer), m_town(town)
{
}

void ServerActionSv2ClPlayerTradeBuilding::addBuilding(Database::Building* building)
{
    // The test for a missing seller matters because an office without an owner would otherwise
    // match a null seller.
    if (building == nullptr || !building->office || building->office->owner.get() != m_seller.get() ||
        !m_seller) {
        return;
    }
    const bool known = std::any_of(m_listed.begin(), m_listed.end(),
                                   [building](const auto& listed) { return listed.get() == building; });
    if (known) {
        return;
    }
    m_listed.emplace_back(building);
    DbActionPlayerTradeBuilding::addBuilding(building);
}

void ServerActionSv2ClPlayerTradeBuilding::addBuildingGroup(Database::Building* building)
{
    if (building == nullptr) {
        return;
    }
    // The group doubles as the record of buildings already seen, so a link that points back, as
    // from B to A when A led to B, neither repeats a member nor keeps the search going.
    std::vector<Database::Building*> group{building};
    std::deque<Database::Building*> waiting{building};
    while (!waiting.empty() && group.size() < kGroupLimit) {
        const Database::Building* current = waiting.front();
        waiting.pop_front();
        for (const auto& linked : current->links) {
            if (!linked || std::find(group.begin(), group.end(), linked.get()) != group.end()) {
                continue;
            }
            group.push_back(linked.get());
            waiting.push_back(linked.get());
            if (group.size() == kGroupLimit) {
                break;
            }
        }
    }
    // Ownership is tested only now, so a linked building of another owner is left out but has
    // still used one of the eight places, and its own links may have been followed.
    for (Database::Building* member : group) {
        addBuilding(member);
    }
}

namespace {

// An office that gained or lost buildings counts them again; the seller's town hands its
// workers out anew, and the town trader's office works out what its businesses need.
void refreshTradedOffice(ServerData& server, Database::Office& office, bool selling)
{
    DbAccess::refreshOfficeStatistics(server.context(), office);
    DbAccess::updateOfficeBuildingValue(server.context(), office);
    if (selling && office.town) {
        DbAccess::assignTownWorkers(server.context(), *office.town, true);
    }
    if (office.owner && office.owner->kind == Database::Trader::kComputerMerchant) {
        DbAccess::updateOfficeInputNeeds(server.context(), office);
        if (SyncSet* sync = server.clients().syncSet()) {
            sync->addOffice(&office);
        }
    }
}

} // namespace

void ServerActionSv2ClPlayerTradeBuilding::execute(Shared::ActionContext& context)
{
    // The base class goes first, because the recounts below must see the offices as the trade left
    // them.
    ServerActionDbUpdate::execute(context);
    if (!m_seller || !m_buyer || !m_town) {
        return;
    }
    ServerData& server = this->server();
    // A trader without an office in this town is skipped, and the town's totals are still
    // recounted.
    if (Database::Office* office = m_seller->findOffice(m_town.get())) {
        refreshTradedOffice(server, *office, true);
    }
    if (Database::Office* office = m_buyer->findOffice(m_town.get())) {
        refreshTradedOffice(server, *office, false);
    }
    DbAccess::recountTownTotals(server.rules(), *m_town);
}

} // namespace Server
