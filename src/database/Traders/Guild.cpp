/*
 * Keeps a guild's member list, looked up linearly by trader pointer, and grants privileges as bits
 * in the member's entry.
 */
#include "database/Traders/Guild.h"

#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

#include <algorithm>

namespace Database {

Guild::Guild() = default;
Guild::~Guild() = default;

void Guild::setTown(Town* town) { m_town = town; }

GuildMember* Guild::findMember(const Trader* trader) const
{
    const auto found = std::find_if(m_members.begin(), m_members.end(), [trader](const std::shared_ptr<GuildMember>& member) {
        // Empty list entries are skipped rather than dereferenced.
        return member && member->trader.get() == trader;
    });
    return found != m_members.end() ? found->get() : nullptr;
}

GuildMember& Guild::getOrAddMember(Trader* trader)
{
    if (GuildMember* member = findMember(trader)) {
        return *member;
    }
    // Members are held by pointer, so returned references survive growth of the list.
    return *m_members.emplace_back(std::make_shared<GuildMember>(trader));
}

void Guild::setMemberPrivilege(const Trader* trader, std::uint32_t n)
{
    GuildMember* member = findMember(trader);
    if (member == nullptr) {
        return;
    }
    // The modulo keeps the shift below 32: n = 33 sets bit 1.
    member->privileges |= 1u << (n % 32);
    markChanged(kChangePrivileges);
}


} // namespace Database
