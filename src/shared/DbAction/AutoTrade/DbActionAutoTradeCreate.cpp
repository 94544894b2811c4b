/*
 * Names a new trade route and hands it to its convoy or trek. The sender's constructors already
 * make the route object, so it exists before the action is written. The action carries the number
 * and not the name: execute builds the name from the applying side's own text.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"

#include "core/TextPlaceholders.h"
#include "core/WideFormat.h"
#include "core/WideString.h"
#include "l10n/L10n.h"

namespace Shared {

DbActionAutoTradeCreate::DbActionAutoTradeCreate(Database::Convoy* convoy, std::uint32_t number)
    : m_convoy(convoy), m_route(Core::makeRef<Database::AutoTradeLogic>()), m_number(number)
{
}

DbActionAutoTradeCreate::DbActionAutoTradeCreate(Database::Trek* trek, std::uint32_t number)
    : m_trek(trek), m_route(Core::makeRef<Database::AutoTradeLogic>()), m_number(number)
{
}

void DbActionAutoTradeCreate::execute(ActionContext&)
{
    if (!m_route) {
        return;
    }
    // Formatted without the interface's scratch text: this also runs on the server's thread.
    Core::WideString name = Core::fromTextId(kDefaultNameId);
    const std::u16string number = Core::wideFormat(u"%d", static_cast<int>(m_number));
    Core::textReplaceArg(name, number);
    m_route->setName(name.view());
    // An existing route is not replaced: if the carrier already has one, the new route is named
    // but stays unattached.
    if (m_convoy && m_convoy->autoTradeLogic() == nullptr) {
        m_convoy->setAutoTradeLogic(m_route.get());
    } else if (m_trek && m_trek->autoTradeLogic() == nullptr) {
        m_trek->setAutoTradeLogic(m_route.get());
    }
}

} // namespace Shared
