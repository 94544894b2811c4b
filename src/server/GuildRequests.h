#pragma once
// A player's guild career, the running of his trading offices and his shares in the sea regions:
// joining a guild, standing for the league's elder, buying a guild privilege, the elder's answer
// to a league task, an office slot's efficiency, an office's guards, moving the home to an office's
// town and buying a region's next share. Each checks its case, books the money with the player
// told and changes the world directly or through send actions. A failed check ends the request
// silently.
//
// Who may ask: a trader a request names must be the sender's trader, and an office it names must
// belong to him; otherwise the request does nothing.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class EventWorldEldermanEvent;
class Guild;
class Office;
class Trader;
} // namespace Database

namespace Server {

// The trader joins the guild and pays its membership fee.
class ServerActionPlayerJoinGuild final : public FieldRequest<ServerActionPlayerJoinGuild> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerJoinGuild;

    ServerActionPlayerJoinGuild();
    ServerActionPlayerJoinGuild(Database::Trader* trader, Database::Guild* guild);
    ~ServerActionPlayerJoinGuild() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_guild);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Guild> m_guild;
};

// A player of high rank who has done enough guild missions stands for the league's elder.
class ServerActionPlayerGuildCandidate final : public FieldRequest<ServerActionPlayerGuildCandidate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerGuildCandidate;
    // The rank the player must be above, and the guild missions he must have done more than.
    static constexpr std::uint8_t kRankAbove = 8;
    static constexpr std::uint32_t kGuildMissionsAbove = 2;

    ServerActionPlayerGuildCandidate();
    explicit ServerActionPlayerGuildCandidate(Database::Trader* trader);
    ~ServerActionPlayerGuildCandidate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
};

// A guild member buys one of the guild's privileges: the office privilege (0) is free, the others
// cost his standard payment. The mission logics hear of it.
class ServerActionPlayerGuildPrivilege final : public FieldRequest<ServerActionPlayerGuildPrivilege> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerGuildPrivilege;
    // Privileges are bits of a 32-bit word; a larger number names none.
    static constexpr std::uint32_t kPrivilegeBits = 32;

    ServerActionPlayerGuildPrivilege();
    ServerActionPlayerGuildPrivilege(Database::Trader* trader, Database::Guild* guild, std::uint32_t privilege);
    ~ServerActionPlayerGuildPrivilege() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_guild);
        v.field(self.m_privilege);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Guild> m_guild;
    std::uint32_t m_privilege = 0;
};

// The league's elder picks an option of a running league task, which is then settled.
class ServerActionPlayerGuildEldermanEvent final : public FieldRequest<ServerActionPlayerGuildEldermanEvent> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerGuildEldermanEvent;

    ServerActionPlayerGuildEldermanEvent();
    ServerActionPlayerGuildEldermanEvent(Database::Trader* trader, Database::EventWorldEldermanEvent* task,
                                         std::uint8_t option);
    ~ServerActionPlayerGuildEldermanEvent() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_task);
        v.field(self.m_option);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::EventWorldEldermanEvent> m_task;
    std::uint8_t m_option = 0;
};

// A player's office slot works at a new efficiency; lowering it lets the extra workers go, and the
// town's workers are placed again.
class ServerActionPlayerOfficeEfficiency final : public FieldRequest<ServerActionPlayerOfficeEfficiency> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerOfficeEfficiency;

    ServerActionPlayerOfficeEfficiency();
    ServerActionPlayerOfficeEfficiency(Database::Office* office, std::uint8_t slot, std::uint8_t percent);
    ~ServerActionPlayerOfficeEfficiency() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_office);
        v.field(self.m_slot, self.m_percent);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Office> m_office;
    std::uint8_t m_slot = 0;
    std::uint8_t m_percent = 0;
};

// An office keeps a number of guards: fewer are always granted, more only up to what the town's
// citizens can give.
class ServerActionPlayerOfficeGuards final : public FieldRequest<ServerActionPlayerOfficeGuards> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerOfficeGuards;
    // A town up to this size gives a guard for every ten citizens; a larger one gives the most.
    static constexpr std::uint32_t kSmallTownCitizens = 1000;
    static constexpr std::uint32_t kCitizensPerGuard = 10;
    static constexpr std::uint32_t kMostGuards = 100;

    ServerActionPlayerOfficeGuards();
    ServerActionPlayerOfficeGuards(Database::Office* office, std::uint8_t guards);
    ~ServerActionPlayerOfficeGuards() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_office);
        v.field(self.m_guards);
    }

    void execute(Shared::ActionContext& context) override;

    // The guards the office's town can give: none without a market.
    static std::uint32_t townGuardLimit(const Database::Office& office);

private:
    Core::RefPtr<Database::Office> m_office;
    std::uint8_t m_guards = 0;
};

// A player moves his home to the town of one of his offices, a town of the highest rank, for two
// and a half times his standard payment.
class ServerActionPlayerOfficeMoveHome final : public FieldRequest<ServerActionPlayerOfficeMoveHome> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerOfficeMoveHome;
    static constexpr std::int32_t kTownRankNeeded = 3;

    ServerActionPlayerOfficeMoveHome();
    explicit ServerActionPlayerOfficeMoveHome(Database::Office* office);
    ~ServerActionPlayerOfficeMoveHome() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_office);
    }

    void execute(Shared::ActionContext& context) override;

    // What the move costs the trader: his standard payment times five halves.
    static std::int32_t moveCost(std::int32_t standardPayment);

private:
    Core::RefPtr<Database::Office> m_office;
};

// A player buys the next five percent of a sea region.
class ServerActionPlayerBuyRegionShare final : public FieldRequest<ServerActionPlayerBuyRegionShare> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerBuyRegionShare;
    static constexpr std::uint8_t kShareStep = 5;

    ServerActionPlayerBuyRegionShare();
    ServerActionPlayerBuyRegionShare(Database::Trader* trader, std::uint8_t region);
    ~ServerActionPlayerBuyRegionShare() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.field(self.m_region);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::uint8_t m_region = 0;
};

} // namespace Server
