#pragma once
// A client tells the server what it looks at: a town and a market-partner town, two convoys, two
// ships, a building, a cart train, a sea battle and one ship in a sea battle. The seat keeps them,
// and the change collection sends each client the changed records it owns or looks at. Opening a
// town or a convoy also tells the mission logics.
//
// Who may ask: a request changes only its sender's own seat (the host's own client names the seat);
// a seat nobody holds changes nothing.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/ObserveRequests.h"

#include <cstdint>

namespace Server {

// The seat's open town (slot 0) or its market-partner town (slot 1). An opened town offers the
// seat's trader its missions.
class ServerActionObserveTown final : public PayloadRequest<Shared::ObserveTownRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// One of the seat's two observed convoys; slot 0 is the open one, which the mission logics hear of.
class ServerActionObserveConvoy final : public PayloadRequest<Shared::ObserveConvoyRequest> {
public:
    static constexpr std::int32_t kNoConvoy = -1; // the message's value without a convoy

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// One of the seat's two observed ships.
class ServerActionObserveShip final : public PayloadRequest<Shared::ObserveShipRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The seat's observed building.
class ServerActionObserveBuilding final : public PayloadRequest<Shared::ObserveBuildingRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The seat's observed cart train.
class ServerActionObserveTrek final : public PayloadRequest<Shared::ObserveTrekRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The seat's observed sea battle. The other clients are told the seat's entry when it starts or
// stops watching a battle, not when it turns from one battle to another.
class ServerActionObserveSeaBattle final : public PayloadRequest<Shared::ObserveSeaBattleRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The ship of a sea battle the seat looks at. The ship it looked at before goes back to the
// battle's own steering, unless it is sinking.
class ServerActionObserveSeaBattleShip final : public PayloadRequest<Shared::ObserveSeaBattleShipRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
