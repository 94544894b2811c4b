#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"

#include "database/AutoTradeLogic.h"
#include "database/Convoy.h"
#include "database/Trek.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionAutoTradeError::DbActionAutoTradeError() : Sv2ClAction(kType) {}

DbActionAutoTradeError::DbActionAutoTradeError(Database::Convoy* convoy, Database::Trek* trek, std::uint8_t code)
    : Sv2ClAction(kType), m_convoy(convoy), m_trek(trek), m_code(code)
{
}

DbActionAutoTradeError::~DbActionAutoTradeError() = default;

void DbActionAutoTradeError::execute(ActionContext&)
{
    // The route's byte J holds the error.
    if (m_convoy && m_convoy->autoTradeLogic() != nullptr) {
        m_convoy->autoTradeLogic()->setByteJ(m_code);
    } else if (m_trek && m_trek->autoTradeLogic() != nullptr) {
        m_trek->autoTradeLogic()->setByteJ(m_code);
    }
}

void DbActionAutoTradeError::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_convoy.get());
    out.ref(translation, m_trek.get());
    out.u8(m_code);
}

void DbActionAutoTradeError::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_convoy);
    in.ref(translation, m_trek);
    m_code = in.u8();
}

} // namespace Shared
