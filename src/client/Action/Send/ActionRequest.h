#pragma once
// The information requests: data the server sends only when asked, a research of a town and the
// town's advisor.
#include "client/Action/Send/SendAction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

// Asks for the data of a kind (0 to 5).
class ActionRequest final : public SendAction<ActionRequest> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Request;

    ActionRequest(Database::Trader* player, std::uint8_t kind) : m_player(player), m_kind(kind) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.field(self.m_kind);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    std::uint8_t m_kind;
};

class ActionRequestResearch final : public SendAction<ActionRequestResearch> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::RequestResearch;

    ActionRequestResearch(Database::Trader* player, Database::Town* town, std::uint8_t research, bool flag)
        : m_player(player), m_town(town), m_research(research), m_flag(flag)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.field(self.m_research, self.m_flag);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_research;
    bool m_flag;
};

class ActionRequestAdvisor final : public SendAction<ActionRequestAdvisor> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::RequestAdvisor;

    ActionRequestAdvisor(Database::Trader* player, Database::Town* town) : m_player(player), m_town(town) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
};

} // namespace Client
