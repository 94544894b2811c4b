#pragma once
// The orders to cart trains: a new train, its carts and guards, where it goes and its name.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/CartRequests.h"

#include <cstdint>

namespace Client {

class ActionCl2SvTrekCreate final : public SendRequest<Shared::TrekCreateRequest> {
public:
    ActionCl2SvTrekCreate(Database::Trader* player, Database::Town* town, const Core::WideString& name)
        : SendRequest({.trader = player, .town = town, .name = Shared::requestText(name)})
    {
    }
};

// Carts to add to the train (a negative number removes).
class ActionCl2SvTrekChangeCarts final : public SendRequest<Shared::TrekChangeCartsRequest> {
public:
    ActionCl2SvTrekChangeCarts(Database::Trader* player, Database::Trek* train, std::int32_t change)
        : SendRequest({.trader = player, .train = train, .change = change})
    {
    }
};

// Guards hired (add) or dismissed, kGuardStep at a time.
class ActionCl2SvTrekChangeGuards final : public SendRequest<Shared::TrekChangeGuardsRequest> {
public:
    static constexpr std::int32_t kGuardStep = 4;

    ActionCl2SvTrekChangeGuards(Database::Trader* player, Database::Trek* train, bool add)
        : SendRequest({.trader = player, .train = train, .change = add ? kGuardStep : -kGuardStep})
    {
    }
};

class ActionCl2SvTrekSend final : public SendRequest<Shared::TrekSendRequest> {
public:
    ActionCl2SvTrekSend(Database::Trek* train, Database::Town* target, Database::Trader* player)
        : SendRequest({.train = train, .trader = player, .town = target})
    {
    }
};

class ActionCl2SvTrekRename final : public SendRequest<Shared::TrekRenameRequest> {
public:
    ActionCl2SvTrekRename(Database::Trek* train, const Core::WideString& name)
        : SendRequest({.train = train, .name = Shared::requestText(name)})
    {
    }
};

} // namespace Client
