#pragma once
// The automatic trade routes (shared/Request/AutoTradeRequests.h): the requests about a whole
// route name its convoy or its cart train, those about one stop's orders the route record.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/AutoTradeRequests.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Client {

class ActionAutoTradeCreate final : public SendRequest<Shared::AutoTradeCarrierLayout> {
public:
    explicit ActionAutoTradeCreate(Database::Convoy* convoy)
        : SendRequest(Shared::AutoTradeCreateRequest::kType, {.convoy = convoy})
    {
    }
    explicit ActionAutoTradeCreate(Database::Trek* train)
        : SendRequest(Shared::AutoTradeCreateRequest::kType, {.trek = train})
    {
    }
};

class ActionAutoTradeDelete final : public SendRequest<Shared::AutoTradeCarrierLayout> {
public:
    explicit ActionAutoTradeDelete(Database::Convoy* convoy)
        : SendRequest(Shared::AutoTradeDeleteRequest::kType, {.convoy = convoy})
    {
    }
    explicit ActionAutoTradeDelete(Database::Trek* train)
        : SendRequest(Shared::AutoTradeDeleteRequest::kType, {.trek = train})
    {
    }
};

// The route's name: its units up to the first zero, and that zero (without the archive's prefix).
class ActionAutoTradeName final : public SendRequest<Shared::AutoTradeNameRequest> {
public:
    ActionAutoTradeName(Database::Convoy* convoy, const Core::WideString& name)
        : SendRequest({.convoy = convoy, .name = unitsOf(name)})
    {
    }
    ActionAutoTradeName(Database::Trek* train, const Core::WideString& name)
        : SendRequest({.trek = train, .name = unitsOf(name)})
    {
    }

private:
    static std::vector<char16_t> unitsOf(const Core::WideString& name);
};

class ActionAutoTradeAddTown final : public SendRequest<Shared::AutoTradeAddTownRequest> {
public:
    ActionAutoTradeAddTown(Database::Convoy* convoy, Database::Town* town)
        : SendRequest({.convoy = convoy, .town = town})
    {
    }
    ActionAutoTradeAddTown(Database::Trek* train, Database::Town* town) : SendRequest({.trek = train, .town = town}) {}
};

class ActionAutoTradeChange final : public SendRequest<Shared::AutoTradeChangeRequest> {
public:
    ActionAutoTradeChange(Database::Convoy* convoy, std::uint8_t command, std::uint32_t value)
        : SendRequest({.convoy = convoy, .value = value, .command = command})
    {
    }
    ActionAutoTradeChange(Database::Trek* train, std::uint8_t command, std::uint32_t value)
        : SendRequest({.trek = train, .value = value, .command = command})
    {
    }
};

// One order of a route's stop. The proxy sets the order after construction.
class ActionAutoTradeOrder final : public SendRequest<Shared::AutoTradeChangeOrderRequest> {
public:
    // The range a price factor is held in.
    static constexpr float kLowestFactor = 0.9f;
    static constexpr float kHighestFactor = 2.0f;

    ActionAutoTradeOrder(Database::AutoTradeLogic* route, Database::Trader* player, std::uint8_t stop)
        : SendRequest({.route = route, .trader = player, .stop = stop})
    {
    }

    void setOrder(std::uint8_t kind, std::uint8_t good, std::int32_t amount, float priceFactor)
    {
        m_payload.kind = kind;
        m_payload.good = good;
        m_payload.secondValue = static_cast<std::uint32_t>(amount);
        m_payload.value = priceFactor;
    }
    // The factor of a price over the good's base price: (price + 0.9) / base price, held in
    // [kLowestFactor, kHighestFactor]. A good without a base price gets the highest factor.
    static float priceFactor(float price, float basePrice);
};

class ActionAutoTradeSwitch final : public SendRequest<Shared::AutoTradeSwitchRequest> {
public:
    ActionAutoTradeSwitch(Database::Convoy* convoy, std::uint8_t stop, std::uint8_t side)
        : SendRequest({.convoy = convoy, .stop = stop, .side = side})
    {
    }
    ActionAutoTradeSwitch(Database::Trek* train, std::uint8_t stop, std::uint8_t side)
        : SendRequest({.trek = train, .stop = stop, .side = side})
    {
    }
};

// A whole route: the route record's serialised form, copied at construction.
class ActionAutoTradeRoute final : public SendRequest<Shared::AutoTradeRouteRequest> {
public:
    ActionAutoTradeRoute(Database::Convoy* convoy, std::span<const std::uint8_t> route)
        : SendRequest({.convoy = convoy, .body = {route.begin(), route.end()}})
    {
    }
    ActionAutoTradeRoute(Database::Trek* train, std::span<const std::uint8_t> route)
        : SendRequest({.trek = train, .body = {route.begin(), route.end()}})
    {
    }
};

class ActionAutoTradeMode final : public SendRequest<Shared::AutoTradeModeRequest> {
public:
    ActionAutoTradeMode(Database::AutoTradeLogic* route, Database::Trader* player, std::uint8_t stop, std::uint8_t good,
                        std::uint8_t mode)
        : SendRequest({.route = route, .trader = player, .stop = stop, .mode = mode, .good = good})
    {
    }
};

} // namespace Client
