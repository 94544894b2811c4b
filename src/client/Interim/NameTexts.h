#pragma once
// Stand-in for the name texts of the UI layer until they exist: each logs its call with the
// record's network id ("convoyDisplayName(31)", "traderFirstName(none)") and gives the empty text.
#include "core/WideString.h"

namespace Database {
class Convoy;
class Trader;
} // namespace Database

namespace Client {

// The convoy's name as the screens show it, by its owner's kind.
void convoyDisplayName(const Database::Convoy* convoy, Core::WideString& text);
// A player's own first and last names, else the generated names of the trader's name bytes.
void traderFirstName(const Database::Trader* trader, Core::WideString& text);
void traderLastName(const Database::Trader* trader, Core::WideString& text);

} // namespace Client
