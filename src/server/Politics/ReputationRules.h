#pragma once
// A trader's standing with the towns: the reputation per town that trade, donations and events
// move, the office standing that follows from what the trader has in a town, the popularity
// derived from both (for a town's own merchant from its office and the players it competes
// with), and the overall reputation that condenses the popularities. The town merchants are
// ranked once a day; the towns' popularity bonus and seasonal offsets fade toward 0.
#include <cstdint>
#include <span>

namespace Database {
class Town;
class Trader;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// One town merchant in the daily ranking: the key orders the merchants, the average is the mean
// of its popularities over the world's towns.
struct TraderRankingEntry {
    Database::Trader* trader = nullptr;
    std::uint32_t key = 0;
    float average = 0.0f;
};

// Recomputes the trader's popularity in the town: a player's from its reputation, office standing
// and storage against the town's own merchant, a town merchant's from its office and the town's
// popularity bonus, reduced when a player in the town is very popular; 0 for other traders. A
// player's changed popularity is told to the server's listeners.
void updateReputation(ServerData& server, Database::Trader& trader, Database::Town& town);

// Recomputes a player's office standing in a town where it has a reputation entry: what its
// office, public buildings, convoys and home give it there, 0..1000.
void updateOfficeStanding(Database::Trader& trader, Database::Town& town);

// Recomputes a player's overall reputation: half the mean of its popularities over the world's
// towns, half its standing.
void updateOverallReputation(Database::Trader& trader, ServerData& server);

// The daily ranking of the town merchants: each gets its mean popularity, raised by 3 in a
// hundred for each merchant ranked before it, as its overall reputation.
void rankTownTraders(ServerData& server, Database::World& world);

// Sorts the entries first..last (both included) by key, ascending. The partition it uses fixes
// the order of equal keys, which decides the merchants' factors: it must not be replaced by
// another sort.
void sortTraderRanking(std::span<TraderRankingEntry> entries, std::int32_t first, std::int32_t last);

// The trader's reputation drops by 100 in every town of its world, and its popularities follow.
// Only for a trader with a world and player data.
void lowerReputationEverywhere(Database::Trader& trader, ServerData& server);

// The town's popularity bonus moves 0.003 toward 0; what is closer becomes 0.
void decayTownPopularityBonus(Database::Town& town);
// The town's four offsets to the seasonal factors move 0.003 toward 0; what is closer becomes 0.
void decayTownFactorOffsets(Database::Town& town);

// The town offers its missions to the trader, those of category 1 first, then those of category
// 0, and notes the day of the offer for the town.
void offerTownMissions(ServerData& server, Database::Town& town, Database::Trader& trader);

} // namespace DbAccess

} // namespace Server
