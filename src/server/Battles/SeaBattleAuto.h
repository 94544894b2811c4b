#pragma once
// A sea battle the rules fight out instead of the players: each side's strength from its ships'
// speeds, handling, guns and crews and its captain, a random spread, damage to both sides, booty
// for the winner and a battle report for a player who took part. `resolveAutomaticBattle`, the
// update of such a battle, is declared with the other battle rules in SeaBattleRules.h.
#include "server/Battles/SeaBattleRules.h"

#include <cstdint>
#include <vector>

namespace Core {
class MT19937;
}

namespace Database {
class Ship;
}

namespace Server {

class RuleContext;

namespace DbAccess {

// Damages both sides by their factors, side B first: a factor of 1 or more takes every hull
// point of the side; a smaller one spreads the first ammunition's share of the side's hull points
// and crew, times the factor, over its ships. The out values are the hull points each side lost.
void applyBattleDamage(RuleContext& context, Database::SeaBattle& battle, float factorA, float factorB,
                       std::uint64_t& hullDamageA, std::uint64_t& hullDamageB);

// Deals a budget of hull points and sailors over the ships in random order: each ship drawn takes
// a random share of what is left; one that cannot take its share sinks. Answers the hull points
// taken.
std::uint64_t spreadDamage(Core::MT19937& random, std::vector<Database::Ship*> ships, float hullDamage,
                           float crewLoss);

} // namespace DbAccess

} // namespace Server
