// The player numbers of the client's database-update wrapper: the screens of the local
// player's data, his guilds, his bought buildings and his convoy places.
#include "client/Action/Receive/ActionDbUpdate.h"
#include "database/GameNumbers.h"

#include "database/Fleet/Convoy.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"

namespace Client {

namespace BuildingType = Database::BuildingType;

namespace {

// The dialog of a guild joined in the current town.
constexpr std::int32_t kGuildDialog = 38;
// Event-video categories of a bought building: a house, any other.
constexpr std::uint32_t kVideoHouseBought = 8;
constexpr std::uint32_t kVideoBuildingBought = 7;
// User messages of the convoy places: a place emptied, a convoy placed.
constexpr std::uint32_t kMessagePlaceCleared = 43;
constexpr std::uint32_t kMessagePlaceSet = 42;

// All the player signals in these handlers go through here. Only the change value tells the
// screens what to refresh, while the -1 and the 0 are the same for each of them.
void playerSignal(const Reaction& reaction, std::int32_t change)
{
    reaction.signal(GuiSignalId::Player, change, -1, 0);
}

} // namespace

template <>
void ActionDbUpdate<Shared::DbActionJoinGuild>::execute(Shared::ActionContext& context)
{
    // The join is applied first, so the dialog opened below shows the guild with the change
    // already in it.
    apply(context);
    const Reaction reaction(client());
    const Database::Guild* guild = this->guild();
    // Three conditions must hold: the local player joined, the guild is known, and it stands in
    // the town being viewed. The null test has to stay ahead of guild->town(). A player who joins
    // a guild elsewhere gets neither the signal nor the dialog.
    if (!reaction.isLocal(trader()) || guild == nullptr || !reaction.isCurrentTown(guild->town())) {
        return;
    }
    playerSignal(reaction, PlayerSignal::kGuilds);
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->building().openDialog(proxies->dialogList(), kGuildDialog);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerTradeBuilding>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    // Decided once for the whole trade: videos are for the buyer at this client, and never for
    // buildings handed out as starting buildings.
    const bool videos = !startingBuildings() && reaction.isLocal(to());
    for (const auto& building : buildings()) {
        if (!building) {
            continue;
        }
        if (videos) {
            if (UiProxyVideo* video = reaction.video()) {
                // One call per building, so a trade of three houses asks for three videos. The
                // video gets the town of the action, while the map message below goes by the town
                // of the building itself.
                video->playEventVideo(town(), building->type == BuildingType::kTraderHousing ? kVideoHouseBought
                                                                                             : kVideoBuildingBought);
            }
        }
        // Independent of who trades: a sale between two other traders still refreshes the
        // buildings in the town on view. Change kind 2 marks an existing building as changed.
        if (reaction.isCurrentTown(building->town.get())) {
            reaction.post<MessageBuildingUpdate>(2, building.get());
        }
    }
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerRelocation>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    if (reaction.isLocal(trader())) {
        playerSignal(reaction, PlayerSignal::kRelocated);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerStatistics>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    if (reaction.isLocal(trader())) {
        playerSignal(reaction, PlayerSignal::kStatistics);
    }
}

// The logbook screens refresh whoever's logbook changed.
template <>
void ActionDbUpdate<Shared::DbActionPlayerLogbookAdd>::execute(Shared::ActionContext& context)
{
    apply(context);
    playerSignal(Reaction(client()), PlayerSignal::kStatistics);
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerLogbookRemove>::execute(Shared::ActionContext& context)
{
    apply(context);
    playerSignal(Reaction(client()), PlayerSignal::kStatistics);
}

template <>
void ActionDbUpdate<Shared::DbActionPlayerFamilyDeath>::execute(Shared::ActionContext& context)
{
    apply(context);
    // Sent without asking whose family it is, unlike the relocation and statistics signals, which
    // go out for the local player only.
    playerSignal(Reaction(client()), PlayerSignal::kFamilyDeath);
}

// A null convoy in the action empties the place, any other convoy is put into it. The two cases
// are announced on different sides of apply, because the convoy leaving a place can be looked up
// only while it is still there.
template <>
void ActionDbUpdate<Shared::DbActionPlayerConvoyToSlot>::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    const Database::Trader* player = trader();
    UiProxySet* proxies = reaction.proxies();
    // Includes the test of proxies, so both messages below may use it without a check of their
    // own. The player is dereferenced only after isLocal has accepted him.
    const bool own = reaction.isLocal(player) && player->playerData && proxies != nullptr;
    if (own && convoy() == nullptr) {
        // Emptying a place that holds no convoy finds nothing here and gives no message.
        if (const Database::Convoy* placed = player->playerData->convoyInSlot(slot())) {
            proxies->messages().playSignal(kMessagePlaceCleared, placed->id(), 0, slot(), {});
        }
    }
    apply(context);
    // Works from the values gathered before apply. Only the message for a placed convoy waits
    // until the change has been made.
    if (own && convoy() != nullptr) {
        proxies->messages().playSignal(kMessagePlaceSet, convoy()->id(), 0, slot(), {});
    }
}

} // namespace Client
