/*
 * Carries out two player requests: starting or cancelling the world's research, and evaluating an
 * office's advisor warnings again. Both handlers check the sender first and return silently when a
 * check fails. A start writes the item and its town site into the world's research record and then
 * queues the creation of the event that advances it. A cancel changes only the record; the event
 * later finds its item no longer current and ends.
 */
#include "server/World/ResearchRequests.h"

#include "database/Events/EventWorldResearch.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/Highways.h"
#include "server/Towns/OfficeProduction.h"
#include "server/World/EventSendActions.h"
#include "shared/Data/Files/DataMgr.h"

#include <cstdint>
#include <vector>

namespace Server {

namespace {

constexpr std::uint8_t kNone = Database::Research::kNone;

// The town's mayor is the trader living in it.
bool isMayor(const Database::Town& town, const Database::Trader& trader)
{
    return town.dataPart && town.dataPart->residentTrader.get() == &trader;
}

// The rules' entry of a research item; none past the rules' table.
const Shared::ScienceEntry* scienceOf(const ServerData& server, std::uint8_t item)
{
    const std::vector<Shared::ScienceEntry>& science = server.rules().gameRules.science;
    // The item number comes from the request, so it is compared with the table's size before it is
    // used as an index.
    return item < science.size() ? &science[item] : nullptr;
}

bool foundsTown(const Shared::ScienceEntry& entry)
{
    return entry.group == ServerActionRequestResearch::kTownFoundingBranch &&
           entry.index == ServerActionRequestResearch::kTownFoundingPosition;
}

// The running item is dropped: its progress is lost and a site held for it is free again.
void cancelResearch(ServerData& server, Database::World& world, std::uint8_t item)
{
    Database::Research& research = world.research();
    const Shared::ScienceEntry* entry = scienceOf(server, item);
    // A cancel must name the running item. One that arrives after the research has moved on to
    // another item changes nothing.
    if (research.isIdle() || item != research.currentIndex || entry == nullptr) {
        return;
    }
    // Only a town-founding item holds a site here. The site is freed before the index is cleared
    // below, because afterwards nothing says which site was marked.
    if (research.secondIndex != kNone) {
        world.unmarkSiteForResearch(research.secondIndex);
    }
    // Progress is kept as what is left to do, so writing back the rules' full value makes the next
    // start begin from nothing.
    research.remainingValues[item] = static_cast<float>(entry->value);
    research.changeWord |= Database::Research::kItemChanged;
    research.currentIndex = kNone;
    research.secondIndex = kNone;
}

void startResearch(ServerData& server, Database::World& world, std::uint8_t item)
{
    Database::Research& research = world.research();
    // A running item is not replaced: the mayor has to cancel it before another can start.
    if (!research.isIdle()) {
        return;
    }
    std::uint8_t site = kNone;
    const Shared::ScienceEntry* entry = scienceOf(server, item);
    if (entry != nullptr && foundsTown(*entry)) {
        site = DbAccess::pickUnusedTownIndex(server.context(), world);
        if (site == kNone) {
            return;
        }
        world.markSiteForResearch(site);
    }
    if (research.isDone(item)) {
        // Nothing to research: the site picked for it is not held.
        if (site != kNone) {
            world.unmarkSiteForResearch(site);
        }
        return;
    }
    research.changeWord |= Database::Research::kItemChanged;
    research.currentIndex = item;
    research.secondIndex = site;
    // Only a research that started gets its event: a request for nothing adds no record.
    queueAction(server, new ServerActionEventWorldCreate(server, &world, Database::EventWorldResearch::kKind));
}

} // namespace

// ---- 81: research ----

void ServerActionRequestResearch::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trader* trader = m_payload.trader.get();
    Database::Town* town = m_payload.town.get();
    // Two separate ties are needed: the named trader must belong to the sender, and he must be the
    // one living in the named town.
    if (trader == nullptr || town == nullptr || !sendersOwn(s.clients(), trader) || !isMayor(*town, *trader)) {
        return;
    }
    Database::World* world = town->getWorld();
    if (world == nullptr) {
        return;
    }
    if (m_payload.start) {
        startResearch(s, *world, m_payload.item);
    } else {
        cancelResearch(s, *world, m_payload.item);
    }
}

// ---- 82: the advisor ----

void ServerActionRequestAdvisor::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trader* trader = m_payload.trader.get();
    if (trader == nullptr || !m_payload.town || !sendersOwn(s.clients(), trader)) {
        return;
    }
    Database::Office* office = trader->findOffice(m_payload.town.get());
    if (office == nullptr || !office->balance) {
        return;
    }
    DbAccess::evaluateAdvisor(s, *office);
}

} // namespace Server
