#pragma once
// Who a sea battle waits for: only a player seated at the game (a connected client playing the
// owner of a side) decides a battle, and only for him does the world's clock stop. A battle
// nobody at the game can decide is resolved by the rules while the world runs on.
namespace Database {
class Convoy;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// Whether a client at the game plays the convoy's owner, a human player.
bool seatedPlayerSide(ServerData& server, const Database::Convoy* convoy);
// The battles fought in real time that no seated player plays a side of any longer (their
// player left the game) go on without him: the rules resolve what is still to be fought, from
// where the fight stands, and each is wound up.
void settleUndecidableBattles(ServerData& server);

} // namespace DbAccess

} // namespace Server
