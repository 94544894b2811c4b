#pragma once
// The automatic trade routes. A route runs on a convoy or on a cart train: the requests about a
// whole route name that carrier (the other stays empty), those about one stop's orders name the
// route record.
#include "client/Action/Send/SendAction.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Traders/Trader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Client {

// The carrier of a route: written as the convoy's id, then the cart train's (0 for the one not
// given).
template <class Self>
class AutoTradeCarrierAction : public SendAction<Self> {
public:
    explicit AutoTradeCarrierAction(Database::Convoy* convoy) : m_convoy(convoy) {}
    explicit AutoTradeCarrierAction(Database::Trek* train) : m_train(train) {}

protected:
    template <class S, class V>
    static void carrierFields(S& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_train);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_train;
};

class ActionAutoTradeCreate final : public AutoTradeCarrierAction<ActionAutoTradeCreate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeCreate;

    using AutoTradeCarrierAction::AutoTradeCarrierAction;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        carrierFields(self, v);
    }
};

class ActionAutoTradeDelete final : public AutoTradeCarrierAction<ActionAutoTradeDelete> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeDelete;

    using AutoTradeCarrierAction::AutoTradeCarrierAction;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        carrierFields(self, v);
    }
};

// The route's name: its units up to the first zero, and that zero (without the archive's prefix).
class ActionAutoTradeName final : public AutoTradeCarrierAction<ActionAutoTradeName> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeName;

    ActionAutoTradeName(Database::Convoy* convoy, const Core::WideString& name)
        : AutoTradeCarrierAction(convoy), m_name(unitsOf(name))
    {
    }
    ActionAutoTradeName(Database::Trek* train, const Core::WideString& name)
        : AutoTradeCarrierAction(train), m_name(unitsOf(name))
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        carrierFields(self, v);
        v.template list<std::uint32_t>(self.m_name);
    }

private:
    static std::vector<char16_t> unitsOf(const Core::WideString& name);

    std::vector<char16_t> m_name;
};

class ActionAutoTradeAddTown final : public AutoTradeCarrierAction<ActionAutoTradeAddTown> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeAddTown;

    ActionAutoTradeAddTown(Database::Convoy* convoy, Database::Town* town)
        : AutoTradeCarrierAction(convoy), m_town(town)
    {
    }
    ActionAutoTradeAddTown(Database::Trek* train, Database::Town* town) : AutoTradeCarrierAction(train), m_town(town) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        carrierFields(self, v);
        v.id(self.m_town);
    }

private:
    Core::RefPtr<Database::Town> m_town;
};

class ActionAutoTradeChange final : public AutoTradeCarrierAction<ActionAutoTradeChange> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeChange;

    ActionAutoTradeChange(Database::Convoy* convoy, std::uint8_t command, std::uint32_t value)
        : AutoTradeCarrierAction(convoy), m_command(command), m_value(value)
    {
    }
    ActionAutoTradeChange(Database::Trek* train, std::uint8_t command, std::uint32_t value)
        : AutoTradeCarrierAction(train), m_command(command), m_value(value)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        carrierFields(self, v);
        v.field(self.m_value, self.m_command);
    }

private:
    std::uint8_t m_command;
    std::uint32_t m_value;
};

// One order of a route's stop. The proxy sets the order after construction.
class ActionAutoTradeOrder final : public SendAction<ActionAutoTradeOrder> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeChangeOrder;
    // The range a price factor is held in.
    static constexpr float kLowestFactor = 0.9f;
    static constexpr float kHighestFactor = 2.0f;

    ActionAutoTradeOrder(Database::AutoTradeLogic* route, Database::Trader* player, std::uint8_t stop)
        : m_route(route), m_player(player), m_stop(stop)
    {
    }

    void setOrder(std::uint8_t kind, std::uint8_t good, std::int32_t amount, float priceFactor)
    {
        m_kind = kind;
        m_good = good;
        m_amount = amount;
        m_priceFactor = priceFactor;
    }
    // The factor of a price over the good's base price: (price + 0.9) / base price, held in
    // [kLowestFactor, kHighestFactor]. A good without a base price gets the highest factor.
    static float priceFactor(float price, float basePrice);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.id(self.m_player);
        v.field(self.m_priceFactor, self.m_amount, self.m_stop, self.m_kind, self.m_good);
    }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    Core::RefPtr<Database::Trader> m_player;
    std::uint8_t m_stop;
    std::uint8_t m_kind = 0;
    std::uint8_t m_good = 0;
    std::int32_t m_amount = 0;
    float m_priceFactor = 0.0f;
};

class ActionAutoTradeSwitch final : public AutoTradeCarrierAction<ActionAutoTradeSwitch> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeSwitch;

    ActionAutoTradeSwitch(Database::Convoy* convoy, std::uint8_t first, std::uint8_t second)
        : AutoTradeCarrierAction(convoy), m_first(first), m_second(second)
    {
    }
    ActionAutoTradeSwitch(Database::Trek* train, std::uint8_t first, std::uint8_t second)
        : AutoTradeCarrierAction(train), m_first(first), m_second(second)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        carrierFields(self, v);
        v.field(self.m_first, self.m_second);
    }

private:
    std::uint8_t m_first;
    std::uint8_t m_second;
};

// A whole route: the route record's serialised form, copied at construction.
class ActionAutoTradeRoute final : public AutoTradeCarrierAction<ActionAutoTradeRoute> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeRoute;

    ActionAutoTradeRoute(Database::Convoy* convoy, std::span<const std::uint8_t> route)
        : AutoTradeCarrierAction(convoy), m_route(route.begin(), route.end())
    {
    }
    ActionAutoTradeRoute(Database::Trek* train, std::span<const std::uint8_t> route)
        : AutoTradeCarrierAction(train), m_route(route.begin(), route.end())
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        carrierFields(self, v);
        v.template list<std::uint32_t>(self.m_route);
    }

private:
    std::vector<std::uint8_t> m_route;
};

class ActionAutoTradeMode final : public SendAction<ActionAutoTradeMode> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::AutoTradeMode;

    ActionAutoTradeMode(Database::AutoTradeLogic* route, Database::Trader* player, std::uint8_t stop, std::uint8_t good,
                        std::uint8_t mode)
        : m_route(route), m_player(player), m_stop(stop), m_good(good), m_mode(mode)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.id(self.m_player);
        v.field(self.m_stop, self.m_mode, self.m_good);
    }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    Core::RefPtr<Database::Trader> m_player;
    std::uint8_t m_stop;
    std::uint8_t m_good;
    std::uint8_t m_mode;
};

} // namespace Client
