/*
 * Moves a trader's home to another town and settles what hung on the old one. The old home is
 * dealt with first, while homeTown still names it; then the home is replaced and the privilege
 * noted in the old guild is granted in the new one.
 */
#include "shared/DbAction/Player/DbActionPlayerRelocation.h"

#include "database/Events/EventTownElection.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/PlayerData.h"

#include <algorithm>

namespace Shared {

namespace {

// The mayor of a town that holds its election keeps his residence there.
bool holdsElection(const Database::Town& town)
{
    if (!town.dataPart) {
        return false;
    }
    const auto& events = town.dataPart->events;
    return std::any_of(events.begin(), events.end(), [](const auto& event) {
        return event && event->kind() == Database::EventTownElection::kKind;
    });
}

} // namespace

DbActionPlayerRelocation::DbActionPlayerRelocation(Database::Trader* trader, Database::Town* newHome)
    : m_trader(trader), m_newHome(newHome)
{
}

void DbActionPlayerRelocation::execute(ActionContext&)
{
    if (!m_trader || !m_newHome) {
        return;
    }
    bool expeditions = false;
    if (const Core::RefPtr<Database::Town> oldHome = m_trader->homeTown) {
        if (oldHome->getResidentTrader() == m_trader.get() && holdsElection(*oldHome)) {
            oldHome->setResidentTrader(nullptr, Database::Hideout::kNoMayor);
        }
        if (oldHome->guild) {
            const Database::GuildMember* member = oldHome->guild->findMember(m_trader.get());
            // privileges is a bit mask: with kExpeditionPrivilege at 3 the test is for 1 << 3, the
            // value 8. A trader who is no member has no privilege to carry over.
            expeditions = member != nullptr && (member->privileges & (1u << kExpeditionPrivilege)) != 0;
        }
        if (m_trader->playerData) {
            m_trader->playerData->removeTown(oldHome.get());
        }
    }
    m_trader->homeTown = m_newHome;
    if (expeditions && m_newHome->guild) {
        // The call takes the bit's number, 3, and not the mask 8.
        m_newHome->guild->setMemberPrivilege(m_trader.get(), kExpeditionPrivilege);
    }
}

} // namespace Shared
