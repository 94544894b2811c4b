#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"

#include "core/TextPlaceholders.h"
#include "core/WideFormat.h"
#include "core/WideString.h"
#include "database/AutoTradeLogic.h"
#include "database/Convoy.h"
#include "database/Trek.h"
#include "l10n/L10n.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionAutoTradeCreate::DbActionAutoTradeCreate() : Sv2ClAction(kType) {}

DbActionAutoTradeCreate::DbActionAutoTradeCreate(Database::Convoy* convoy, std::uint32_t number)
    : Sv2ClAction(kType), m_convoy(convoy), m_route(Core::makeRef<Database::AutoTradeLogic>()), m_number(number)
{
}

DbActionAutoTradeCreate::DbActionAutoTradeCreate(Database::Trek* trek, std::uint32_t number)
    : Sv2ClAction(kType), m_trek(trek), m_route(Core::makeRef<Database::AutoTradeLogic>()), m_number(number)
{
}

DbActionAutoTradeCreate::~DbActionAutoTradeCreate() = default;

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
    if (m_convoy && m_convoy->autoTradeLogic() == nullptr) {
        m_convoy->setAutoTradeLogic(m_route.get());
    } else if (m_trek && m_trek->autoTradeLogic() == nullptr) {
        m_trek->setAutoTradeLogic(m_route.get());
    }
}

void DbActionAutoTradeCreate::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.id(m_trek.get());
    if (m_route) {
        out.created(translation, *m_route);
    } else {
        out.u32(0);
    }
    out.u32(m_number);
}

void DbActionAutoTradeCreate::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    in.id(translation, m_trek);
    in.createdOrNone(translation, m_route);
    m_number = in.u32();
}

} // namespace Shared
