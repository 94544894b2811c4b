#pragma once
// The store keeper of the settings actions on the wire: its network id, -1 while it has none,
// 0 for no store keeper. Read back, 0, -1 and an id the reader does not know are all none.
#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class StoreKeeper;
}

namespace Shared {

class ActionReader;
class ActionWriter;
class Translation;

namespace StoreKeeperRef {

void write(const Translation& translation, ActionWriter& out, const Database::StoreKeeper* keeper);
void read(const Translation& translation, ActionReader& in, Core::RefPtr<Database::StoreKeeper>& keeper);

// Goods and places of the settings: 20 entries; a checked stream holding a larger one is refused.
inline constexpr std::uint32_t kGoodCount = 20;
void checkGood(ActionReader& in, std::uint32_t good);

} // namespace StoreKeeperRef
} // namespace Shared
