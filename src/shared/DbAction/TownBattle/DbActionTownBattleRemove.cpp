/*
 * Ends a siege: the constructor counts the soldiers still standing, and execute credits that count
 * to the sovereign and unlinks the records. The count travels with the action, so execute uses the
 * held number and does not count again.
 */
#include "shared/DbAction/TownBattle/DbActionTownBattleRemove.h"

#include "database/Battles/TownBattle.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"

namespace Shared {

DbActionTownBattleRemove::DbActionTownBattleRemove(Database::Town* town) : m_town(town)
{
    if (town == nullptr || !town->townBattle) {
        return;
    }
    m_battle = town->townBattle;
    for (const Database::TownSoldier& soldier : m_battle->soldiers()) {
        m_survivors = static_cast<std::uint16_t>(m_survivors + (soldier.hitPoints > 0.0f ? 1 : 0));
    }
}

DbActionTownBattleRemove::~DbActionTownBattleRemove() = default;

void DbActionTownBattleRemove::execute(ActionContext&)
{
    if (m_town && m_town->townBattle) {
        // A reference of its own keeps the battle alive here, whatever the calls below release.
        const Core::RefPtr<Database::TownBattle> battle = m_town->townBattle;
        if (Database::World* world = m_town->getWorld()) {
            const auto& sovereigns = world->sovereigns();
            for (auto sovereign = sovereigns.rbegin(); sovereign != sovereigns.rend(); ++sovereign) {
                // The sovereign is found by the battle it points to, not by its region.
                if (!*sovereign || (*sovereign)->townBattle() != battle.get()) {
                    continue;
                }
                // With 0.75 in the entry and 12 survivors the entry becomes 12.75. A sovereign
                // without an entry gets nothing back but still drops the battle.
                const std::uint8_t entry = (*sovereign)->findEntry(m_town->index);
                if (entry != Database::Sovereign::kNoEntry) {
                    (*sovereign)->setEntryTarget(entry, (*sovereign)->getEntryTarget(entry) +
                                                            static_cast<float>(m_survivors));
                }
                (*sovereign)->setTownBattle(nullptr, world->worldTime());
                break;
            }
        }
        battle->releaseAll();
        m_town->setTownBattle(nullptr);
    }
    // Unlinks the held battle through its own town as well, which covers an m_town that is none or
    // has already let go.
    if (m_battle) {
        if (Database::Town* town = m_battle->town()) {
            town->setTownBattle(nullptr);
        }
        m_battle->releaseAll();
    }
}

} // namespace Shared
