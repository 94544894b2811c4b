#pragma once
#include "client/Action/Send/SendAction.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"

#include <cstdint>

namespace Client {

// Goods moved between two parties: a convoy, a trading office, a cart train, a town's market or
// a second convoy. Sell moves them from the first-named party to the second (to a town: the
// player sells at its market); without it they go the other way.
class ActionTrade final : public SendAction<ActionTrade> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Trade;

    ActionTrade(Database::Convoy* convoy, Database::Town* town, std::int32_t good, std::uint32_t amount, bool sell)
        : m_convoy(convoy), m_town(town), m_good(good), m_amount(amount), m_sell(sell)
    {
    }
    ActionTrade(Database::Trek* train, Database::Town* town, std::int32_t good, std::uint32_t amount, bool sell)
        : m_train(train), m_town(town), m_good(good), m_amount(amount), m_sell(sell)
    {
    }
    ActionTrade(Database::Office* office, Database::Town* town, std::int32_t good, std::uint32_t amount, bool sell)
        : m_office(office), m_town(town), m_good(good), m_amount(amount), m_sell(sell)
    {
    }
    ActionTrade(Database::Convoy* convoy, Database::Office* office, std::int32_t good, std::uint32_t amount, bool sell)
        : m_convoy(convoy), m_office(office), m_good(good), m_amount(amount), m_sell(sell)
    {
    }
    ActionTrade(Database::Office* office, Database::Trek* train, std::int32_t good, std::uint32_t amount, bool sell)
        : m_train(train), m_office(office), m_good(good), m_amount(amount), m_sell(sell)
    {
    }
    ActionTrade(Database::Convoy* convoy, Database::Convoy* second, std::int32_t good, std::uint32_t amount, bool sell)
        : m_convoy(convoy), m_second(second), m_good(good), m_amount(amount), m_sell(sell)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        v.id(self.m_convoy);
        v.id(self.m_train);
        v.id(self.m_office);
        v.id(self.m_second);
        v.field(self.m_good, self.m_amount);
        v.template as<std::uint32_t>(self.m_sell);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_train;
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Convoy> m_second;
    std::int32_t m_good;
    std::uint32_t m_amount;
    bool m_sell;
};

} // namespace Client
