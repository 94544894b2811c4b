#include "server/Politics/Elections.h"

#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Players/MessageActions.h"
#include "server/Players/UserMessages.h"
#include "server/Towns/TownRules.h"
#include "shared/DbAccess/ElectionRecords.h"
#include "shared/DbAction/Game/DbActionGameEldermann.h"

#include <cstdint>

namespace Server::DbAccess {

using Database::GameDate;

namespace {

// The player mayor's and the elder's lines carry the winner's rank, which their text shows in
// its title's place; the seat a player plays from is no part of the trader and would read as a rank.
constexpr std::uint8_t kChroniclePlayerMayor = 4;
constexpr std::uint8_t kChronicleElder = 9;
constexpr std::uint8_t kChronicleOtherMayor = 27;
// Bit 0 of the player's byte D: the player has been a mayor somewhere.
constexpr std::uint8_t kHasBeenMayor = 0x1;
// The video parameter's mark of a first-time mayor, above the town index.
constexpr std::uint32_t kFirstTimeMayor = 256;

// An elder is re-elected after 360 to 370 days; the first elder is chosen 100 to 200 days in.
constexpr std::uint32_t kElderTermDays = 360;
constexpr std::uint32_t kElderTermSpread = 11;
constexpr std::uint32_t kFirstElderDays = 100;
constexpr std::uint32_t kFirstElderSpread = 101;

bool mayStandForElder(const Database::Trader& trader)
{
    if (trader.kind != Database::Trader::kComputerMerchant && trader.kind != Database::Trader::kHumanPlayer) {
        return false;
    }
    return !trader.playerData || trader.playerData->isElderManCandidate();
}

} // namespace

void holdMayorElection(ServerData& server, Database::Town& town)
{
    std::uint8_t estate = 0;
    const Database::Trader* leader = Shared::DbAccess::strongestFactor(server.rules(), town, estate);
    Database::Trader* winner = nullptr;
    for (const auto& office : town.offices) {
        if (leader != nullptr && office && office->owner.get() == leader) {
            winner = office->owner.get();
            break;
        }
    }

    for (const auto& office : town.offices) {
        if (office && office->owner && office->owner->playerData) {
            office->owner->playerData->removeTown(&town);
        }
    }

    Database::PlayerData* player = winner != nullptr ? winner->playerData.get() : nullptr;
    if (player != nullptr) {
        // Read before the new mayor is installed, which notes that the player has been one.
        const bool firstTime = (player->byteD() & kHasBeenMayor) == 0;
        sendVideo(server.context(), winner, Video::Election, town.index + (firstTime ? kFirstTimeMayor : 0));
    }

    setTownMayor(estate, server, town, winner);

    Database::World* world = town.getWorld();
    if (player != nullptr) {
        writeChronicle(server.context(), world, kChroniclePlayerMayor, winner->id(), winner->rank(), town.index);
    } else if (winner != nullptr) {
        writeChronicle(server.context(), world, kChronicleOtherMayor, winner->id(), 0, town.index);
    } else {
        // An estate's mayor is named by the name bytes of its notable.
        const Database::Town::Candidate notable = town.getElectionCandidate(estate);
        const auto names = static_cast<std::uint16_t>(notable.nameBytes[0] << 8 | notable.nameBytes[1]);
        writeChronicle(server.context(), world, kChronicleOtherMayor, 0, names, town.index);
    }
}

std::uint32_t holdElderElection(ServerData& server, Database::World& world)
{
    Database::Trader* winner = nullptr;
    float best = 0.0f;
    const auto& traders = world.traders();
    for (auto it = traders.rbegin(); it != traders.rend(); ++it) {
        Database::Trader* trader = it->get();
        if (trader == nullptr || !mayStandForElder(*trader)) {
            continue;
        }
        if (trader->standing() > best) {
            best = trader->standing();
            winner = trader;
        }
    }

    const bool hadElder = world.specialRecord() != nullptr;
    const std::uint32_t days = hadElder ? kElderTermDays + server.random().nextUInt32() % kElderTermSpread
                                        : kFirstElderDays + server.random().nextUInt32() % kFirstElderSpread;
    const std::uint32_t next = world.worldTime() + GameDate::kStepsPerDay + GameDate::kStepsPerDay * days;

    queueAction(server, new ServerActionDbUpdate<Shared::DbActionGameEldermann>(server, &world, winner,
                                                                                static_cast<std::int32_t>(next)));
    if (winner != nullptr) {
        writeChronicle(server.context(), &world, kChronicleElder, winner->id(), winner->rank(), 0);
    }
    return next;
}

} // namespace Server::DbAccess
