/*
 * Edits one good's order at one stop of a trade route. The constructor only stores its arguments;
 * execute looks the stop up by its index and passes the stored values to the stop method that the
 * kind selects. A null route, a stop that is not found or an unknown kind changes nothing.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeOrder.h"

#include "database/Trade/AutoTradeStop.h"

namespace Shared {

DbActionAutoTradeOrder::DbActionAutoTradeOrder(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t good,
                                               Kind kind, std::int32_t amount, float price)
    : m_route(route), m_price(price), m_amount(amount), m_stop(stop), m_good(good),
      m_kind(static_cast<std::uint8_t>(kind))
{
}

void DbActionAutoTradeOrder::execute(ActionContext&)
{
    Database::AutoTradeStop* stop = m_route ? m_route->stop(m_stop) : nullptr;
    if (stop == nullptr) {
        return;
    }
    switch (static_cast<Kind>(m_kind)) {
    case Kind::SetFirst:
        stop->setFirst(m_amount, m_good, m_price);
        break;
    case Kind::SetSecond:
        stop->setSecond(m_amount, m_good, m_price);
        break;
    case Kind::SuspendSecond:
        stop->negateSecond(m_amount, m_good);
        break;
    case Kind::SuspendFirst:
        stop->negateFirst(m_amount, m_good);
        break;
    case Kind::Move:
        // Here the amount carries a place, not a quantity, and only its low byte counts: 0x103
        // moves the good to place 3.
        stop->moveInOrder(m_good, static_cast<std::uint32_t>(m_amount) & 0xFF);
        break;
    default:
        break;
    }
}

} // namespace Shared
