#pragma once
// The daily life of a town: what its people need, what its market keeps, how content they are.
#include <cstdint>

namespace Database {
class Town;
}

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The town's demand, the stock thresholds of its market and its base quality of life; nothing for
// a town without a market.
void refreshStockThresholds(RuleContext& context, Database::Town& town);
// A rare spell of weather may begin: a summer drought, an autumn storm or a winter snowstorm.
void checkWeatherExtremes(RuleContext& context, Database::Town& town);
// The people eat and use up their goods; what runs out feeds the supply counters and the famine.
void consumeTownGoods(ServerData& server, Database::Town& town);
// The quality of life the town's buildings and taxes make of its supply, the mood that follows
// it, the contentment level of the mood and the end of an old mood marker.
void updateTownMood(ServerData& server, Database::Town& town);
// The day's taxes and costs in the mayor's accounts, and into the town's treasury.
void bookTownTreasuryDaily(RuleContext& context, Database::Town& town);
// Captains who waited a week for a convoy go their way.
void dismissIdleCaptains(ServerData& server, Database::Town& town);
// The town's day: consumption, production, population and mood.
void updateTownDaily(Database::Town& town, ServerData& server);

} // namespace DbAccess

} // namespace Server
