#pragma once
// The elderman's tasks: the league's tasks that the world's elderman deals with, and how they
// resolve; and the world's daily look at its towns, which brings calamities on them and offers the
// elderman the tasks of the world.
//
// A task is a stored world event (kind 17) in one of these states: 0 offered, 1 a mission chosen,
// 2 a decision taken, 3 its mission starting, 4 ended, 5 waiting, 6 waiting for its own resolution
// until its deadline, 7 resolved, 8 cooling down (the record goes when that due step comes).
// Kinds 0 to 13 are the world's tasks, 14 to 21 the players' company's.
#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class EventWorldEldermanEvent;
class Town;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

inline constexpr std::uint32_t kEldermanKinds = 22;
// How many tasks of each kind the world holds, in any state (counts stop at 255).
using EldermanEventCounts = std::array<std::uint8_t, kEldermanKinds>;

EldermanEventCounts countEldermanEvents(const Database::World& world);
// The steps a new task gives the elder to answer: 2560 when the world's elderman is a player, 128
// otherwise.
std::uint32_t eldermanAnswerSteps(const Database::World& world);
// The towns of the trader's world, in the world's order, of town level 0 or 1, with a rating of at
// least minRating, a float rating within lowest..highest and 3000 to 65535 citizens; a town where
// the trader has an office only when officeAllowed and the office's production slots are laid out
// for at most 4 businesses; a town without harbour only unless skipNoHarbour.
void collectEventTowns(const Shared::DataMgr& rules, std::vector<Database::Town*>& towns,
                       const Database::Trader& trader, std::uint32_t minRating, float lowest, float highest,
                       bool officeAllowed, bool skipNoHarbour);
// Whether the option is one the task kind offers.
bool isEldermanOption(std::uint32_t kind, std::uint8_t option);

// A task resolved by the players' deeds is closed: it waits for its wind-up or cools down.
void completeEldermanEvent(ServerData& server, Database::EventWorldEldermanEvent& task);
// The chronicle's line on how the task ended, in one of its variants.
void chronicleEldermanOutcome(RuleContext& context, Database::EventWorldEldermanEvent& task, std::uint32_t variant);
// The task's step at its due step; it sets the record's next due step (0 ends it).
void runEldermanEvent(Database::World& world, Database::EventWorldEldermanEvent& task, ServerData& server);
// The tasks that the town's day may resolve.
void checkTownEldermanEvents(ServerData& server, Database::Town& town);
// The tasks that the sovereigns' day may resolve.
void checkSovereignEldermanEvents(ServerData& server);
// The elderman may give the league a new task.
void triggerEldermanEvent(ServerData& server);
// The world's daily calamities and task checks.
void runWorldDailyTasks(ServerData& server);
// The elder's choice among a fresh task's options (an option the kind does not offer changes
// nothing), then the task settled on the choice.
void takeEldermanOption(std::uint8_t option, ServerData& server, Database::EventWorldEldermanEvent& task);
void confirmEldermanOption(Database::EventWorldEldermanEvent& task, ServerData& server);

// ---- The world's daily look ----

// Rats, plague and fire may break out in the towns.
void checkTownCalamities(ServerData& server, Database::World& world);
// The goods the towns make too little or too much of (kinds 4 and 0); the world's per-good
// production ratios.
void checkMarketBalance(ServerData& server, Database::World& world, const EldermanEventCounts& running);
// A sovereign whose mood has sunk low (kind 2).
void checkWeakSovereign(ServerData& server, Database::World& world, const EldermanEventCounts& running);
// The town longest short of goods (kind 1).
void checkTownFlagLevel(ServerData& server, Database::World& world, const EldermanEventCounts& running);
// A known pirate (kind 9), and many pirate convoys at sea (kind 7).
void checkPirateStrength(ServerData& server, Database::World& world, const EldermanEventCounts& running);
// A small town without a mayor (kind 5), the large towns of a low level (kind 11) and a town
// ready to rise (kind 12).
void checkTownSizes(ServerData& server, Database::World& world, const EldermanEventCounts& running);
// A town site under research (kind 13).
void checkResearchSites(ServerData& server, Database::World& world, const EldermanEventCounts& running);

} // namespace DbAccess

} // namespace Server
