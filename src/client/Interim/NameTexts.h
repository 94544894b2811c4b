#pragma once
// Stand-in for the traders' name texts of the UI layer until they exist: each logs its call with
// the trader's network id ("traderFirstName(31)", "traderLastName(none)") and gives the empty text.
#include "core/WideString.h"

namespace Database {
class Trader;
} // namespace Database

namespace Client {

// A player's own first and last names, else the generated names of the trader's name bytes.
void traderFirstName(const Database::Trader* trader, Core::WideString& text);
void traderLastName(const Database::Trader* trader, Core::WideString& text);

} // namespace Client
