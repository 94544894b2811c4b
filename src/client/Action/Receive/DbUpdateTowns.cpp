// The town, town-map and building numbers of the client's database-update wrapper: the town
// view of the current town learns of changed buildings, gate splines and decorations, and the
// player of his new offices and buildings.
#include "client/Action/Receive/ActionDbUpdate.h"
#include "database/GameNumbers.h"

#include "client/Action/Receive/BuildingPlacement.h"
#include "client/MessageTownViewEffectCreate.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "shared/DbAccess/PlayerRank.h"

#include <cmath>

namespace Client {

namespace BuildingType = Database::BuildingType;

namespace {

constexpr std::int32_t kOfficeDialog = 20;
constexpr std::int32_t kStaticBuildingDialog = 21;

// Event-video categories of new buildings.
constexpr std::uint32_t kVideoFirstOffice = 1;
constexpr std::uint32_t kVideoHousing = 2;
constexpr std::uint32_t kVideoProduction = 3;
constexpr std::uint32_t kVideoManyBuildings = 4;
constexpr std::uint32_t kVideoRivalBusiness = 10;
constexpr std::uint32_t kManyBuildings = 4; // more than this many

// A finished building: the church's consecration, the office's speech, the business hints.
constexpr std::uint8_t kConsecrated = 2;
constexpr std::uint32_t kSpeechChurch = 33;
constexpr std::uint32_t kSpeechOffice = 8;
constexpr std::uint32_t kHintBusiness = 6;
constexpr std::uint32_t kHintProcessing = 7;

// The finish effect of the town view.
constexpr std::uint32_t kFinishEffect = 1;
constexpr float kFinishEffectValue = 1.0f;
constexpr std::uint32_t kNoEffectValue = 0xFFFFFFFFu;

// Gate splines are kept in two rows of this length: slots from 0 are the gates in place, and slots
// from kGateRow on are the pending ones. Slot i and slot i + kGateRow belong to the same gate.
constexpr std::size_t kGateRow = Database::TownMapContents::kGateSlots;

// The good a business of the type produces: a business of type g makes good g.
std::uint8_t producedGood(std::uint8_t type) { return type; }

// Change kinds as the handlers below use them: 0 for a building that appears, 1 for one taken
// away, 2 for one that stays but has changed. Null buildings and buildings of other towns are
// dropped here, so callers need not test for either.
void postBuilding(const Reaction& reaction, std::uint32_t changeKind, Database::Building* building)
{
    if (building != nullptr && reaction.isCurrentTown(building->town.get())) {
        reaction.post<MessageBuildingUpdate>(changeKind, building);
    }
}

// Does not test whether the town is on view, so the caller must have done that already.
void postGateBuildings(const Reaction& reaction, const Database::Town& town, std::uint32_t changeKind)
{
    for (const auto& building : town.buildings) {
        if (building && building->type == BuildingType::kDefenseGate) {
            reaction.post<MessageBuildingUpdate>(changeKind, building.get());
        }
    }
}

// The counts of an office's buildings: businesses and houses.
struct OfficeCounts {
    std::uint32_t production = 0;
    std::uint32_t housing = 0;
};

// Types below kProductionCount count as businesses and trader housing as houses. Everything else,
// such as the office itself, is in neither count, and empty entries are skipped. The video rules
// below depend on this split.
OfficeCounts countBuildings(const Database::Office& office)
{
    OfficeCounts counts;
    for (const auto& building : office.buildings) {
        if (!building) {
            continue;
        }
        if (building->type < BuildingType::kProductionCount) {
            ++counts.production;
        } else if (building->type == BuildingType::kTraderHousing) {
            ++counts.housing;
        }
    }
    return counts;
}

void playVideo(const Reaction& reaction, Database::Town* town, std::uint32_t category)
{
    if (UiProxyVideo* video = reaction.video()) {
        video->playEventVideo(town, category);
    }
}

} // namespace

template <>
void ActionDbUpdate<Shared::DbActionTownCreateOffice>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    Database::Town* town = this->town();
    if (town == nullptr) {
        return;
    }
    // The signal is for the founder only and carries the town's index in the place where other
    // signals pass -1.
    if (reaction.isLocal(trader())) {
        reaction.signal(GuiSignalId::OfficeFounded, 0, town->index, 0);
    }
    // Done for an office of any trader, not just the local player's.
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->convoy().recountTownConvoys(town);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionTownCreateBuilding>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    Database::Building* building = this->building();
    // Posted before the checks below, so that a building without an office still appears in the
    // town view.
    postBuilding(reaction, 0, building);
    Database::Office* office = this->office();
    // From here on it is about dialogs and videos, which need an office, a construction and the
    // town on view. The office is dereferenced below without another test.
    if (office == nullptr || construction() == nullptr || !reaction.isCurrentTown(town())) {
        return;
    }
    // The building's own town is preferred; the action's town stands in when there is no building
    // or it has no town.
    Database::Town* videoTown = building != nullptr && building->town ? building->town.get() : town();
    const std::uint8_t type = this->type();
    // Counted after apply, so the numbers are those of the office as the action left it.
    const OfficeCounts counts = countBuildings(*office);
    if (reaction.isLocal(office->owner.get())) {
        reaction.signal(GuiSignalId::PlayerBuildings, 0, -1, 0);
        if (UiProxySet* proxies = reaction.proxies()) {
            if (type == BuildingType::kTraderOffice) {
                proxies->building().openDialog(proxies->dialogList(), kOfficeDialog);
            } else if (type >= BuildingType::kTownMarketStand && type <= BuildingType::kLastPredefined) {
                proxies->building().openDialog(proxies->dialogList(), kStaticBuildingDialog);
            }
        }
        // Required for each of the player's videos except the one for the office, which plays
        // regardless.
        const bool merchantInTown = Shared::DbAccess::townPrimaryTrader(town()) != nullptr;
        if (type == BuildingType::kTraderOffice) {
            playVideo(reaction, videoTown, kVideoFirstOffice);
        } else if (type == BuildingType::kTraderHousing) {
            if (merchantInTown && counts.housing > 0) {
                playVideo(reaction, videoTown, kVideoHousing);
            }
        } else if (type < BuildingType::kProductionCount && merchantInTown && counts.production > 0) {
            playVideo(reaction, videoTown, kVideoProduction);
        }
        // Comes in addition to the video chosen above, not instead of it. With a merchant in town,
        // a new business in an office counting 3 businesses and 2 houses gives 5 > 4 and asks for
        // both the production video and this one; a total of 4 gives only the first. Types from
        // kProductionCount up to and including kTraderOffice are left out.
        if (merchantInTown && counts.housing + counts.production > kManyBuildings &&
            (type < BuildingType::kProductionCount || type > BuildingType::kTraderOffice)) {
            playVideo(reaction, videoTown, kVideoManyBuildings);
        }
        // Keeps the player's own buildings from reaching the rival's video.
        return;
    }
    // The total must be exactly 1, so a computer merchant is announced at his first counted
    // business or house; at a total of 2 nothing plays.
    if (office->owner && office->owner->kind == Database::Trader::kComputerMerchant &&
        counts.production + counts.housing == 1) {
        playVideo(reaction, videoTown, kVideoRivalBusiness);
    }
}

