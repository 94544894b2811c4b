#pragma once
// The screens' number texts and text fields that take numbers, built on the client's text
// helpers and text ids: gold, citizens, capped numbers and pairs, the HUD's date, goods lines
// of icon tooltips. Main thread only.

#include "core/WideString.h"

#include <cstdint>

namespace Database {
class GameDate;
} // namespace Database

namespace NGFxGUI {

class GuiTextField;

Core::WideString formatPlayerGold(std::int32_t amount);
Core::WideString formatCitizenCount(std::int32_t count);
// At most four digits: beyond ±9999 the thousands in "ID_GUI_NUM_CAPPED".
Core::WideString formatCappedNumber(std::int32_t value);
Core::WideString formatAmountPair(std::int32_t first, std::int32_t second);
Core::WideString formatHudDate(const Database::GameDate& date);
// Appends the good's icon line with the amount.
void appendGoodLine(Core::WideString& text, std::uint32_t good, std::uint32_t amount);

// The number through the id's template, centred, in colour 0; the field stays as it is without
// a field, an id or a text of the id. The unsigned form writes no sign; the signed one writes
// "-" and shows a negative number in red.
void setLocalizedNumberText(const char* id, GuiTextField* field, std::int32_t value);
void setLocalizedSignedNumberText(const char* id, GuiTextField* field, std::int32_t value);

} // namespace NGFxGUI
