#include "shared/DbAction/AutoTrade/DbActionAutoTradeName.h"

namespace Shared {

DbActionAutoTradeName::DbActionAutoTradeName(Database::AutoTradeLogic* route, std::u16string_view name)
    : m_route(route)
{
    name = name.substr(0, name.find(u'\0'));
    m_name.assign(name.begin(), name.end());
    m_name.push_back(u'\0');
}

void DbActionAutoTradeName::execute(ActionContext&)
{
    // The route takes the units up to the first 0; a peer's name may lack it.
    if (m_route) {
        m_route->setName(std::u16string_view(m_name.data(), m_name.size()));
    }
}

} // namespace Shared
