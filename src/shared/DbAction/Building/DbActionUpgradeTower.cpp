#include "shared/DbAction/Building/DbActionUpgradeTower.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Building/HeldId.h"

namespace Shared {

DbActionUpgradeTower::DbActionUpgradeTower() : Sv2ClAction(kType) {}

DbActionUpgradeTower::DbActionUpgradeTower(Database::Building* tower, std::uint8_t kind)
    : Sv2ClAction(kType), m_tower(tower), m_kind(kind)
{
}

void DbActionUpgradeTower::execute(ActionContext&)
{
    if (!m_tower || !m_tower->town) {
        return;
    }
    switch (m_kind) {
    case 1:
    case 4:
        m_tower->setState(1);
        break;
    case 2:
    case 5:
        m_tower->setState(2);
        break;
    default:
        break;
    }
}

void DbActionUpgradeTower::write(Translation& translation, ActionWriter& out) const
{
    writeHeldId(translation, out, m_tower.get());
    out.u8(m_kind);
}

void DbActionUpgradeTower::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_tower);
    m_kind = in.u8();
}

} // namespace Shared
