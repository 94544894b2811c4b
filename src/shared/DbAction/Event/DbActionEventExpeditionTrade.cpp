#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventExpeditionTrade::DbActionEventExpeditionTrade() : Sv2ClAction(kType) {}

DbActionEventExpeditionTrade::DbActionEventExpeditionTrade(Database::EventWorldExpedition* expedition,
                                                           Database::Port* port, std::uint32_t portTime,
                                                           float portLevel, std::uint8_t tradeByte,
                                                           std::uint32_t tradeValue)
    : Sv2ClAction(kType), m_expedition(expedition), m_port(port), m_portTime(portTime), m_portLevel(portLevel),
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
    if (m_port) {
        m_port->setVisit(m_portTime);
        m_port->setLevel(m_portLevel);
    }
}

void DbActionEventExpeditionTrade::write(Translation&, ActionWriter& out) const
{
    out.id(m_expedition.get());
    out.id(m_port.get());
    for (const std::uint32_t value : m_cargo) {
        out.u32(value);
    }
    for (std::size_t entry = 0; entry < kEntries; ++entry) {
        out.u32(m_amounts[entry]);
        out.u32(m_values[entry]);
    }
    out.u32(m_portTime);
    out.f32(m_portLevel);
    out.u8(m_tradeByte);
    out.u32(m_tradeValue);
}

void DbActionEventExpeditionTrade::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_expedition);
    in.id(translation, m_port);
    for (std::uint32_t& value : m_cargo) {
        value = in.u32();
    }
    for (std::size_t entry = 0; entry < kEntries; ++entry) {
        m_amounts[entry] = in.u32();
        m_values[entry] = in.u32();
    }
    m_portTime = in.u32();
    m_portLevel = in.f32();
    m_tradeByte = in.u8();
    m_tradeValue = in.u32();
}

} // namespace Shared
