#include "shared/DbAction/Player/DbActionPlayerWedding.h"

#include "database/Traders/FamilyBlock.h"
#include "database/Traders/PlayerData.h"
#include "database/World/World.h"

namespace Shared {

// The family block keeps the marriage step in value, the spouse in triple, the spouse flag in
// further and the family value in lastValue; a child's value is its birth step.

DbActionPlayerWedding::DbActionPlayerWedding(Database::Trader* trader, const Database::ByteTriple& spouse,
                                             std::uint8_t flag)
    : m_trader(trader), m_spouse(spouse), m_flag(flag)
{
}

void DbActionPlayerWedding::execute(ActionContext&)
{
    if (!m_trader || !m_trader->playerData || !m_trader->world) {
        return;
    }
    Database::FamilyBlock& family = m_trader->playerData->family();
    if (family.value != 0) {
        return;
    }
    family.value = m_trader->world->worldTime();
    family.triple = m_spouse;
    family.further = m_flag;
    family.lastValue = kStartValue;
}

} // namespace Shared
