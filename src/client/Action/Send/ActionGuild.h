#pragma once
// The requests about the guild and the trading offices: joining a guild, the candidacy for the
// alderman's office, guild privileges, answers to the alderman's tasks, and an office's
// efficiency, guards and move of the home office.
#include "client/Action/Send/SendAction.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

// The player joins the guild of a town.
class ActionPlayerJoinGuild final : public SendAction<ActionPlayerJoinGuild> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerJoinGuild;

    ActionPlayerJoinGuild(Database::Trader* player, Database::Guild* guild) : m_player(player), m_guild(guild) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_player);
        mappedId(v, self.m_guild);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Guild> m_guild;
};

class ActionPlayerGuildCandidate final : public SendAction<ActionPlayerGuildCandidate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerGuildCandidate;

    explicit ActionPlayerGuildCandidate(Database::Trader* player) : m_player(player) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_player);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
};

class ActionPlayerGuildPrivilege final : public SendAction<ActionPlayerGuildPrivilege> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerGuildPrivilege;

    ActionPlayerGuildPrivilege(Database::Trader* player, Database::Guild* guild, std::int32_t privilege)
        : m_player(player), m_guild(guild), m_privilege(privilege)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_player);
        mappedId(v, self.m_guild);
        v.field(self.m_privilege);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Guild> m_guild;
    std::int32_t m_privilege;
};

// The alderman's answer to one of his tasks (the world's event of the task).
class ActionPlayerGuildEldermanEvent final : public SendAction<ActionPlayerGuildEldermanEvent> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerGuildEldermanEvent;

    ActionPlayerGuildEldermanEvent(Database::Trader* player, Database::EventWorldEldermanEvent* task,
                                   std::uint8_t answer)
        : m_player(player), m_task(task), m_answer(answer)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_task);
        v.field(self.m_answer);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::EventWorldEldermanEvent> m_task;
    std::uint8_t m_answer;
};

// The efficiency in percent (0 to 100) of one of the office's production slots (0 to 4).
class ActionPlayerOfficeEfficiency final : public SendAction<ActionPlayerOfficeEfficiency> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerOfficeEfficiency;

    ActionPlayerOfficeEfficiency(Database::Office* office, std::uint8_t slot, std::uint8_t percent)
        : m_office(office), m_slot(slot), m_percent(percent)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_office);
        v.field(self.m_slot, self.m_percent);
    }

private:
    Core::RefPtr<Database::Office> m_office;
    std::uint8_t m_slot;
    std::uint8_t m_percent;
};

class ActionPlayerOfficeGuards final : public SendAction<ActionPlayerOfficeGuards> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerOfficeGuards;

    ActionPlayerOfficeGuards(Database::Office* office, std::uint8_t guards) : m_office(office), m_guards(guards) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_office);
        v.field(self.m_guards);
    }

private:
    Core::RefPtr<Database::Office> m_office;
    std::uint8_t m_guards;
};

class ActionPlayerOfficeMoveHome final : public SendAction<ActionPlayerOfficeMoveHome> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerOfficeMoveHome;

    explicit ActionPlayerOfficeMoveHome(Database::Office* office) : m_office(office) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_office);
    }

private:
    Core::RefPtr<Database::Office> m_office;
};

} // namespace Client
