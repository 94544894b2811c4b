#pragma once
// The elderman's tasks: the league's tasks that the world's elderman deals with, and how they
// resolve.
#include <cstdint>

namespace Database {
class EventWorldEldermanEvent;
}

namespace Server {

class ServerData;

namespace DbAccess {

// A task resolved by the players' deeds is closed: it waits for its wind-up or cools down.
void completeEldermanEvent(ServerData& server, Database::EventWorldEldermanEvent& task);
// The chronicle's line on how the task ended, in one of its variants.
void chronicleEldermanOutcome(ServerData& server, Database::EventWorldEldermanEvent& task, std::uint32_t variant);

} // namespace DbAccess

} // namespace Server
