#pragma once
// The cart requests of the cart depot: building a cart, cancelling one in the depot's queue and
// taking a cart train (or a cart of the depot's stock) apart.
#include "client/Action/Send/SendAction.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

namespace Client {

// The layout the three cart requests share: the player, the town of the depot and the cart
// train, written in that order as ids (0 for none).
class ActionPlayerCart : public SendAction<ActionPlayerCart> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerBuildCart;

    // Any of the numbers 54 to 57 with the player and the town.
    ActionPlayerCart(Shared::Cl2SvActionType type, Database::Trader* player, Database::Town* town)
        : SendAction(type), m_player(player), m_town(town)
    {
    }
    // Taking the cart train apart (57).
    ActionPlayerCart(Database::Trader* player, Database::Trek* train)
        : SendAction(Shared::Cl2SvActionType::PlayerDisassembleCart), m_player(player), m_train(train)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.id(self.m_train);
    }

protected:
    ~ActionPlayerCart() override = default;

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trek> m_train;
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
