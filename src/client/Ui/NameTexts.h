#pragma once
// The localised names of people: the generated first and last name of three name bytes (first
// name, last name, region), and a trader's names (a player's own, else its generated ones).

#include "core/WideString.h"

#include <array>
#include <cstdint>

namespace Database {
class Trader;
} // namespace Database

namespace Client {

// Byte 0 the first name, byte 1 the last name, the low three bits of byte 2 the region. Empty
// without the name generator.
void firstNameText(const std::array<std::uint8_t, 3>& nameBytes, Core::WideString& text);
void lastNameText(const std::array<std::uint8_t, 3>& nameBytes, Core::WideString& text);
// Empty without a trader.
void traderFirstName(const Database::Trader* trader, Core::WideString& text);
void traderLastName(const Database::Trader* trader, Core::WideString& text);

} // namespace Client
