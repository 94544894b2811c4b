#pragma once
// The people of a town: who lives where, and how the town grows and shrinks.
#include <cstdint>

namespace Database {
class Office;
class Town;
} // namespace Database

namespace Server {

class RuleContext;

namespace DbAccess {

// The town's citizens spread over its houses; nothing for a town without a market.
void distributeTownHousing(RuleContext& context, Database::Town& town);

// The town's day for its people: newcomers join the idle, the town hires or lays off, idle people
// beyond what the town supports leave, and the citizens move into the houses. Nothing for a town
// without a market.
void updateTownPopulation(RuleContext& context, Database::Town& town);

// Lay-offs: with overHousing as many workers as the houses lack room for, else the plague's dead
// or the emigrants. Every worker laid off takes four citizens into the pool. Nothing for a town
// without offices or a market.
void releaseTownWorkers(RuleContext& context, Database::Town& town, std::uint32_t& citizens, std::uint32_t& pool,
                        bool overHousing);

// Takes workers from the office's slots, starting at startSlot and wrapping: each slot gives its
// part of classShare in proportion to its workers among the classWorkers, never more than
// remaining, which falls by what was taken. Nothing when classWorkers is 0.
void takeWorkersFromSlots(std::uint32_t& remaining, Database::Office& office, std::uint32_t startSlot,
                          std::uint32_t classWorkers, std::uint32_t classShare);

// Hiring from the pool offered into the vacant places, as far as the houses have room; places
// staffed above their allowance give up their extra workers first. True when any slot changed.
bool hireTownWorkers(Database::Town& town, std::uint32_t& citizens, std::uint32_t& pool);

} // namespace DbAccess

} // namespace Server
