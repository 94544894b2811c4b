/*
 * Shortens trade amounts to fit narrow fields by picking a text template by size and inserting the
 * whole-number quotient.
 */
#include "screens/trade/TradeAmount.h"

#include "client/Ui/TextHelpers.h"
#include "l10n/L10n.h"

namespace NGFxGUI {

namespace {
constexpr std::uint32_t kPlainLimit = 99999;
constexpr std::uint32_t kKiloLimit = 9999999;
} // namespace

Core::WideString formatTradeAmount(std::uint32_t value)
{
    if (value <= kPlainLimit) {
        Core::WideString text;
        text.format(u"%i", static_cast<int>(value));
        return text;
    }
    // 100000 is the first amount in thousands and gives 100; 10000000 is the first in millions and
    // gives 10.
    const bool kilo = value <= kKiloLimit;
    Core::WideString text = Core::fromTextId(kilo ? "ID_GUI_KILO" : "ID_GUI_MILLION");
    // The quotient is at most 9999, so the cast to a signed number cannot overflow.
    Client::insertNumber(text, static_cast<std::int32_t>(kilo ? value / 1000 : value / 1000000), 1);
    return text;
}

Core::WideString formatTradeAmountPair(std::uint32_t first, std::uint32_t second)
{
    Core::WideString text = Core::fromTextId("ID_GUI_1_SLASH_2");
    Client::textReplaceArgs2(text, formatTradeAmount(first), formatTradeAmount(second));
    return text;
}

} // namespace NGFxGUI
