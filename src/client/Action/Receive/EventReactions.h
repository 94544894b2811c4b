#pragma once
// What the received event actions share: the test whether the local player is a world's elder
// man.

namespace Database {
class World;
} // namespace Database

namespace Client {

class Reaction;

// The world is there and its elder man is the local player.
bool isLocalElderMan(const Reaction& reaction, const Database::World* world);

} // namespace Client
