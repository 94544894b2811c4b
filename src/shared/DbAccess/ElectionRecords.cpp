/*
 * Copies what the election rules need out of town and trader records into plain views, runs the
 * rules on those, and translates a leading view back into its trader. Questions about one trader
 * or party use short-lived views; finding the leader needs an ElectionRecords, which holds views
 * of every office owner in the town. It keeps raw pointers to the traders, so they must outlive
 * it.
 */
#include "shared/DbAccess/ElectionRecords.h"

#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

#include <algorithm>

namespace Shared::DbAccess {

ElectionRecords::ElectionRecords(const Database::Town& town) : m_town(townView(town))
{
    // An owner is entered once per office, in office order, which strongestFactor relies on to
    // settle ties.
    for (const auto& office : town.offices) {
        if (office && office->owner) {
            m_owners.push_back(office->owner.get());
        }
    }
    m_ownerViews.reserve(m_owners.size());
    for (const Database::Trader* owner : m_owners) {
        m_ownerViews.push_back(traderView(town, *owner));
    }
    // Addresses are taken only once all views are in place, since a later push_back could move
    // them and leave officeOwners dangling.
    for (const ElectionTrader& view : m_ownerViews) {
        m_town.officeOwners.push_back(&view);
    }
}

const Database::Trader* ElectionRecords::traderOf(const ElectionTrader* view) const
{
    // Compares addresses, not contents, so a copy of a view finds no trader. The shared index
    // leads from view to owner.
    for (std::size_t i = 0; i < m_ownerViews.size(); ++i) {
        if (&m_ownerViews[i] == view) {
            return m_owners[i];
        }
    }
    return nullptr;
}

// Leaves officeOwners empty; only the constructor fills it. The time stays 0 when the town has no
// world.
ElectionTown ElectionRecords::townView(const Database::Town& town)
{
    ElectionTown view;
    if (const Database::World* world = town.getWorld()) {
        view.worldTime = world->worldTime();
    }
    // The count comes from the view, so the town must have at least that many reals.
    std::copy_n(town.reals().begin(), view.partyOffsets.size(), view.partyOffsets.begin());
    return view;
}

ElectionTrader ElectionRecords::traderView(const Database::Town& town, const Database::Trader& trader)
{
    ElectionTrader view;
    view.kind = trader.kind;
    view.rank = trader.rank();
    view.homeTown = trader.homeTown.get() == &town;
    if (trader.playerData) {
        const auto& listed = trader.playerData->candidacies();
        view.listedTown = std::any_of(listed.begin(), listed.end(),
                                      [&town](const auto& candidacy) { return candidacy.get() == &town; });
    }
    view.hasOffice = trader.findOffice(&town) != nullptr;
    if (const Database::ReputationEntry* entry = trader.findReputationEntry(&town)) {
        view.standing = entry->factor;
    }
    return view;
}

float periodicFactor(const DataMgr& rules, const Database::Town* town, std::uint32_t party)
{
    if (town == nullptr) {
        // The cast picks the overload for views; a bare nullptr would fit both. The result for a
        // missing town is thus set in one place.
        return periodicFactor(rules, static_cast<const ElectionTown*>(nullptr), party);
    }
    const ElectionTown view = ElectionRecords::townView(*town);
    return periodicFactor(rules, &view, party);
}

float reputation(const Database::Town* town, const Database::Trader* trader, bool candidate)
{
    if (town == nullptr || trader == nullptr) {
        return 0.0f;
    }
    const ElectionTown townView = ElectionRecords::townView(*town);
    const ElectionTrader traderView = ElectionRecords::traderView(*town, *trader);
    return reputation(&townView, &traderView, candidate);
}

CandidacyState councilCandidacyState(const Database::Town& town, const Database::Trader& trader)
{
    return councilCandidacyState(ElectionRecords::traderView(town, trader));
}

const Database::Trader* strongestFactor(const DataMgr& rules, const Database::Town& town, std::uint8_t& winner)
{
    const ElectionRecords records(town);
    const Leader leader = strongestFactor(rules, records.town());
    winner = leader.winner;
    // The leader points into records, so it has to be translated before records goes out of scope.
    return records.traderOf(leader.trader);
}

} // namespace Shared::DbAccess
