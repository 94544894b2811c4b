#pragma once
// A player's requests about single ships: moving a ship between a convoy and a town, forming a
// convoy from a laid-up ship, and upgrading, ordering, buying, repairing, selling, arming and
// cancelling ships at a shipyard. Each checks its case with the shared ship rules, books the money
// with the player told, and changes the world through send actions. A failed check ends the
// request silently.
//
// Who may ask: every ship and convoy a request names must belong to the sender's trader, and a
// trader a request names must be the sender's; otherwise the request does nothing.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/ShipRequests.h"

#include <cstdint>

namespace Server {

// A ship joins another convoy of its owner lying at the same place, or leaves its convoy for the
// town the convoy lies in: its crew goes to the convoy's other ships as far as they have room, the
// rest to the town's sailors. A convoy left without ships is removed.
class ServerActionShipTransfer final : public PayloadRequest<Shared::ShipTransferRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A ship laid up in a town becomes a convoy of its own under a captain of its owner waiting there,
// or a new one; a name of at least one character (two units with the terminator) names it.
class ServerActionShipCreateConvoy final : public PayloadRequest<Shared::ShipCreateConvoyRequest> {
public:
    // The name slot the new convoy is made with; the rename gives it the owner's free slot.
    static constexpr std::uint16_t kNoNameSlot = 0xFFFF;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A ship in port gets its next upgrade level at the town's shipyard; the guns' metal comes out of
// the town's market.
class ServerActionShipUpgrade final : public PayloadRequest<Shared::ShipUpgradeRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player orders a new ship of a type at the town's shipyard and pays its building cost.
class ServerActionShipBuild final : public PayloadRequest<Shared::ShipBuildRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player buys a ship a shipyard offers; it lies up in the yard's town without crew.
class ServerActionShipBuy final : public PayloadRequest<Shared::ShipBuyRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A laid-up ship is repaired at the town's shipyard: it is busy for the repair's days.
class ServerActionShipRepair final : public PayloadRequest<Shared::ShipRepairRequest> {
public:
    // The ship's work is looked at again this many steps after the repair began.
    static constexpr std::uint32_t kWorkCheckSteps = 32;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player's ship is sold to the shipyard of the town it lies in, out of its convoy if it sails in
// one; a convoy left without ships is removed.
class ServerActionShipSell final : public PayloadRequest<Shared::ShipSellRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player's ship in a convoy becomes a battle ship or stops being one. A convoy left without a
// battle ship leaves its battle formation; the crew then mans the battle ships first.
class ServerActionShipBattleShip final : public PayloadRequest<Shared::ShipBattleShipRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A player takes a waiting order of his back from a shipyard's queue and gets its paid amount
// back. The order on the slipway stays; the order must be the one the player saw (its value and
// its flag byte as the request carries them).
class ServerActionShipCancel final : public PayloadRequest<Shared::ShipCancelRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
