#pragma once
// The robbers' attack on a land trek, fought out when its battle comes due: the guards' losses,
// the robbers' success and the goods they take.
namespace Database {
class Trek;
class TrekBattle;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The battle leaves the world and the map; the trek is back on the map where it stands.
void removeTrekBattle(Database::TrekBattle& battle, ServerData& server);
// The guards lose between 3 and 10 in a hundred of their number, less a random part of one.
void shakeTrekGuards(RuleContext& context, Database::Trek& trek);
// The robbers, with their roll `attack` in 0..1, beat the guards when the roll is below the
// guards' threshold and take goods of up to a share of the cargo's value, capped by the owner's
// rank: from the last good down, a random part of each.
void plunderTrek(Database::Trek& trek, RuleContext& context, float attack);

} // namespace DbAccess

} // namespace Server
