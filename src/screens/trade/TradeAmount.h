#pragma once
// The market's amount texts: plain up to five digits, then in thousands and in millions.
#include "core/WideString.h"

#include <cstdint>

namespace NGFxGUI {

// Up to 99999 the number itself; up to 9999999 "ID_GUI_KILO" with the thousands (cut); above
// that "ID_GUI_MILLION" with the millions (cut).
Core::WideString formatTradeAmount(std::uint32_t value);
// "ID_GUI_1_SLASH_2" with both amounts formatted as above.
Core::WideString formatTradeAmountPair(std::uint32_t first, std::uint32_t second);

} // namespace NGFxGUI
