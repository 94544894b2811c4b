#pragma once
#include <cstdint>

namespace Database {
class Town;
} // namespace Database

namespace Client {

// The town's counter of the local player's convoys in port (client-only): the low 15 bits
// count the convoys, bit 15 is the UI layer's mark of the player's office there.
class TownConvoyCounter {
public:
    static constexpr std::uint16_t kCountMask = 0x7FFF;

    // One more convoy; the count stops at its largest value.
    static void increment(Database::Town& town);
    // One convoy less when the count is not 0; whether it was taken.
    static bool decrement(Database::Town& town);
    static std::uint16_t count(const Database::Town& town);
};

} // namespace Client
