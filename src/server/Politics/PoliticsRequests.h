#pragma once
// What a player does in the politics of the towns: standing for mayor in the home town, the mayor's
// use of the town treasury (deposits and withdrawals, the tax rate, price guarantees, the
// petition for a higher town rank), poor relief and donations at the church, the town's defence
// convoy, the player's own marks on a town and the menace of a town. A failed check drops a
// request silently.
//
// Who may ask: every trader a request names is the sender's trader, and a convoy it names is a
// convoy of that trader; a defence duty ends only at the request of the convoy's own trader.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/PoliticsRequests.h"

#include <array>
#include <cstdint>

namespace Database {
class Town;
class Trader;
} // namespace Database

namespace Server {

// The trader stands for mayor in the home town.
class ServerActionPlayerTownCandidate final : public PayloadRequest<Shared::PlayerTownCandidateRequest> {
public:
    // The ranks up to this one may not stand.
    static constexpr std::uint8_t kHighestRankNotStanding = 6;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// Money into the town treasury (above 0, from anyone) or out of it to the mayor (0 or less). A
// deposit takes at most the trader's money and what the treasury can still hold; a withdrawal at
// most what the treasury holds.
class ServerActionPlayerTownTreasury final : public PayloadRequest<Shared::PlayerTownTreasuryRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The mayor sets the town's tax rate in percent.
class ServerActionPlayerTownTaxRate final : public PayloadRequest<Shared::PlayerTownTaxRateRequest> {
public:
    static constexpr std::uint8_t kHighestRate = 25;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The mayor guarantees a price for an amount of a good: the treasury pays for it, and the first
// free demand order of the market takes it. With no free order nothing is paid.
class ServerActionPlayerTownGuarantee final : public PayloadRequest<Shared::PlayerTownGuaranteeRequest> {
public:
    // Levels 1 to 10, each a tenth of the price.
    static constexpr std::uint8_t kLowestLevel = 1;
    static constexpr std::uint8_t kHighestLevel = 10;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The mayor petitions for the town's next rank: the treasury pays, and the petition is decided
// 3 to 7 days later.
class ServerActionPlayerTownUpgrade final : public PayloadRequest<Shared::PlayerTownUpgradeRequest> {
public:
    static constexpr std::uint32_t kHighestPetitioningRank = 2;
    static constexpr std::uint32_t kFullProgress = 50;
    static constexpr std::uint32_t kPetitionDelay = 768; // and up to 1023 steps more
    static constexpr std::uint32_t kPetitionSpread = 1023;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The trader feeds the town's poor from the office's storage: a small or (bit 0 of the size) a
// large relief, which cheers the town up.
class ServerActionPlayerTownPoorRelief final : public PayloadRequest<Shared::PlayerTownPoorReliefRequest> {
public:
    static constexpr std::uint8_t kLowestChurchLevel = 2;
    static constexpr std::uint32_t kReliefDelay = 768; // three days
    static constexpr std::uint32_t kSmallCheer = 5;
    static constexpr std::uint32_t kLargeCheer = 10;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A gift to the town's church, which the town remembers for a while; or, with the debts flag, the
// trader buys every bad reputation off.
class ServerActionPlayerTownDonate final : public PayloadRequest<Shared::PlayerTownDonateRequest> {
public:
    static constexpr std::uint8_t kLowestDebtsChurchLevel = 3;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

private:
    void payDebts(ServerData& server, Database::Trader& trader, Database::Town& town);
    void donate(ServerData& server, Database::Trader& trader, Database::Town& town);
};

// The trader's convoy guards the town for a daily pay; without a convoy the trader's convoy on
// guard in the town is released.
class ServerActionPlayerTownDefenceConvoy final : public PayloadRequest<Shared::PlayerTownDefenceConvoyRequest> {
public:
    // A player's guard strength by rank 0 to 9; the pay is 50 a point.
    static constexpr std::array<std::uint32_t, 10> kGuardStrengthByRank = {8, 8, 11, 14, 19, 22, 28, 28, 28, 28};
    static constexpr std::uint32_t kPayPerStrength = 50;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // What the town pays the owner's convoy a day: nothing for a trader that is no player.
    static std::uint32_t defencePay(const Database::Trader* owner);
};

// Bits the player's client keeps about a town; they are only ever added.
class ServerActionPlayerTownFlags final : public PayloadRequest<Shared::PlayerTownFlagsRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The player threatens a town: the region's menace counter rises, and once it has reached the
// player's threshold there every threat sets a menace against the town going.
class ServerActionPlayerMenace final : public PayloadRequest<Shared::PlayerMenaceRequest> {
public:
    static constexpr std::uint32_t kCounterStep = 10;
    static constexpr std::uint32_t kMenaceDelay = 256; // and up to 255 steps more
    static constexpr std::uint32_t kMenaceSpread = 255;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
