/*
 * Each function logs which trader was asked for and then overwrites the caller's text with an
 * empty one; a null trader is allowed and logged as "none".
 */
#include "client/Interim/NameTexts.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Traders/Trader.h"

#include <string>

namespace Client {

void traderFirstName(const Database::Trader* trader, Core::WideString& text)
{
    Interim::logCall("traderFirstName(" + Interim::idText(trader) + ")");
    text = Core::WideString();
}

void traderLastName(const Database::Trader* trader, Core::WideString& text)
{
    Interim::logCall("traderLastName(" + Interim::idText(trader) + ")");
    text = Core::WideString();
}

} // namespace Client
