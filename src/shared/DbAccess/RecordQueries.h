#pragma once
// Small queries over the game records that server rules, client screens and missions share, so
// that both sides compute the same values from the same records.
#include "database/RecordArray.h"

#include <cstdint>
#include <vector>

namespace Database {
class Event;
class EventWorldEldermanEvent;
class Mission;
class Trader;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

// A trader's total assets: goods in offices, convoys and treks at their prices, office balances,
// ships by their state of repair, carts, ships on order and the money. Summed in signed 64 bits;
// money owed beyond the rest gives 0. 0 without a trader.
std::uint64_t traderAssets(const DataMgr& rules, const Database::Trader* trader);

// Measures of an elder event's type, in the order the rules pick from: 0 to 5 add a chronicle
// entry, 6 to 20 start a mission (kElderMissionNames). Nothing for a type without measures.
void eldermanEventMeasures(std::uint32_t eventType, std::vector<std::uint32_t>& measures);
constexpr std::uint32_t kFirstMissionMeasure = 6;
inline constexpr const char* kElderMissionNames[] = {"GM00", "GM01", "GM04", "GM07", "GM08",
                                                     "GM10", "GM12", "GM13", "GM15", "GM16",
                                                     "GM17", "GM18", "GM22", "GM11", "GM21"};

// Elder events of the world's event list, the first match in list order or null.
using WorldEvents = Database::RecordArray<Database::Event>;
// Of the type and in state 3.
Database::EventWorldEldermanEvent* findWorldEventOfKind17ByKey(const WorldEvents& events, std::uint32_t key);
// Of the type and in no state 7 or 8 (state taken modulo 32).
Database::EventWorldEldermanEvent* findOpenEldermanEvent(const WorldEvents& events, std::uint32_t key);
// Of the type, in state 3 and with the second key.
Database::EventWorldEldermanEvent* findWorldEventOfKind17(const WorldEvents& events, std::uint32_t key,
                                                          std::uint32_t key2);
// Of type 12, in state 0 and with the first key.
Database::EventWorldEldermanEvent* findEldermanEventOfType12(const WorldEvents& events, std::uint32_t key);

// The mission's value lists (first numbers, second numbers, references) given the length the
// mission scripts index; each returns the mission.
Database::Mission& reserveValueSlots2and1(Database::Mission& mission);
Database::Mission& reserveValueSlotsTwoLists(Database::Mission& mission);
Database::Mission& reserveValueSlots6or5(Database::Mission& mission);
Database::Mission& reserveValueSlots(Database::Mission& mission);
Database::Mission& reserveValueSlots6(Database::Mission& mission);
Database::Mission& reserveValueSlots5(Database::Mission& mission);

} // namespace Shared::DbAccess
