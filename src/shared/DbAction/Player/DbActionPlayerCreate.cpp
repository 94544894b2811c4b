/*
 * Founds a human player's house: set() makes blank trader and player data records, and execute()
 * fills them, joins the home town's guild, settles the money and lists the trader in the world.
 */
#include "shared/DbAction/Player/DbActionPlayerCreate.h"

#include "database/Traders/Guild.h"
#include "database/World/World.h"

namespace Shared {

void DbActionPlayerCreate::set(Database::Town* homeTown, std::uint8_t slot, std::int32_t money,
                               const PlayerProfile& profile)
{
    // A second call changes nothing, so the records made first stay the ones in use.
    if (m_trader) {
        return;
    }
    m_homeTown = homeTown;
    m_trader = Core::makeRef<Database::Trader>();
    m_playerData = Core::makeRef<Database::PlayerData>();
    m_slot = slot;
    m_money = money;
    m_profile = profile;
}

void DbActionPlayerCreate::execute(ActionContext&)
{
    if (!m_homeTown || !m_trader || !m_playerData) {
        return;
    }
    const auto& choices = m_profile.choices;
    m_playerData->initialize(choices[2], choices[3], m_profile.firstName.view(), m_profile.familyName.view(),
                             choices[0]);
    Database::World* world = m_homeTown->getWorld();
    // Without a world the statistics start at time 0.
    m_playerData->statistics().reset(world != nullptr ? world->worldTime() : 0);
    m_trader->initialize(m_homeTown.get(), Database::Trader::kHumanPlayer, {}, m_playerData.get());
    m_trader->setReputation(m_homeTown.get(), 0);
    if (Database::Guild* guild = m_homeTown->guild.get()) {
        // Membership comes before the privilege, which is set on a member; a town without a guild
        // skips both.
        guild->getOrAddMember(m_trader.get());
        m_trader->addGuild(guild);
        guild->setMemberPrivilege(m_trader.get(), kOfficePrivilege);
    }
    if (m_trader->money() != m_money) {
        // Books only the difference: from 500 to a wanted 2000 it adds 1500, from 2000 to 500 it
        // adds -1500.
        m_trader->addMoney(m_money - m_trader->money(), 0);
    }
    if (world != nullptr) {
        // Listed last, when the trader is fully set up.
        world->traders().push_back(m_trader);
    }
}

} // namespace Shared
