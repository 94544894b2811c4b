#include "shared/DbAction/Ship/DbActionShipBuild.h"

#include "database/ShipYard.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionShipBuild::DbActionShipBuild() : Sv2ClAction(kType) {}

DbActionShipBuild::DbActionShipBuild(Database::Trader* trader, Database::ShipYard* yard, std::uint32_t materialsCost,
                                     std::uint8_t shipType, std::uint8_t duration)
    : Sv2ClAction(kType), m_trader(trader), m_yard(yard), m_materialsCost(materialsCost), m_shipType(shipType),
      m_duration(duration)
{
}

DbActionShipBuild::~DbActionShipBuild() = default;

void DbActionShipBuild::execute(ActionContext&)
{
    if (!m_trader || !m_yard || !m_yard->hasFreeYardBuilding()) {
        return;
    }
    m_yard->addOrder(m_trader.get(), m_materialsCost, m_shipType, m_duration);
}

void DbActionShipBuild::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_trader.get());
    out.ref(translation, m_yard.get());
    out.u32(m_materialsCost);
    out.u8(m_shipType);
    out.u8(m_duration);
}

void DbActionShipBuild::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_trader);
    in.ref(translation, m_yard);
    m_materialsCost = in.u32();
    m_shipType = in.u8();
    m_duration = in.u8();
}

} // namespace Shared
