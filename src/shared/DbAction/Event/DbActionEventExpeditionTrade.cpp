/*
 * Gathers an expedition's trade by good, then hands the totals to the expedition and the visit
 * time and level to the port. The addGood calls must come before the action is written or
 * executed, as both use the sums gathered so far.
 */
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"

namespace Shared {

DbActionEventExpeditionTrade::DbActionEventExpeditionTrade(Database::EventWorldExpedition* expedition,
                                                           Database::Port* port, std::uint32_t portTime,
                                                           float portLevel, std::uint8_t tradeByte,
                                                           std::uint32_t tradeValue)
    : m_expedition(expedition), m_port(port), m_portTime(portTime), m_portLevel(portLevel),
      m_tradeByte(tradeByte), m_tradeValue(tradeValue)
{
}

std::size_t DbActionEventExpeditionTrade::addGood(std::uint32_t amount, std::uint32_t good, std::uint32_t value)
{
    for (std::size_t entry = 0; entry < kEntries; ++entry) {
        if (kGoods[entry] != good) {
            continue;
        }
        m_amounts[entry] += amount;
        m_values[entry] += value;
        // Goods 10, 18 and 19 are entries 3, 4 and 5 and add to cargo values 0, 1 and 2 as well.
        if (entry >= kFirstCargoEntry) {
            m_cargo[entry - kFirstCargoEntry] += amount;
        }
        return entry;
    }
    return kEntries;
}

void DbActionEventExpeditionTrade::execute(ActionContext&)
{
    if (m_expedition) {
        m_expedition->recordTrade(m_cargo, m_amounts, m_values, m_tradeByte, m_tradeValue);
    }
    // Expedition and port are independent: either may be null and the other is still updated.
    if (m_port) {
        m_port->setVisit(m_portTime);
        m_port->setLevel(m_portLevel);
    }
}

} // namespace Shared
