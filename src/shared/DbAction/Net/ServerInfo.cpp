/*
 * Turns a world into the short summary of a hosted game in two stages. ServerWorldFigures::of()
 * walks the traders, convoys and towns and collects plain numbers, and ServerInfo::fill() reduces
 * those to one set of fields. fill() therefore needs no access to the database and also works
 * without a world.
 */
#include "shared/DbAction/Net/ServerInfo.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Shared {

ServerWorldFigures ServerWorldFigures::of(const Database::World& world)
{
    ServerWorldFigures figures;
    figures.worldTime = world.worldTime();
    figures.flagWord = world.settingsFlags();
    figures.modeByte = world.campaignStage();
    for (const auto& trader : world.traders()) {
        if (!trader || !trader->playerData) {
            continue;
        }
        PlayerTraderFigures player;
        player.money = trader->money();
        player.convoys = static_cast<std::uint32_t>(trader->convoys.size());
        for (const auto& convoy : trader->convoys) {
            if (convoy) {
                player.convoyShips += static_cast<std::uint32_t>(convoy->ships().size());
            }
        }
        // Laid-up ships are kept on the towns' lists and not in convoys, so each town is searched
        // for ships this trader owns.
        for (const auto& town : world.towns()) {
            if (!town || !town->dataPart) {
                continue;
            }
            for (const auto& ship : town->dataPart->laidUpShips) {
                if (ship && ship->owner() == trader.get()) {
                    ++player.laidUpShips;
                }
            }
        }
        player.offices = static_cast<std::uint32_t>(trader->offices.size());
        // Without a home town the figure keeps its initial 255.
        if (trader->homeTown) {
            player.homeTown = trader->homeTown->index;
        }
        player.rank = trader->rank(); // the rank byte follows the money
        figures.playerTraders.push_back(player);
    }
    return figures;
}

void ServerInfo::fill(const ServerWorldFigures* world, const Core::WideString& gameName, std::uint8_t playerCount,
                      std::uint8_t hostAvatarValue, bool flagValue, std::uint8_t rankIfNoWorld)
{
    // Cleared first because the ships are added up below and because these fields would otherwise
    // keep old figures when there is no world.
    worldTime = 0;
    money = 0;
    convoys = 0;
    ships = 0;
    offices = 0;
    rank = 0;
    homeTown = kNoTown;
    players = 0;

    state = FilledWithoutWorld;
    name = gameName;
    players = playerCount;
    hostAvatar = hostAvatarValue;
    flag = flagValue ? 1 : 0;
    rank = rankIfNoWorld;
    // From here on a world is needed; without one, worldByte, worldBits and keptFlag keep the
    // values they had.
    if (world == nullptr) {
        return;
    }
    worldByte = world->modeByte;
    // Takes bits 1 and 2: a flag word of 5 (binary 101) gives 2.
    worldBits = static_cast<std::uint8_t>((world->flagWord >> 1) & 0x3);
    keptFlag = keptFlag == 1 ? 1 : 0;
    state = FilledFromWorld;
    worldTime = world->worldTime;
    // Plain assignment lets the last trader win, while ships add up: traders with money 100 and
    // 250 and with 3 and 4 ships give money 250 and 7 ships. With no player traders, the rank
    // stays the caller's.
    for (const PlayerTraderFigures& trader : world->playerTraders) {
        money = trader.money;
        offices = static_cast<std::uint8_t>(trader.offices);
        homeTown = trader.homeTown;
        rank = trader.rank;
        convoys = trader.convoys;
        ships += trader.convoyShips + trader.laidUpShips;
    }
}

} // namespace Shared
