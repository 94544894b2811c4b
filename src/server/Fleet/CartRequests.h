#pragma once
// A player's carts and cart trains: ordering a cart at a town's cart depot and cancelling the
// order, taking a cart apart, forming a cart train of a waiting cart, changing its carts and
// guards, sending it to a town and renaming it.
//
// Who may ask: the trader a request names must be the sender's trader, and the cart train it
// names the sender's own; a request naming anything else does nothing.
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerRequest.h"
#include "shared/Request/CartRequests.h"

#include <cstdint>

namespace Server {

// A cart is ordered at the town's cart depot; the trader pays the cart's full price (the
// workers' price and the materials at the town's market) at once. A cart train named is not read.
class ServerActionPlayerBuildCart final : public PayloadRequest<Shared::PlayerBuildCartRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// One cart fewer in the town's order, and the trader's refund; `current` cancels the cart being
// built. Nothing for a trader not the sender's or an empty order.
void cancelCart(ServerData& server, const ServerRequest& request, Database::Trader* trader, Database::Town* town,
                bool current);

// One cart fewer in the town's order. Read under its first number the request cancels the cart
// being built: the trader gets the workers' price for the days it still had to go, and the next
// cart is started afresh. Read under the second number it cancels a cart still waiting: the
// trader gets the cart's full price at today's market. When the order is empty afterwards the
// cart being built goes either way, refunded for its days. One class for both numbers; a cart
// train named is not read.
template <Shared::Cl2SvActionType Type>
class ServerActionPlayerCancelBuildCart final
    : public PayloadRequest<Shared::NumberedRequest<Type, Shared::PlayerCartRequest>> {
    using Base = PayloadRequest<Shared::NumberedRequest<Type, Shared::PlayerCartRequest>>;

public:
    using Base::Base;

    // Whether the cart being built is the one cancelled.
    static constexpr bool cancelsCurrent() { return Type == Shared::Cl2SvActionType::PlayerCancelBuildCart; }

    void execute(Shared::ActionContext& received) override
    {
        cancelCart(ServerData::of(received), *this, this->m_payload.trader.get(), this->m_payload.town.get(),
                   cancelsCurrent());
    }
};

// The request's two numbers.
using ServerActionPlayerCancelCurrentCart =
    ServerActionPlayerCancelBuildCart<Shared::Cl2SvActionType::PlayerCancelBuildCart>;
using ServerActionPlayerCancelQueuedCart =
    ServerActionPlayerCancelBuildCart<Shared::Cl2SvActionType::PlayerCancelBuildCartOther>;

// A cart is taken apart where the trader has an office: one of his own cart train's there (the
// train ends with its last cart), else one of his carts waiting in the town. The trader gets the
// workers' price of a cart back, whatever the cart cost.
class ServerActionPlayerDisassembleCart final : public PayloadRequest<Shared::PlayerDisassembleCartRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// One of the player's carts waiting in the town becomes a cart train there; a name of at least
// one character goes into the owner's lowest free name slot.
class ServerActionCl2SvTrekCreate final : public PayloadRequest<Shared::TrekCreateRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A cart train resting in a town on an open highway takes carts from the player's carts waiting
// there (at most 65535 carts in all) or leaves carts there; leaving all of them ends the train.
// Guards beyond what the remaining carts may hold go back to the town's sailors. The goods room
// follows the carts.
class ServerActionCl2SvTrekChangeCarts final : public PayloadRequest<Shared::TrekChangeCartsRequest> {
public:
    // The town flag of a town that lies on an open highway.
    static constexpr std::uint32_t kOnOpenHighway = 0x40;
    static constexpr std::uint16_t kMostCarts = 0xFFFF;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A cart train resting in a town hires guards from the town's sailors (as many as the town
// offers the owner, up to 5 a cart and 50000 in all) or dismisses them there.
class ServerActionCl2SvTrekChangeGuards final : public PayloadRequest<Shared::TrekChangeGuardsRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player's cart train sets out for another town over the land routes, or, on its way, takes a
// new target. A town under siege is not entered straight from a neighbouring town.
class ServerActionCl2SvTrekSend final : public PayloadRequest<Shared::TrekSendRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The cart train takes the name, in the owner's lowest name slot that no convoy or cart train
// holds.
class ServerActionCl2SvTrekRename final : public PayloadRequest<Shared::TrekRenameRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
