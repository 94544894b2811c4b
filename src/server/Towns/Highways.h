#pragma once
// The free town sites on which new towns arise, and the highways between towns: which may be
// opened, and the opening, which founds the town at a highway's end that does not stand yet.
#include <cstdint>
#include <optional>

namespace Database {
class Trader;
class World;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// A town site, drawn uniformly, that no town of the world holds, that is neither under research
// nor researched and that no highway keeps for the town it founds; 255 when there is none.
std::uint8_t pickUnusedTownIndex(RuleContext& context, const Database::World& world);
// The same among the first 40 such sites, in site order, whose town lies in the region.
std::uint8_t pickUnusedTownIndexInRegion(RuleContext& context, const Database::World& world, std::uint32_t region);
// A closed highway that may be opened, drawn uniformly among the first 16 found in table order;
// none when there is none.
std::optional<std::uint8_t> pickOpenableHighway(RuleContext& context, const Database::World& world);
// Opens the highway for the trader: its missing end town is founded, both towns get their cart
// and trek buildings, every player is told. False when nothing was opened.
bool discoverRegion(ServerData& server, Database::Trader& trader, std::uint32_t highway);

} // namespace DbAccess

} // namespace Server
