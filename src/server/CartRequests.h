#pragma once
// A player's carts and cart trains: ordering a cart at a town's cart depot and cancelling the
// order, taking a cart apart, forming a cart train of a waiting cart, changing its carts and
// guards, sending it to a town and renaming it.
//
// Who may ask: the trader a request names must be the sender's trader, and the cart train it
// names the sender's own; a request naming anything else does nothing.
#include "server/ServerRequest.h"

#include "core/RefPtr.h"
#include "core/WideString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Database {
class Data;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Shared {
class ActionReader;
class ActionWriter;
class Translation;
} // namespace Shared

namespace Server {

// A cart is ordered at the town's cart depot; the trader pays the cart's full price (the
// workers' price and the materials at the town's market) at once.
class ServerActionPlayerBuildCart final : public FieldRequest<ServerActionPlayerBuildCart> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerBuildCart;

    ServerActionPlayerBuildCart();
    ServerActionPlayerBuildCart(Database::Trader* trader, Database::Town* town);
    ~ServerActionPlayerBuildCart() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_unused);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_unused = 0; // a third id the clients send; nothing reads it
};

// One cart fewer in the town's order, and the trader's refund; `current` cancels the cart being
// built. Nothing for a trader not the sender's or an empty order.
void cancelCart(ServerRequest& request, Database::Trader* trader, Database::Town* town, bool current);

// One cart fewer in the town's order. Read under its first number the request cancels the cart
// being built: the trader gets the workers' price for the days it still had to go, and the next
// cart is started afresh. Read under the second number it cancels a cart still waiting: the
// trader gets the cart's full price at today's market. When the order is empty afterwards the
// cart being built goes either way, refunded for its days. One class for both numbers.
template <Shared::Cl2SvActionType Type>
class ServerActionPlayerCancelBuildCart final : public FieldRequest<ServerActionPlayerCancelBuildCart<Type>> {
public:
    static constexpr Shared::Cl2SvActionType kType = Type;

    ServerActionPlayerCancelBuildCart() = default;
    ServerActionPlayerCancelBuildCart(Database::Trader* trader, Database::Town* town) : m_trader(trader), m_town(town)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_unused);
    }

    // Whether the cart being built is the one cancelled.
    static constexpr bool cancelsCurrent() { return Type == Shared::Cl2SvActionType::PlayerCancelBuildCart; }

    void execute(Shared::ActionContext&) override { cancelCart(*this, m_trader.get(), m_town.get(), cancelsCurrent()); }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_unused = 0; // a third id the clients send; nothing reads it
};

// The request's two numbers.
using ServerActionPlayerCancelCurrentCart =
    ServerActionPlayerCancelBuildCart<Shared::Cl2SvActionType::PlayerCancelBuildCart>;
using ServerActionPlayerCancelQueuedCart =
    ServerActionPlayerCancelBuildCart<Shared::Cl2SvActionType::PlayerCancelBuildCartOther>;

// A cart is taken apart where the trader has an office: one of his own cart train's there (the
// train ends with its last cart), else one of his carts waiting in the town. The trader gets the
// workers' price of a cart back, whatever the cart cost.
class ServerActionPlayerDisassembleCart final : public FieldRequest<ServerActionPlayerDisassembleCart> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerDisassembleCart;

    ServerActionPlayerDisassembleCart();
    ServerActionPlayerDisassembleCart(Database::Trader* trader, Database::Town* town, Database::Trek* train);
    ~ServerActionPlayerDisassembleCart() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.ref(self.m_train);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trek> m_train;
};

// One of the player's carts waiting in the town becomes a cart train there; a name of at least
// one character goes into the owner's lowest free name slot.
class ServerActionCl2SvTrekCreate final : public FieldRequest<ServerActionCl2SvTrekCreate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekCreate;

    ServerActionCl2SvTrekCreate();
    ServerActionCl2SvTrekCreate(Database::Trader* trader, Database::Town* town, const Core::WideString& name);
    ~ServerActionCl2SvTrekCreate() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.zeroByte();
        v.field(self.m_name);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    Core::WideString m_name;
};

// A cart train resting in a town on an open highway takes carts from the player's carts waiting
// there (at most 65535 carts in all) or leaves carts there; leaving all of them ends the train.
// Guards beyond what the remaining carts may hold go back to the town's sailors. The goods room
// follows the carts.
class ServerActionCl2SvTrekChangeCarts final : public FieldRequest<ServerActionCl2SvTrekChangeCarts> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekChangeCarts;
    // The town flag of a town that lies on an open highway.
    static constexpr std::uint32_t kOnOpenHighway = 0x40;
    static constexpr std::uint16_t kMostCarts = 0xFFFF;

    ServerActionCl2SvTrekChangeCarts();
    ServerActionCl2SvTrekChangeCarts(Database::Trader* trader, Database::Trek* train, std::int32_t change);
    ~ServerActionCl2SvTrekChangeCarts() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_train);
        v.field(self.m_change);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Trek> m_train;
    std::int32_t m_change = 0;
};

// A cart train resting in a town hires guards from the town's sailors (as many as the town
// offers the owner, up to 5 a cart and 50000 in all) or dismisses them there.
class ServerActionCl2SvTrekChangeGuards final : public FieldRequest<ServerActionCl2SvTrekChangeGuards> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekChangeGuards;

    ServerActionCl2SvTrekChangeGuards();
    ServerActionCl2SvTrekChangeGuards(Database::Trader* trader, Database::Trek* train, std::int32_t change);
    ~ServerActionCl2SvTrekChangeGuards() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_train);
        v.field(self.m_change);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Trek> m_train;
    std::int32_t m_change = 0;
};

// A player's cart train sets out for another town over the land routes, or, on its way, takes a
// new target. A town under siege is not entered straight from a neighbouring town.
class ServerActionCl2SvTrekSend final : public FieldRequest<ServerActionCl2SvTrekSend> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekSend;

    ServerActionCl2SvTrekSend();
    ServerActionCl2SvTrekSend(Database::Trek* train, Database::Trader* trader, Database::Town* town);
    ~ServerActionCl2SvTrekSend() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_train);
        v.ref(self.m_trader);
        v.ref(self.m_town);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trek> m_train;
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
};

// The cart train takes the name, in the owner's lowest name slot that no convoy or cart train
// holds.
class ServerActionCl2SvTrekRename final : public FieldRequest<ServerActionCl2SvTrekRename> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::Cl2SvTrekRename;

    ServerActionCl2SvTrekRename();
    ServerActionCl2SvTrekRename(Database::Trek* train, const Core::WideString& name);
    ~ServerActionCl2SvTrekRename() override;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_train);
        v.zeroByte();
        v.field(self.m_name);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trek> m_train;
    Core::WideString m_name;
};

} // namespace Server
