#pragma once
#include "database/RecordArray.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Database {
class World;
}

namespace Shared {

// The world's pirate list of a trader kind: kind 2, kind 3, and one for every other kind.
struct PirateLists {
    static Database::RecordArray<Database::Trader>& forKind(Database::World& world, std::uint32_t kind);
    // Takes the trader out of the list (the last one takes its place) when it is there.
    static void remove(Database::RecordArray<Database::Trader>& list, const Database::Trader* trader);
};

} // namespace Shared
