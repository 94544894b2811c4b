#pragma once
// What a player does in the politics of the towns: standing for mayor in the home town, the mayor's
// use of the town treasury (deposits and withdrawals, the tax rate, price guarantees, the
// petition for a higher town rank), poor relief and donations at the church, the town's defence
// convoy, the player's own marks on a town and the menace of a town. A failed check drops a
// request silently.
//
// Who may ask: every trader a request names is the sender's trader, and a convoy it names is a
// convoy of that trader; a defence duty ends only at the request of the convoy's own trader.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"

#include <array>
#include <cstdint>

namespace Database {
class Convoy;
class Town;
class Trader;
} // namespace Database

namespace Server {

// The trader stands for mayor in the home town.
class ServerActionPlayerTownCandidate final : public FieldRequest<ServerActionPlayerTownCandidate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownCandidate;
    // The ranks up to this one may not stand.
    static constexpr std::uint8_t kHighestRankNotStanding = 6;

    ServerActionPlayerTownCandidate();
    ServerActionPlayerTownCandidate(Database::Trader* trader, Database::Town* town);
    ~ServerActionPlayerTownCandidate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
};

// Money into the town treasury (above 0, from anyone) or out of it to the mayor (0 or less). A
// deposit takes at most the trader's money and what the treasury can still hold; a withdrawal at
// most what the treasury holds.
class ServerActionPlayerTownTreasury final : public FieldRequest<ServerActionPlayerTownTreasury> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownTreasury;

    ServerActionPlayerTownTreasury();
    ServerActionPlayerTownTreasury(Database::Trader* trader, Database::Town* town, std::int32_t amount);
    ~ServerActionPlayerTownTreasury() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_amount);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_amount = 0;
};

// The mayor sets the town's tax rate in percent.
class ServerActionPlayerTownTaxRate final : public FieldRequest<ServerActionPlayerTownTaxRate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownTaxRate;
    static constexpr std::uint8_t kHighestRate = 25;

    ServerActionPlayerTownTaxRate();
    ServerActionPlayerTownTaxRate(Database::Trader* trader, Database::Town* town, std::uint8_t rate);
    ~ServerActionPlayerTownTaxRate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_rate);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_rate = 0;
};

// The mayor guarantees a price for an amount of a good: the treasury pays for it, and the first
// free demand order of the market takes it. With no free order nothing is paid.
class ServerActionPlayerTownGuarantee final : public FieldRequest<ServerActionPlayerTownGuarantee> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownGuarantee;
    // Levels 1 to 10, each a tenth of the price.
    static constexpr std::uint8_t kLowestLevel = 1;
    static constexpr std::uint8_t kHighestLevel = 10;

    ServerActionPlayerTownGuarantee();
    ServerActionPlayerTownGuarantee(Database::Trader* trader, Database::Town* town, std::uint8_t good,
                                    std::uint8_t level, std::uint32_t amount);
    ~ServerActionPlayerTownGuarantee() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_good, self.m_level, self.m_amount);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_good = 0;
    std::uint8_t m_level = 0;
    std::uint32_t m_amount = 0;
};

// The mayor petitions for the town's next rank: the treasury pays, and the petition is decided
// 3 to 7 days later.
class ServerActionPlayerTownUpgrade final : public FieldRequest<ServerActionPlayerTownUpgrade> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownUpgrade;
    static constexpr std::uint32_t kHighestPetitioningRank = 2;
    static constexpr std::uint32_t kFullProgress = 50;
    static constexpr std::uint32_t kPetitionDelay = 768; // and up to 1023 steps more
    static constexpr std::uint32_t kPetitionSpread = 1023;

    ServerActionPlayerTownUpgrade();
    ServerActionPlayerTownUpgrade(Database::Trader* trader, Database::Town* town);
    ~ServerActionPlayerTownUpgrade() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
};

// The trader feeds the town's poor from the office's storage: a small or (bit 0 of the size) a
// large relief, which cheers the town up.
class ServerActionPlayerTownPoorRelief final : public FieldRequest<ServerActionPlayerTownPoorRelief> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownPoorRelief;
    static constexpr std::uint8_t kLowestChurchLevel = 2;
    static constexpr std::uint32_t kReliefDelay = 768; // three days
    static constexpr std::uint32_t kSmallCheer = 5;
    static constexpr std::uint32_t kLargeCheer = 10;

    ServerActionPlayerTownPoorRelief();
    ServerActionPlayerTownPoorRelief(Database::Trader* trader, Database::Town* town, std::uint8_t size);
    ~ServerActionPlayerTownPoorRelief() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_size);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_size = 0;
};

// A gift to the town's church, which the town remembers for a while; or, with the debts flag, the
// trader buys every bad reputation off.
class ServerActionPlayerTownDonate final : public FieldRequest<ServerActionPlayerTownDonate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownDonate;
    static constexpr std::uint8_t kLowestDebtsChurchLevel = 3;

    ServerActionPlayerTownDonate();
    ServerActionPlayerTownDonate(Database::Trader* trader, Database::Town* town, bool payDebts);
    ~ServerActionPlayerTownDonate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.strictBool(self.m_payDebts);
    }

    void execute(Shared::ActionContext& context) override;

private:
    void payDebts(ServerData& server, Database::Trader& trader, Database::Town& town);
    void donate(ServerData& server, Database::Trader& trader, Database::Town& town);

    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    bool m_payDebts = false;
};

// The trader's convoy guards the town for a daily pay; without a convoy the trader's convoy on
// guard in the town is released.
class ServerActionPlayerTownDefenceConvoy final : public FieldRequest<ServerActionPlayerTownDefenceConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownDefenceConvoy;
    // A player's guard strength by rank 0 to 9; the pay is 50 a point.
    static constexpr std::array<std::uint32_t, 10> kGuardStrengthByRank = {8, 8, 11, 14, 19, 22, 28, 28, 28, 28};
    static constexpr std::uint32_t kPayPerStrength = 50;

    ServerActionPlayerTownDefenceConvoy();
    ServerActionPlayerTownDefenceConvoy(Database::Town* town, Database::Convoy* convoy);
    ~ServerActionPlayerTownDefenceConvoy() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_town);
        v.ref(self.m_convoy);
    }

    void execute(Shared::ActionContext& context) override;

    // What the town pays the owner's convoy a day: nothing for a trader that is no player.
    static std::uint32_t defencePay(const Database::Trader* owner);

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Convoy> m_convoy;
};

// Bits the player's client keeps about a town; they are only ever added.
class ServerActionPlayerTownFlags final : public FieldRequest<ServerActionPlayerTownFlags> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownFlags;

    ServerActionPlayerTownFlags();
    ServerActionPlayerTownFlags(Database::Trader* trader, Database::Town* town, std::uint32_t bits);
    ~ServerActionPlayerTownFlags() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_bits);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_bits = 0;
};

// The player threatens a town: the region's menace counter rises, and once it has reached the
// player's threshold there every threat sets a menace against the town going.
class ServerActionPlayerMenace final : public FieldRequest<ServerActionPlayerMenace> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerMenace;
    static constexpr std::uint32_t kCounterStep = 10;
    static constexpr std::uint32_t kMenaceDelay = 256; // and up to 255 steps more
    static constexpr std::uint32_t kMenaceSpread = 255;

    ServerActionPlayerMenace();
    ServerActionPlayerMenace(Database::Trader* trader, Database::Town* town);
    ~ServerActionPlayerMenace() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_unused);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_unused = 0;
};

} // namespace Server
