#pragma once
// Small text pieces the chronicle and the user messages put into their templates: towns,
// sovereigns, regions, goods, ranks, and as values the name and amount texts of NameTexts.h.
// Main thread only.

#include "core/WideString.h"

#include <cstdint>
#include <initializer_list>

namespace Database {
class Trader;
}

namespace Shared {
class NameMgr;
}

namespace Client::EntryTexts {

// The localised text of the id that the pattern forms with the number.
Core::WideString numbered(const char* pattern, long number);
Core::WideString unsignedNumber(std::uint32_t value);
Core::WideString town(std::uint32_t index);
Core::WideString sovereign(std::uint32_t number);
Core::WideString region(std::uint32_t number);
Core::WideString good(std::uint32_t number);
// "ID_TYPE_UNKNOWN" from rank 10 on.
Core::WideString rank(std::uint32_t number);
Core::WideString pirate(const Shared::NameMgr* names, std::uint8_t seed);
// "ID_FMT_TRADER_NAME" with the trader's first and last names.
Core::WideString traderName(const Shared::NameMgr* names, const Database::Trader* trader);
// The trader's own convoy name of the number, else "ID_GUI_KONVOI".
Core::WideString ownConvoyName(const Database::Trader* trader, std::uint32_t number);
Core::WideString goodsAmount(std::uint32_t amount);
Core::WideString goodsMessageAmount(std::uint32_t amount);
Core::WideString goldReward(std::int32_t amount);
// The gold amount followed by the large gold icon.
Core::WideString gold(std::int32_t amount);

// Fills "%1", "%2", ... of the text with the arguments in one pass: an argument's own "%"
// signs stay as they are.
void fill(Core::WideString& text, std::initializer_list<Core::WideString> args);

} // namespace Client::EntryTexts
