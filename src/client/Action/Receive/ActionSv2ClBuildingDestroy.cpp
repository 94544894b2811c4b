/*
 * Plays the loss video for a merchant's business before the shared destruction runs, because the
 * choice of video depends on the office's buildings as they stood with this one among them. The
 * town view is told afterwards, and only if the building stood in the current town. A missing
 * building skips both reactions but still runs the shared step.
 */
#include "client/Action/Receive/ActionSv2ClBuildingDestroy.h"

#include "client/Action/Receive/Reaction.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"

namespace Client {

namespace BuildingType = Database::BuildingType;

namespace {

constexpr std::uint32_t kBuildingRemoved = 1;
// Event-video categories of a merchant's lost business: the last ones, or one of several.
constexpr std::uint32_t kVideoLastBusinessLost = 9;
constexpr std::uint32_t kVideoBusinessLost = 6;
constexpr std::uint32_t kSeveralBusinesses = 2;

// Counts the production buildings and trader housing of an office; empty entries and other types
// are passed over.
std::uint32_t countBusinesses(const Database::Office& office)
{
    std::uint32_t count = 0;
    for (const auto& building : office.buildings) {
        if (building &&
            (building->type < BuildingType::kProductionCount || building->type == BuildingType::kTraderHousing)) {
            ++count;
        }
    }
    return count;
}

// Before the building goes: a business of a town's merchant, while a player is in the game.
void playLossVideo(const Reaction& reaction, const Database::Building& building)
{
    const Database::Trader* owner = building.office ? building.office->owner.get() : nullptr;
    Database::Town* town = building.town.get();
    if (owner == nullptr || owner->kind != Database::Trader::kComputerMerchant || town == nullptr ||
        reaction.localPlayer() == nullptr || building.type >= BuildingType::kProductionCount) {
        return;
    }
    const Database::Office* office = owner->findOffice(town);
    UiProxyVideo* video = reaction.video();
    if (office == nullptr || video == nullptr) {
        return;
    }
    // The building about to go is still counted: a count of 1 is below 2 and plays the video of
    // the last business, a count of 3 plays the other one.
    video->playEventVideo(town, countBusinesses(*office) < kSeveralBusinesses ? kVideoLastBusinessLost
                                                                               : kVideoBusinessLost);
}

} // namespace

void ActionSv2ClBuildingDestroy::execute(Shared::ActionContext& context)
{
    // These references keep the building and its town alive through the shared step, so both can
    // still be used for the message after it.
    const Core::RefPtr<Database::Building> building = this->building();
    const Core::RefPtr<Database::Town> town = building ? building->town : nullptr;
    const Reaction reaction(client());
    if (building) {
        playLossVideo(reaction, *building);
    }
    Shared::DbActionBuildingDestroy::execute(context);
    if (building && reaction.isCurrentTown(town.get())) {
        reaction.post<MessageBuildingUpdate>(kBuildingRemoved, building.get());
    }
}

} // namespace Client
