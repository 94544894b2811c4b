/*
 * Stores the code on the convoy's route, or on the trek's when the convoy is missing or has no
 * route; if neither has a route, the code is dropped.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"

#include "database/Trade/AutoTradeLogic.h"

namespace Shared {

DbActionAutoTradeError::DbActionAutoTradeError(Database::Convoy* convoy, Database::Trek* trek, std::uint8_t code)
    : m_convoy(convoy), m_trek(trek), m_code(code)
{
}

void DbActionAutoTradeError::execute(ActionContext&)
{
    // The route's byte J holds the error.
    if (m_convoy && m_convoy->autoTradeLogic() != nullptr) {
        m_convoy->autoTradeLogic()->setByteJ(m_code);
    } else if (m_trek && m_trek->autoTradeLogic() != nullptr) {
        m_trek->autoTradeLogic()->setByteJ(m_code);
    }
}

} // namespace Shared