// The view is told in two halves around apply: first the old gates are removed, while the town
// still holds them, then the new state is read and added. Sending the removals after apply would
// name the new splines instead of the old ones.
template <>
void ActionDbUpdate<Shared::DbActionTownConstructWall>::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    Database::Town* town = this->town();
    // Tested once and reused after apply, so the removals and the additions go out together or not
    // at all.
    const bool shown = reaction.isCurrentTown(town);
    if (shown) {
        for (std::uint32_t i = 0; i < kGateRow; ++i) {
            if (Database::RoadSpline* gate = town->map.gateSpline(i)) {
                reaction.postMade<MessageRoadSplineUpdate>(gate, 1u, i);
            }
            // The second row is addressed by its full slot number: with four gates, i = 1 reads
            // slots 1 and 5 and sends those same indices. Empty slots need no removal.
            if (Database::RoadSpline* pending = town->map.gateSpline(i + kGateRow)) {
                reaction.postMade<MessageRoadSplineUpdate>(pending, 1u, i + static_cast<std::uint32_t>(kGateRow));
            }
        }
        postGateBuildings(reaction, *town, 1);
    }
    apply(context);
    if (shown) {
        // Four additions whether the slot holds a spline or not: the view replaces all four.
        for (std::uint32_t i = 0; i < kGateRow; ++i) {
            reaction.postMade<MessageRoadSplineUpdate>(town->map.gateSpline(i), 0u, i);
        }
        // Puts back the gate buildings that were taken out before apply, this time from the list
        // as it now stands.
        postGateBuildings(reaction, *town, 0);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionTownMapStreetAdd>::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    Database::Town* town = this->town();
    const bool shown = reaction.isCurrentTown(town);
    const Database::RoadSpline* street = spline();
    // Only a gate displaces an earlier spline, since it takes a numbered slot; other streets are
    // simply added. The bound of twice the row admits gates in place as well as pending ones and
    // keeps the lookup within the two rows.
    if (shown && street != nullptr && street->kind() == Database::RoadSpline::kGate && street->slot() < 2 * kGateRow) {
        // Looked up before apply, because afterwards the slot would give the new gate and the view
        // would keep the old one. An empty slot needs no removal.
        if (Database::RoadSpline* replaced = town->map.gateSpline(street->slot())) {
            reaction.postMade<MessageRoadSplineUpdate>(replaced, 1u, 0u);
        }
    }
    apply(context);
    if (shown && spline() != nullptr) {
        reaction.postMade<MessageRoadSplineUpdate>(spline(), 0u, 0u);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionTownMapDecoAdd>::execute(Shared::ActionContext& context)
{
    apply(context);
    // Decorations are reported without a test for the current town, unlike the buildings and
    // splines.
    if (decoration() != nullptr) {
        Reaction(client()).post<MessageDecoObjectUpdate>(0, decoration());
    }
}

template <>
void ActionDbUpdate<Shared::DbActionTownMapDecoRemove>::execute(Shared::ActionContext& context)
{
    // Posted ahead of apply, while the decoration still belongs to the map.
    if (decoration() != nullptr) {
        Reaction(client()).post<MessageDecoObjectUpdate>(1, decoration());
    }
    apply(context);
}

template <>
void ActionDbUpdate<Shared::DbActionBuildingDamaged>::execute(Shared::ActionContext& context)
{
    apply(context);
    postBuilding(Reaction(client()), 2, building());
}

template <>
void ActionDbUpdate<Shared::DbActionBuildingRebuild>::execute(Shared::ActionContext& context)
{
    apply(context);
    postBuilding(Reaction(client()), 2, building());
}

template <>
void ActionDbUpdate<Shared::DbActionUpgradeTower>::execute(Shared::ActionContext& context)
{
    apply(context);
    postBuilding(Reaction(client()), 2, tower());
}

// All reactions come before apply, so they see the site and the building as they are before the
// finish. The town is taken from the site, and without a site or a building only apply is left to
// do.
template <>
void ActionDbUpdate<Shared::DbActionBuildingFinished>::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    const Database::BuildingConstruction* site = construction();
    Database::Building* building = this->building();
    if (site != nullptr && building != nullptr) {
        const Database::Town* town = site->town.get();
        if (reaction.isCurrentTown(town)) {
            reaction.post<MessageBuildingUpdate>(2, building);
            // The effect is placed where the building stands and carries its type, widened to the
            // 32 bits the message takes. It is sent only for the town on view, while the speeches
            // and hints below also play for other towns.
            reaction.postMade<MessageTownViewEffectCreate>(kFinishEffect, buildingPlacement(*building),
                                                           kFinishEffectValue, kNoEffectValue,
                                                           std::uint32_t{building->type});
        }
        UiProxyVideo* video = reaction.video();
        if (town != nullptr && video != nullptr) {
            // Tested before ownership, so the consecration is spoken whoever the local player is.
            // A church with another kind byte falls through to the owner's branch.
            if (building->type == BuildingType::kTownChurch && kindByte() == kConsecrated) {
                video->playEventSpeech(kSpeechChurch, town->index);
            } else if (reaction.isLocal(building)) {
                if (building->type == BuildingType::kTraderOffice) {
                    video->playEventSpeech(kSpeechOffice, town->index);
                } else if (building->type < BuildingType::kProductionCount) {
                    // The type doubles as the number of its good: type 3 asks whether 3 is below
                    // kGoodCount. Types from kGoodCount up to kProductionCount make no such good
                    // and get the processing hint instead.
                    video->playAdvisorHint(
                        producedGood(building->type) < Database::kGoodCount ? kHintBusiness : kHintProcessing,
                        town->index);
                }
            }
        }
    }
    apply(context);
}

} // namespace Client
