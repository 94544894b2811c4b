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
#include "server/Engine/ServerRequest.h"
#include "shared/Request/GuildRequests.h"

#include <cstdint>

namespace Server {

// The trader joins the guild and pays its membership fee.
class ServerActionPlayerJoinGuild final : public PayloadRequest<Shared::PlayerJoinGuildRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player of high rank who has done enough guild missions stands for the league's elder.
class ServerActionPlayerGuildCandidate final : public PayloadRequest<Shared::PlayerGuildCandidateRequest> {
public:
    using PayloadRequest::PayloadRequest;

    // The rank the player must be above, and the guild missions he must have done more than.
    static constexpr std::uint8_t kRankAbove = 8;
    static constexpr std::uint32_t kGuildMissionsAbove = 2;

    void execute(Shared::ActionContext& context) override;
};

// A guild member buys one of the guild's privileges: the office privilege (0) is free, the others
// cost his standard payment. The mission logics hear of it.
class ServerActionPlayerGuildPrivilege final : public PayloadRequest<Shared::PlayerGuildPrivilegeRequest> {
public:
    using PayloadRequest::PayloadRequest;

    // Privileges are bits of a 32-bit word; a larger number names none.
    static constexpr std::uint32_t kPrivilegeBits = 32;

    void execute(Shared::ActionContext& context) override;
};

// The league's elder picks an option of a running league task, which is then settled.
class ServerActionPlayerGuildEldermanEvent final : public PayloadRequest<Shared::PlayerGuildEldermanEventRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player's office slot works at a new efficiency; lowering it lets the extra workers go, and the
// town's workers are placed again.
class ServerActionPlayerOfficeEfficiency final : public PayloadRequest<Shared::PlayerOfficeEfficiencyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// An office keeps a number of guards: fewer are always granted, more only up to what the town's
// citizens can give.
class ServerActionPlayerOfficeGuards final : public PayloadRequest<Shared::PlayerOfficeGuardsRequest> {
public:
    using PayloadRequest::PayloadRequest;

    // A town up to this size gives a guard for every ten citizens; a larger one gives the most.
    static constexpr std::uint32_t kSmallTownCitizens = 1000;
    static constexpr std::uint32_t kCitizensPerGuard = 10;
    static constexpr std::uint32_t kMostGuards = 100;

    void execute(Shared::ActionContext& context) override;

    // The guards the office's town can give: none without a market.
    static std::uint32_t townGuardLimit(const Database::Office& office);
};

// A player moves his home to the town of one of his offices, a town of the highest rank, for two
// and a half times his standard payment.
class ServerActionPlayerOfficeMoveHome final : public PayloadRequest<Shared::PlayerOfficeMoveHomeRequest> {
public:
    using PayloadRequest::PayloadRequest;

    static constexpr std::int32_t kTownRankNeeded = 3;

    void execute(Shared::ActionContext& context) override;

    // What the move costs the trader: his standard payment times five halves.
    static std::int32_t moveCost(std::int32_t standardPayment);
};

// A player buys the next five percent of a sea region.
class ServerActionPlayerBuyRegionShare final : public PayloadRequest<Shared::PlayerBuyRegionShareRequest> {
public:
    using PayloadRequest::PayloadRequest;

    static constexpr std::uint8_t kShareStep = 5;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
