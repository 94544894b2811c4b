#pragma once
// The requests about the guild and the trading offices: joining a guild, the candidacy for the
// alderman's office, guild privileges, answers to the alderman's tasks, and an office's
// efficiency, guards and move of the home office.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/GuildRequests.h"

#include <cstdint>

namespace Client {

// The player joins the guild of a town.
class ActionPlayerJoinGuild final : public SendRequest<Shared::PlayerJoinGuildRequest> {
public:
    ActionPlayerJoinGuild(Database::Trader* player, Database::Guild* guild)
        : SendRequest({.trader = player, .guild = guild})
    {
    }
};

class ActionPlayerGuildCandidate final : public SendRequest<Shared::PlayerGuildCandidateRequest> {
public:
    explicit ActionPlayerGuildCandidate(Database::Trader* player) : SendRequest({.trader = player}) {}
};

class ActionPlayerGuildPrivilege final : public SendRequest<Shared::PlayerGuildPrivilegeRequest> {
public:
    ActionPlayerGuildPrivilege(Database::Trader* player, Database::Guild* guild, std::int32_t privilege)
        : SendRequest({.trader = player, .guild = guild, .privilege = static_cast<std::uint32_t>(privilege)})
    {
    }
};

// The alderman's answer to one of his tasks (the world's event of the task).
class ActionPlayerGuildEldermanEvent final : public SendRequest<Shared::PlayerGuildEldermanEventRequest> {
public:
    ActionPlayerGuildEldermanEvent(Database::Trader* player, Database::EventWorldEldermanEvent* task,
                                   std::uint8_t answer)
        : SendRequest({.trader = player, .event = task, .option = answer})
    {
    }
};

// The efficiency in percent (0 to 100) of one of the office's production slots (0 to 4).
class ActionPlayerOfficeEfficiency final : public SendRequest<Shared::PlayerOfficeEfficiencyRequest> {
public:
    ActionPlayerOfficeEfficiency(Database::Office* office, std::uint8_t slot, std::uint8_t percent)
        : SendRequest({.office = office, .slot = slot, .percent = percent})
    {
    }
};

class ActionPlayerOfficeGuards final : public SendRequest<Shared::PlayerOfficeGuardsRequest> {
public:
    ActionPlayerOfficeGuards(Database::Office* office, std::uint8_t guards)
        : SendRequest({.office = office, .guards = guards})
    {
    }
};

class ActionPlayerOfficeMoveHome final : public SendRequest<Shared::PlayerOfficeMoveHomeRequest> {
public:
    explicit ActionPlayerOfficeMoveHome(Database::Office* office) : SendRequest({.office = office}) {}
};

} // namespace Client
