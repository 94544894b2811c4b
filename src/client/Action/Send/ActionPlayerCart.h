#pragma once
// The cart requests of the cart depot: building a cart, cancelling one in the depot's queue and
// taking a cart train (or a cart of the depot's stock) apart.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/CartRequests.h"

namespace Client {

// The layout the cart depot's requests share (Shared::PlayerCartRequest), under each number.
class ActionPlayerCart : public SendRequest<Shared::PlayerCartRequest> {
public:
    // Any of the numbers 54 to 57 with the player and the town.
    ActionPlayerCart(Shared::Cl2SvActionType type, Database::Trader* player, Database::Town* town)
        : SendRequest(type, {.trader = player, .town = town})
    {
    }
    // Taking the cart train apart (57).
    ActionPlayerCart(Database::Trader* player, Database::Trek* train)
        : SendRequest(Shared::Cl2SvActionType::PlayerDisassembleCart, {.trader = player, .train = train})
    {
    }

protected:
    ~ActionPlayerCart() override = default;
};

class ActionPlayerBuildCart final : public ActionPlayerCart {
public:
    ActionPlayerBuildCart(Database::Trader* player, Database::Town* town)
        : ActionPlayerCart(Shared::Cl2SvActionType::PlayerBuildCart, player, town)
    {
    }
};

// 55 cancels the cart under construction, 56 a later one of the queue.
class ActionPlayerCancelBuildCart final : public ActionPlayerCart {
public:
    ActionPlayerCancelBuildCart(Database::Trader* player, Database::Town* town, bool laterCart)
        : ActionPlayerCart(laterCart ? Shared::Cl2SvActionType::PlayerCancelBuildCartOther
                                     : Shared::Cl2SvActionType::PlayerCancelBuildCart,
                           player, town)
    {
    }
};

// A cart train taken apart, or with the depot's town a cart of the depot's stock.
class ActionPlayerDisassembleCart final : public ActionPlayerCart {
public:
    ActionPlayerDisassembleCart(Database::Trader* player, Database::Trek* train) : ActionPlayerCart(player, train) {}
    ActionPlayerDisassembleCart(Database::Trader* player, Database::Town* town)
        : ActionPlayerCart(Shared::Cl2SvActionType::PlayerDisassembleCart, player, town)
    {
    }
};

} // namespace Client
