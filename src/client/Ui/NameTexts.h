#pragma once
// The localised names of people and pirates: generated names come from their name bytes and the
// name manager's counts of each family of names (the process's Shared::NameMgr); a player's own
// names come from his player data. Without a name manager, or for a family without names, the
// text is empty. Main thread only.

#include "core/WideString.h"
#include "shared/Names/NameMgr.h"

#include <cstdint>

namespace Database {
struct NameBytes;
class Trader;
} // namespace Database

namespace Client {

// The three name bytes in the name manager's order: first-name seed, surname seed, region byte.
Shared::NameMgr::Seed nameSeedOf(const Database::NameBytes& bytes);

void firstNameText(const Shared::NameMgr::Seed& name, Core::WideString& text);
void lastNameText(const Shared::NameMgr::Seed& name, Core::WideString& text);
void professionText(std::uint8_t number, Core::WideString& text);
void pirateNameText(std::uint8_t number, Core::WideString& text);
// A player's own first or last name, else the generated one of the trader's name bytes; empty
// without a trader.
void traderFirstName(const Database::Trader* trader, Core::WideString& text);
void traderLastName(const Database::Trader* trader, Core::WideString& text);

} // namespace Client
