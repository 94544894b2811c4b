#include "shared/DbAction/Player/DbActionPlayerFamilyDeath.h"

#include "database/Traders/FamilyBlock.h"
#include "database/Traders/PlayerData.h"

namespace Shared {

// The family block keeps the marriage step in value, the spouse in triple, the spouse flag in
// further and the family value in lastValue; a child's value is its birth step.

DbActionPlayerFamilyDeath::DbActionPlayerFamilyDeath(Database::Trader* trader, std::uint8_t member)
    : m_trader(trader), m_member(member)
{
}

void DbActionPlayerFamilyDeath::execute(ActionContext&)
{
    if (!m_trader || !m_trader->playerData) {
        return;
    }
    Database::FamilyBlock& family = m_trader->playerData->family();
    if (m_member < Database::FamilyBlock::kChildSlots) {
        family.removeChild(m_member);
        return;
    }
    family.value = 0;
    family.triple = {};
    family.further = 0;
    family.lastValue = 0;
}

} // namespace Shared
