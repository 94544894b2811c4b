#pragma once
// The rule tables that the town actions read: the installed ones, or empty tables while none
// are installed (a database without rule tables lays no data-driven shapes).
namespace Shared {

struct TownMapData;
struct TradeSystemData;

const TownMapData& townMapTables();
const TradeSystemData& tradeTables();

} // namespace Shared
