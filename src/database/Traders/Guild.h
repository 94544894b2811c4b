#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/Traders/GuildMember.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Database {

class Town;
class Trader;

// A town's guild: its members and the guild privileges each holds.
class Guild : public Record<Guild> {
public:
    static constexpr const char* kTypeName = "Guild";
    static constexpr std::uint32_t kTypeVersion = 0;

    // Privileges, by bit number.
    static constexpr std::uint32_t kPrivilegeOffice = 0;
    static constexpr std::uint32_t kPrivilegeBaseProduction = 1;
    static constexpr std::uint32_t kPrivilegeRegionalProduction = 2;
    static constexpr std::uint32_t kPrivilegeExpedition = 3;
    static constexpr std::uint32_t kPrivilegeCount = 4;

    static constexpr std::uint32_t kChangePrivileges = 0x1;

    using Members = std::vector<std::shared_ptr<GuildMember>>;

    Guild();
    ~Guild() override;

    void setTown(Town* town);
    // The trader's entry, the first one listed; null when the trader is no member.
    GuildMember* findMember(const Trader* trader) const;
    // The trader's entry, added at the end (no privileges) when there is none.
    GuildMember& getOrAddMember(Trader* trader);
    // Grants privilege n (taken modulo 32) to a member; nothing for a trader who is none.
    void setMemberPrivilege(const Trader* trader, std::uint32_t n);

    Town* town() const { return m_town.get(); }
    const Members& members() const { return m_members; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_town, self.m_members);
    }

private:
    friend struct SyncBody<Guild>;

    Core::RefPtr<Town> m_town;
    Members m_members;
};

} // namespace Database
