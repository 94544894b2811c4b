#include "client/Interim/NameTexts.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/Trader.h"

#include <string>

namespace Client {

void convoyDisplayName(const Database::Convoy* convoy, Core::WideString& text)
{
    Interim::logCall("convoyDisplayName(" + Interim::idText(convoy) + ")");
    text = Core::WideString();
}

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
