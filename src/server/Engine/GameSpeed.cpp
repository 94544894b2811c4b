/*
 * Turns speed commands and the clients' pause reasons into queued actions, and later applies a
 * speed index to the step timer. The indices fall into a normal and a battle range, and a
 * real-time sea battle decides which one counts. Two saved speeds link them: slot 0 holds the
 * normal speed to return to after a battle, slot 1 the speed to return to from fast forward.
 * Sending a speed only works out the index; the saved speeds and the timer change in
 * changeGameSpeed.
 */
#include "server/Engine/GameSpeed.h"

#include "core/Report.h"
#include "database/Battles/SeaBattle.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SystemActions.h"
#include "shared/Data/Files/GameRulesData.h"
#include "shared/Sync/StepTimer.h"

namespace Server::DbAccess {

namespace {

constexpr std::int32_t kFirstBattleSpeed = Shared::StepTimer::kFirstBattleSpeed;
constexpr std::int32_t kSpeeds = Shared::GameRulesData::kSpeeds;
constexpr std::int32_t kFastestOrdinary = 3; // "GAMESPEED_5"
constexpr std::int32_t kFastNormal = 4;      // "GAMESPEED_10"
constexpr std::int32_t kFastBattle = 10;     // "BATTLESPEED_5"

// The reasons a client may report: the system's own pause and a sea battle's decision are the
// server's alone.
constexpr std::uint32_t kClientReasons = ServerData::kClientPauseReasons;
constexpr std::uint32_t kTradePause = 0x20;

// The fast forward indices. They are kept out of the saved speeds, so that returning never leads
// back into fast forward.
bool isFast(std::int32_t index) { return index == 4 || index == 5 || index == 10; }
bool isBattle(std::int32_t index) { return index >= kFirstBattleSpeed && index < kSpeeds; }
bool isNormal(std::int32_t index) { return index >= 0 && index < kFirstBattleSpeed; }

std::int32_t speedAfter(ServerData& server, std::int32_t current, std::uint8_t command)
{
    switch (static_cast<SpeedCommand>(command)) {
    case SpeedCommand::Faster:
        // Stops at 3 and at 9, so stepping up never enters fast forward.
        return (current >= 0 && current <= 2) || (current >= kFirstBattleSpeed && current <= 8) ? current + 1 : current;
    case SpeedCommand::Slower:
        // Both normal fast speeds drop straight to 3; 5 does not step through 4. In battle 10
        // simply steps down to 9.
        if (current == 4 || current == 5) {
            return kFastestOrdinary;
        }
        return (current >= 1 && current <= 3) || (current >= 7 && current <= 10) ? current - 1 : current;
    case SpeedCommand::FastForward:
        return realtimeSeaBattleRuns(server) ? kFastBattle : kFastNormal;
    case SpeedCommand::Back:
        return server.savedSpeeds()[1];
    }
    return current;
}

} // namespace

bool realtimeSeaBattleRuns(const ServerData& server)
{
    const Database::World* world = server.simulation().world();
    if (world == nullptr) {
        return false;
    }
    for (const auto& battle : world->seaBattles()) {
        if (battle && battle->realTime()) {
            return true;
        }
    }
    return false;
}

void sendGameSpeed(ServerData& server, std::uint8_t command)
{
    const std::int32_t speed = speedAfter(server, server.simulation().timer().speedIndex(), command);
    server.sendQueue().push(new ServerActionSystemSpeed(server, speed));
}

std::uint32_t updateGamePause(ServerData& server)
{
    std::uint32_t wanted = server.clients().pauseReasons() & kClientReasons;
    // The trade reason counts only with the option on and at an ordinary speed. Fast forward and
    // the battle speeds lie above 3, so there it is dropped and, if already set, cleared.
    if (!server.simulation().pauseOnTrade() || server.simulation().timer().speedIndex() > kFastestOrdinary) {
        wanted &= ~kTradePause;
    }
    const std::uint32_t reasons = server.pauseReasons();
    const std::uint32_t set = wanted & ~reasons;
    // The mask keeps the server's own reasons out of the clearing. With 0x21 set and no client
    // reason wanted, only 0x20 is cleared.
    const std::uint32_t clear = reasons & ~wanted & kClientReasons;
    Core::raiseReport(ServerData::kReportChannel, ".\\DbAccess\\DbAccess", 1099, "Server::DbAccess::updateGamePause",
                      "Server pause sets +%u -%u", set, clear);
    if (set == 0 && clear == 0) {
        return 1;
    }
    server.sendQueue().push(new ServerActionSystemPause(server, set, clear));
    return 0;
}

void changeGameSpeed(ServerData& server, std::int32_t wanted)
{
    Shared::StepTimer& timer = server.simulation().timer();
    const std::int32_t current = timer.speedIndex();
    if (wanted == current) {
        return;
    }
    const bool battle = realtimeSeaBattleRuns(server);
    // Also turns away negative indices and those past the last speed, which belong to neither
    // range.
    if (battle ? !isBattle(wanted) : !isNormal(wanted)) {
        return;
    }
    std::int32_t& afterBattle = server.savedSpeeds()[0]; // the normal speed to return to
    std::int32_t& afterFast = server.savedSpeeds()[1];   // the speed to return to from fast forward
    if (battle && !isBattle(current)) {
        // The battle has just begun.
        afterBattle = isFast(current) ? afterFast : current;
        // Must follow the line above, which may still need the old value. Going from 4 (entered
        // from 2) to 10 saves 2 for after the battle, and the first battle speed for leaving fast
        // forward.
        afterFast = isFast(wanted) ? kFirstBattleSpeed : wanted;
    } else if (!battle && isBattle(current)) {
        // The battle is over.
        if (isFast(wanted)) {
            // Fast forward does not carry over from a battle: the normal speed from before it is
            // taken instead.
            wanted = afterBattle;
        }
        afterFast = wanted;
    } else if (isFast(wanted) && !isFast(current) && current < kSpeeds) {
        // Saved only on entering fast forward; a change between 4 and 5 keeps the earlier speed.
        afterFast = current;
    }
    if (wanted != current && wanted < kSpeeds) {
        timer.setSpeed(wanted);
    }
}

} // namespace Server::DbAccess
