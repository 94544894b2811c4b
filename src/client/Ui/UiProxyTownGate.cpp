/*
 * Decides whether the player may open the gate screen and gathers the figures its pages show.
 * Opening puts the current town and the player to councilCandidacyState, and an unmet condition
 * brings up a dialog in place of the window. fillRegionInfo finds the sovereign of the current
 * town's region and adds a row for each town he holds an entry for, while fillAllRegions walks
 * through the world's sovereigns; both leave the common figures to fillSovereign. The open flag is
 * the only state kept between calls.
 */
#include "client/Ui/UiProxyTownGate.h"

#include "client/ClientData.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ElectionRecords.h"
#include "shared/DbAccess/ElectionStandings.h"

#include <algorithm>
#include <cstdio>

namespace Client {

namespace {

constexpr std::uint32_t kHighestState = 4;

Core::WideString formatted(const char* pattern, std::uint32_t value)
{
    char id[64];
    std::snprintf(id, sizeof id, pattern, static_cast<unsigned>(value));
    return Core::fromTextId(id);
}

} // namespace

// m_open changes only once the state manager grants the request, so a refused close leaves the
// gate counted as open and a later call can ask again.
void UiProxyTownGate::setOpen(bool open)
{
    StateMgr* manager = states();
    if (manager == nullptr) {
        return;
    }
    if (!open) {
        if (m_open && manager->requestWindow(kWindow, false)) {
            m_open = false;
        }
        return;
    }
    const Database::Trader* own = player();
    const Database::Town* current = town();
    if (m_open || own == nullptr || current == nullptr) {
        return;
    }
    using State = Shared::DbAccess::CandidacyState;
    switch (Shared::DbAccess::councilCandidacyState(*current, *own)) {
    case State::MayStand:
        if (manager->requestWindow(kWindow, true)) {
            m_open = true;
        }
        break;
    case State::RankTooLow: openDialog(kRankTooLowDialog); break;
    case State::StandingTooLow: openDialog(kReputationTooLowDialog); break;
    default: openDialog(kOfficeRequiredDialog); break;
    }
}

void UiProxyTownGate::clearRegionInfo(TownGateRegionInfo& info) { info = TownGateRegionInfo{}; }

std::uint32_t UiProxyTownGate::satisfactionState(float satisfaction)
{
    // The negated test also sends NaN to 0, which must not reach the cast below. A satisfaction of
    // 0.5 gives 2.5 and so state 2, while 1.0 gives 5 and is held at 4.
    if (!(satisfaction > 0.0f)) {
        return 0;
    }
    return std::min(static_cast<std::uint32_t>(satisfaction * 5.0f), kHighestState);
}

// Writes the sovereign's own figures and the site counts but leaves the town rows alone, so a
// caller that reuses a record has to clear it first, as fillRegionInfo does.
void UiProxyTownGate::fillSovereign(TownGateRegionInfo& info, const Database::Sovereign& region) const
{
    info.sovereign = region.kind();
    info.sovereignName = formatted("ID_NAME_SOVEREIGN_%u", region.kind());
    info.satisfaction = region.ratio();
    info.stateText = formatted("ID_GUI_TOWNGATE_SOVEREIGN_STATE%u", satisfactionState(info.satisfaction));
    const float second = region.previousRatio();
    info.trend = second > info.satisfaction ? 2 : second < info.satisfaction ? 1 : 0;
    info.sitesMarked = 0;
    info.sitesTotal = 0;
    const Shared::DataMgr* data = rules();
    const Database::World* shown = world();
    if (data == nullptr) {
        return;
    }
    for (std::size_t site = 0; site < data->towns.size(); ++site) {
        if (data->towns[site].region != region.region()) {
            continue;
        }
        // The site counts towards the total even without a world; only the mark needs one.
        ++info.sitesTotal;
        if (shown != nullptr && shown->thirdSites().contains(static_cast<std::uint32_t>(site))) {
            ++info.sitesMarked;
        }
    }
}

bool UiProxyTownGate::fillRegionInfo(TownGateRegionInfo& info) const
{
    clearRegionInfo(info);
    const Database::Town* current = town();
    const Database::World* shown = current != nullptr ? current->getWorld() : nullptr;
    if (current == nullptr || shown == nullptr) {
        return false;
    }
    const Database::Sovereign* region = nullptr;
    for (const auto& sovereign : shown->sovereigns()) {
        if (sovereign && sovereign->region() == current->region) {
            region = sovereign.get();
            break;
        }
    }
    if (region == nullptr) {
        return false;
    }
    fillSovereign(info, *region);
    const UiProxySet* set = proxies();
    for (const auto& listed : shown->towns()) {
        if (!listed) {
            continue;
        }
        // The sovereign's entries are looked up by town index, and a town without an entry gets no
        // row.
        const std::uint8_t entry = region->findEntry(listed->index);
        if (entry == Database::Sovereign::kNoEntry) {
            continue;
        }
        TownGateTownRow row;
        row.townIndex = set != nullptr ? const_cast<UiProxySet*>(set)->townList().indexOf(listed.get()) : -1;
        row.maximumTroops = static_cast<std::int32_t>(region->getEntryValue(entry));
        // Troops never show above the maximum: a target of 120 against a value of 100 gives 100 of
        // 100.
        row.troops = std::min(static_cast<std::int32_t>(region->getEntryTarget(entry)), row.maximumTroops);
        info.towns.push_back(row);
    }
    return true;
}

bool UiProxyTownGate::fillAllRegions(std::vector<TownGateRegionInfo>& list) const
{
    list.clear();
    const Database::World* shown = world();
    if (shown == nullptr) {
        return false;
    }
    for (const auto& sovereign : shown->sovereigns()) {
        TownGateRegionInfo info;
        if (sovereign) {
            fillSovereign(info, *sovereign);
        }
        // An empty sovereign slot still adds a default record, so positions in the list match the
        // world's slots.
        list.push_back(std::move(info));
    }
    return true;
}

} // namespace Client
