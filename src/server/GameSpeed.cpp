/*
 * Decides whether a wanted speed index may be set now and keeps two speeds to fall back on. A
 * request first passes a gate that depends on whether a real-time sea battle runs; the current
 * index, which may still belong to the other range, then shows whether a battle has just begun or
 * ended. The fallback speeds live in the server's data and carry over from one call to the next,
 * so they must be updated before the timer takes the new speed.
 */
#include "server/GameSpeed.h"

#include "server/ServerData.h"

namespace Server::DbAccess {

namespace {

// Indices 0 to 5 are the normal speeds, and 6 to 10 the battle speeds.
constexpr std::int32_t kFirstBattleSpeed = 6;
// One past the last valid index, so 11 itself is out of range.
constexpr std::int32_t kSpeeds = 11;

// Fast forward exists in both ranges: 4 and 5 are normal speeds, 10 is a battle speed.
bool isFast(std::int32_t index) { return index == 4 || index == 5 || index == 10; }
bool isBattle(std::int32_t index) { return index >= kFirstBattleSpeed && index < kSpeeds; }
bool isNormal(std::int32_t index) { return index >= 0 && index < kFirstBattleSpeed; }

} // namespace

void changeGameSpeed(ServerData& server, std::int32_t wanted)
{
    Shared::StepTimer& timer = server.simulation().timer();
    const std::int32_t current = timer.speedIndex();
    // Leaves before the saved speeds are touched, so repeating the current speed changes nothing.
    if (wanted == current) {
        return;
    }
    // Taken from the state of the battle, not from the current speed: a mismatch between the two
    // is what reveals a beginning or an end below.
    const bool battle = realtimeSeaBattleRuns(server);
    // A speed of the wrong range is dropped, not converted: 4 does nothing during a battle, and 7
    // does nothing outside one.
    if (battle ? !isBattle(wanted) : !isNormal(wanted)) {
        return;
    }
    // Both are references into the server's data, so assigning to them stores the speed for later
    // calls.
    std::int32_t& afterBattle = server.savedSpeeds()[0]; // the normal speed to return to
    std::int32_t& afterFast = server.savedSpeeds()[1];   // the speed to return to from fast forward
    // The old afterFast must be read before it is overwritten. Going from 4 to 10 with afterFast
    // at 2 stores 2 as the speed after the battle and 6 as the battle speed to return to, then
    // sets 10.
    if (battle && !isBattle(current)) {
        // The battle has just begun.
        afterBattle = isFast(current) ? afterFast : current;
        afterFast = isFast(wanted) ? kFirstBattleSpeed : wanted;
    } else if (!battle && isBattle(current)) {
        // The battle is over.
        if (isFast(wanted)) {
            // Fast forward does not carry over out of a battle: asking for 5 with 2 saved sets 2.
            wanted = afterBattle;
        }
        // Replaces the battle speed held here, which the gate would refuse now that no battle
        // runs.
        afterFast = wanted;
    } else if (isFast(wanted) && !isFast(current) && current < kSpeeds) {
        // Saved only on entering fast forward: 2 to 4 keeps 2, and a further step from 4 to 5
        // leaves it at 2.
        afterFast = current;
    }
    // Tested again because wanted may have been replaced by a saved speed, which did not pass the
    // gate above.
    if (wanted != current && wanted < kSpeeds) {
        timer.setSpeed(wanted);
    }
}

} // namespace Server::DbAccess
