#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The trader joins a town's guild.
struct PlayerJoinGuildRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerJoinGuild;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Guild> guild{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.trader);
        mappedId(v, self.guild);
    }
};

// The trader stands for the league's elder.
struct PlayerGuildCandidateRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerGuildCandidate;

    Core::RefPtr<Database::Trader> trader{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.trader);
    }
};

// A guild member buys one of the guild's privileges.
struct PlayerGuildPrivilegeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerGuildPrivilege;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Guild> guild{};
    std::uint32_t privilege = 0; // the bit of the member's privilege word, 0 to 31

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.trader);
        mappedId(v, self.guild);
        v.field(self.privilege);
    }
};

// The league's elder answers one of his tasks (the world's event of the task).
struct PlayerGuildEldermanEventRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerGuildEldermanEvent;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::EventWorldEldermanEvent> event{};
    std::uint8_t option = 0; // one the task's kind offers

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.event);
        v.field(self.option);
    }
};

// One of an office's production slots works at a new efficiency.
struct PlayerOfficeEfficiencyRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerOfficeEfficiency;

    Core::RefPtr<Database::Office> office{};
    std::uint8_t slot = 0;    // 0 to 4
    std::uint8_t percent = 0; // 0 to 100

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.office);
        v.field(self.slot, self.percent);
    }
};

// The number of guards an office keeps.
struct PlayerOfficeGuardsRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerOfficeGuards;

    Core::RefPtr<Database::Office> office{};
    std::uint8_t guards = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.office);
        v.field(self.guards);
    }
};

// The player moves his home to the town of one of his offices.
struct PlayerOfficeMoveHomeRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerOfficeMoveHome;

    Core::RefPtr<Database::Office> office{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.office);
    }
};

// The player buys the next share of a sea region.
struct PlayerBuyRegionShareRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerBuyRegionShare;

    Core::RefPtr<Database::Trader> trader{};
    std::uint8_t region = 0; // 0 to 7

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.field(self.region);
    }
};

} // namespace Shared
