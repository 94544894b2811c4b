#pragma once
#include "database/Traders/NameBytes.h"

#include <cstdint>

namespace Database {
class Hideout;
class Trader;
} // namespace Database

namespace Shared {

// The steps that make a trader the clan pirate of a hideout, shared by the hideout and pirate
// actions.
struct PirateClan {
    static constexpr std::uint32_t kClanKind = 2;

    // A fresh pirate info founded at the world time of the trader's world; the trader becomes a
    // clan pirate living at the location.
    static void found(Database::Trader& trader, Database::Hideout* location, const Database::NameBytes& bytes);
    // The location's resident becomes the trader, when the location has a data part.
    static void settle(Database::Trader& trader, Database::Hideout* location);
};

} // namespace Shared
