#pragma once
// The rules of a trader's offices and of the town's people around them.
#include <cstdint>

namespace Database {
class Office;
class Town;
} // namespace Database

namespace Server {

class RuleContext;

namespace DbAccess {

// The office's statistics counted again from its buildings: the workers of its production slots,
// its renters by class, its finished houses and those still being built, and its storage
// capacity, which it answers.
std::uint32_t refreshOfficeStatistics(RuleContext& context, Database::Office& office);
// The town's citizens reduced to what its housing holds.
void shrinkTownToHousing(RuleContext& context, Database::Town& town);
// The town's workers assigned to its businesses again: with offerPool the town's idle people may
// take the vacant places, else only the workers freed from over-staffed places move.
void assignTownWorkers(RuleContext& context, Database::Town& town, bool offerPool);

} // namespace DbAccess

} // namespace Server
