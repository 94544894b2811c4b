#pragma once
// What the received event, hideout and network actions share: their GUI signals and the test
// whether the local player is a world's elder man.
#include <cstdint>

namespace Database {
class World;
} // namespace Database

namespace Client {

class Reaction;

namespace EventSignals {

// The elder man's events changed.
constexpr std::uint32_t kElderEvents = 48;
// A hideout changed hands.
constexpr std::uint32_t kHideoutChanged = 70;
// The session list changed: an entry (with its index), or the information of games.
constexpr std::uint32_t kSessionList = 82;
constexpr std::int32_t kSessionEntry = 0;
constexpr std::int32_t kSessionInfo = 1;
// The player list of the network game changed.
constexpr std::uint32_t kPlayerList = 83;

} // namespace EventSignals

// The world is there and its elder man is the local player.
bool isLocalElderMan(const Reaction& reaction, const Database::World* world);

} // namespace Client
