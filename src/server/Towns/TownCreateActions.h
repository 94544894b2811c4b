#pragma once
// The set-up of a town founded in a running world: the town with its first buildings, its trader,
// offices, guild member, mayor's balance, wall and events. Every action here that creates records
// applies the moment it is queued, so the next action of the same set-up finds them.
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Town/DbActionTownConstructWall.h"
#include "shared/DbAction/Town/DbActionTownCreateBalance.h"
#include "shared/DbAction/Town/DbActionTownCreateOffice.h"
#include "shared/DbAction/Town/DbActionTownCreateStaticTrader.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/DbAction/TownMap/DbActionJoinGuild.h"

#include <cstdint>

namespace Database {
class Town;
class Trader;
class World;
} // namespace Database

namespace Server {

// A new town of the world: a player's home town (with the player as resident) or a town of its
// own, each filled by one of the two forms; applied at once, with the town's whole set-up.
class ServerActionTownCreateTown final : public ServerActionDbUpdate<Shared::DbActionTownCreateTown> {
public:
    // The town's daily event and where its first day falls.
    static constexpr std::uint32_t kDailyOffset = 260;
    // A town without player has its upgrade event in this kind, its election in this one.
    static constexpr std::uint8_t kUpgradeEvent = 3;
    static constexpr std::uint8_t kElectionEvent = 2;
    static constexpr std::uint32_t kElectionOffset = 5119;
    // The cart trains of a town's resident trader.
    static constexpr std::uint16_t kResidentCarts = 5;
    // The workforce one production building adds to a new town.
    static constexpr std::uint32_t kWorkersPerBusiness = 99;
    // The town table's flag for a town with more businesses.
    static constexpr std::uint32_t kLargeTownFlag = 0x4;

    explicit ServerActionTownCreateTown(ServerData& server);

    // A player's home town.
    void fill(Database::World* world, Database::Trader* player, std::uint8_t townIndex);
    // A town without player.
    void fill(Database::World* world, std::uint8_t townIndex);

    void execute(Shared::ActionContext& context) override;

    // The day's first step for a town's daily event: the current day's start + 260 + 8 per index.
    static std::uint32_t dailyEventStep(std::uint32_t now, std::uint8_t townIndex);
    // The upgrade event of a town without player: the next day's start plus the index's bits
    // reversed.
    static std::uint32_t upgradeEventStep(std::uint32_t now, std::uint8_t townIndex);

private:
    void setUpPlayerTown(Database::Town& town, Database::Trader& player);
    void setUpOwnTown(Database::Town& town, Database::World* world);
};

// A trader's new office in a town, filled by DbAccess::fillCreateOffice; applied at once. An
// announced office of a player is told to the missions.
class ServerActionTownCreateOffice final : public ServerActionDbUpdate<Shared::DbActionTownCreateOffice> {
public:
    ServerActionTownCreateOffice(ServerData& server, bool announce);

    void execute(Shared::ActionContext& context) override;

private:
    bool m_announce;
};

// A town's resident trader, filled by DbAccess::fillCreateStaticTrader; applied at once. He starts
// with 1000000000 and an office in his town.
class ServerActionTownCreateStaticTrader final : public ServerActionDbUpdate<Shared::DbActionTownCreateStaticTrader> {
public:
    static constexpr std::int32_t kStartMoney = 1000000000;

    explicit ServerActionTownCreateStaticTrader(ServerData& server);
};

// A trader joins a guild; the town's founder also gets the production privileges.
class ServerAvtionTownCreateJoinGuild final : public ServerActionDbUpdate<Shared::DbActionJoinGuild> {
public:
    ServerAvtionTownCreateJoinGuild(ServerData& server, Database::Trader* trader, Database::Guild* guild);
};

// The town's finished wall.
using ServerActionTownConstructWall = ServerActionDbUpdate<Shared::DbActionTownConstructWall>;
// A town's mayor balance at the period byte.
using ServerActionTownCreateBalance = ServerActionDbUpdate<Shared::DbActionTownCreateBalance>;

namespace DbAccess {

// The action creates a new office of the trader in the town, with a balance for a player.
void fillCreateOffice(ServerActionTownCreateOffice& action, Database::Town* town, Database::Trader* trader);
// The office the action creates gets a balance when it has none.
void ensureOfficeBalance(ServerActionTownCreateOffice& action);
// The action creates the town's resident trader with a name of the town's region; false for a
// town without world.
bool fillCreateStaticTrader(Database::Town& town, ServerActionTownCreateStaticTrader& action, RuleContext& context);

} // namespace DbAccess

} // namespace Server
