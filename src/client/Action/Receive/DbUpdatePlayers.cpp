// The player numbers of the client's database-update wrapper: the screens of the local
// player's data, his guilds, his bought buildings and his convoy places.
#include "client/Action/Receive/ActionDbUpdate.h"

#include "database/Fleet/Convoy.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"

namespace Client {

namespace {

// The local player's data changed: 4 a guild joined, 8 relocated, 9 statistics or logbook,
// 12 a death in the family.
constexpr std::uint32_t kSignalPlayer = 20;
constexpr std::int32_t kGuildJoined = 4;
constexpr std::int32_t kRelocated = 8;
constexpr std::int32_t kStatistics = 9;
constexpr std::int32_t kFamilyDeath = 12;
constexpr std::uint32_t kGuildDialog = 38;
constexpr const char* kGuildDialogName = "GuildJoinedDialog";
// Event-video categories of a bought building: a house, any other.
constexpr std::uint8_t kHousing = 49;
constexpr std::uint32_t kVideoHouseBought = 8;
constexpr std::uint32_t kVideoBuildingBought = 7;
// User messages of the convoy places: a place emptied, a convoy placed.
constexpr std::uint32_t kMessagePlaceCleared = 43;
constexpr std::uint32_t kMessagePlaceSet = 42;

void playerSignal(std::int32_t change) { Reaction::signal(kSignalPlayer, change, -1, 0); }

} // namespace

template <>
void ActionDbUpdate<Shared::DbActionJoinGuild>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    const Database::Guild* guild = this->guild();
    if (!reaction.isLocal(trader()) || guild == nullptr || !reaction.isCurrentTown(guild->town())) {
        return;
    }
    playerSignal(kGuildJoined);
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->queueDialog(kGuildDialog, kGuildDialogName);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerTradeBuilding>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    const bool videos = !startingBuildings() && reaction.isLocal(to());
    for (const auto& building : buildings()) {
        if (!building) {
            continue;
        }
        if (videos) {
            if (UiProxyVideo* video = reaction.video()) {
                video->playEventVideo(town(), building->type == kHousing ? kVideoHouseBought : kVideoBuildingBought);
            }
        }
        if (reaction.isCurrentTown(building->town.get())) {
            reaction.post<MessageBuildingUpdate>(2, building.get());
        }
    }
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerRelocation>::execute(Shared::ActionContext& context)
{
    apply(context);
    if (Reaction(client()).isLocal(trader())) {
        playerSignal(kRelocated);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerStatistics>::execute(Shared::ActionContext& context)
{
    apply(context);
    if (Reaction(client()).isLocal(trader())) {
        playerSignal(kStatistics);
    }
}

// The logbook screens refresh whoever's logbook changed.
template <>
void ActionDbUpdate<Shared::DbActionPlayerLogbookAdd>::execute(Shared::ActionContext& context)
{
    apply(context);
    playerSignal(kStatistics);
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerLogbookRemove>::execute(Shared::ActionContext& context)
{
    apply(context);
    playerSignal(kStatistics);
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerFamilyDeath>::execute(Shared::ActionContext& context)
{
    apply(context);
    playerSignal(kFamilyDeath);
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerConvoyToSlot>::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    const Database::Trader* player = trader();
    UiProxySet* proxies = reaction.proxies();
    const bool own = reaction.isLocal(player) && player->playerData && proxies != nullptr;
    if (own && convoy() == nullptr) {
        if (const Database::Convoy* placed = player->playerData->convoyInSlot(slot())) {
            proxies->messages().playSignal(kMessagePlaceCleared, placed->id(), 0, slot(), {});
        }
    }
    apply(context);
    if (own && convoy() != nullptr) {
        proxies->messages().playSignal(kMessagePlaceSet, convoy()->id(), 0, slot(), {});
    }
}

} // namespace Client
