/*
 * Maps a pirate kind to one of the world's three trader lists and removes traders from a given
 * list. Adding and removing must choose the list by the same kind, or the trader is not found.
 */
#include "shared/DbAction/Hideout/PirateLists.h"

#include "database/World/World.h"

namespace Shared {

namespace {

constexpr std::size_t kClanList = 0;
constexpr std::size_t kKindThreeList = 1;
constexpr std::size_t kOtherList = 2;
constexpr std::uint32_t kKindThree = 3;

} // namespace

Database::RecordArray<Database::Trader>& PirateLists::forKind(Database::World& world, std::uint32_t kind)
{
    auto& lists = world.pirates().traders;
    switch (kind) {
    case Database::Trader::kFirstPirateKind:
        return lists[kClanList];
    case kKindThree:
        return lists[kKindThreeList];
    // Kinds 4 and 7, for example, share this list.
    default:
        return lists[kOtherList];
    }
}

void PirateLists::remove(Database::RecordArray<Database::Trader>& list, const Database::Trader* trader)
{
    const std::size_t at = Database::indexOf(list, trader);
    // An index at or past the size means the trader is not listed.
    if (at < list.size()) {
        Database::removeUnordered(list, at);
    }
}

} // namespace Shared
