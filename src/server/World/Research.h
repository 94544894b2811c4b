#pragma once
// The world's research: the daily progress of the item under research, the end of its event, and
// the effect of every item by its branch and position.
#include <cstdint>

namespace Database {
class EventWorldResearch;
struct Research;
class World;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The research event's step: a day's progress on the current item, or the item's effect and the
// end of the event; an event whose item is no longer the current one ends without effect. It sets
// the record's next due step (0 when the event ends).
void runResearch(ServerData& server, Database::World& world, Database::EventWorldResearch& event);
// The event's record leaves the world and its due step becomes 0.
void endResearchEvent(ServerData& server, Database::World& world, Database::EventWorldResearch& event);

// The effects of the research items by branch; a position the branch has no item for does nothing
// (branch 2 still brings the shipyards up to date).
// Branch 0: the farm and the other business costs halved, the offices' storage base doubled.
void applyResearchBranch0(RuleContext& context, Database::World& world, std::uint32_t position);
// Branch 1: faster convoys; the town-founding item completes its town site.
void applyResearchBranch1(ServerData& server, Database::World& world, std::uint32_t position);
// Branch 2: the ship type of the position may be built.
void applyResearchBranch2(RuleContext& context, Database::World& world, std::uint32_t position);
// Branch 3: the feature of the position.
void applyResearchBranch3(Database::Research& research, std::uint32_t position);
// Branch 4: the feature of the position; position 2 stores the minimal area factor.
void applyResearchBranch4(RuleContext& context, Database::Research& research, std::uint32_t position);

} // namespace DbAccess

} // namespace Server
