#pragma once
// The elderman's tasks: the league's tasks that the world's elderman deals with, and how they
// resolve.
#include <cstdint>

namespace Database {
class EventWorldEldermanEvent;
class Town;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// A task resolved by the players' deeds is closed: it waits for its wind-up or cools down.
void completeEldermanEvent(ServerData& server, Database::EventWorldEldermanEvent& task);
// The chronicle's line on how the task ended, in one of its variants.
void chronicleEldermanOutcome(ServerData& server, Database::EventWorldEldermanEvent& task, std::uint32_t variant);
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
// The elder's choice among a fresh task's options, then the task settled on the choice.
void takeEldermanOption(std::uint8_t option, ServerData& server, Database::EventWorldEldermanEvent& task);
void confirmEldermanOption(Database::EventWorldEldermanEvent& task, ServerData& server);

} // namespace DbAccess

} // namespace Server
