#pragma once
// The player's automatic trade routes: giving a convoy or a cart train a route, deleting and
// naming it, adding towns, changing its stops and orders, loading a whole route, and starting and
// stopping it. Apart from starting and stopping, a request only checks what it is asked and
// queues the shared route change, which every client applies as the server does.
//
// Who may ask: the convoy or cart train a request changes, and the carrier of a route it names,
// belong to the sender's trader; a trader it names is the sender's trader. A carrier of anyone
// else counts as not named (a request naming a convoy and a cart train may still act on the cart
// train). A name is at most a route's 1024 units; a stop index lies below the route's stop count.
// Every check that fails drops the request without a word.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/AutoTradeRequests.h"

#include <cstdint>
#include <vector>

namespace Server {

// A route for a player's convoy, or else cart train, that has none, numbered by the player's
// route counter.
class ServerActionAutoTradeCreate final : public PayloadRequest<Shared::AutoTradeCreateRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The convoy's route, or else the cart train's, is given up.
class ServerActionAutoTradeDelete final : public PayloadRequest<Shared::AutoTradeDeleteRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// The route of a player's convoy, or else cart train, takes a new name: a count of UTF-16 units
// and the units, a terminating 0 among them or not.
class ServerActionAutoTradeName final : public PayloadRequest<Shared::AutoTradeNameRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // The name as read, with a terminating 0 added when it has units and lacks one at the end.
    std::vector<char16_t> terminatedName() const;
};

// A town joins the end of a route: the convoy's when the town takes such a convoy, else the cart
// train's; a carrier without a route gets one first. A route of the request's kMaxStops takes no
// further stop, and the town of the last stop is not added again.
class ServerActionAutoTradeAddTown final : public PayloadRequest<Shared::AutoTradeAddTownRequest> {
public:
    // The town's access flags: no convoy puts in at all, or no convoy barred from rivers.
    static constexpr std::uint32_t kClosedToConvoys = 0x10;
    static constexpr std::uint32_t kClosedToRiverBarred = 0x1;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A command for the route of a player's convoy, or else cart train: start it, stop it, copy a
// stop's orders from the stop before it, or one of the stop changes the route itself applies.
class ServerActionAutoTradeChange final : public PayloadRequest<Shared::AutoTradeChangeRequest> {
public:
    // A started carrier's AI first looks at it this many steps later.
    static constexpr std::uint32_t kAiDelay = 2;
    // A convoy busier than this (an activity state above it) is not started.
    static constexpr std::uint32_t kLastStartableActivity = 8;
    // The kind of a cart train that runs a route.
    static constexpr std::uint32_t kCartRoute = 2;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

private:
    void changeConvoy(ServerData& server, Database::Convoy& convoy);
    void changeTrek(ServerData& server, Database::Trek& trek);
};

// One order of a stop. Order kinds 0 and 1 carry a price factor and also make it the trader's
// default for the good; kinds 2 and 3 need the trader's office in the stop's town.
class ServerActionAutoTradeChangeOrder final : public PayloadRequest<Shared::AutoTradeChangeOrderRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// Lifts one half of every order's amount limit at a stop of the route of a player's convoy, or
// else cart train (which gets a route first when it has none).
class ServerActionAutoTradeSwitch final : public PayloadRequest<Shared::AutoTradeSwitchRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A whole route, in the route files' form, for a player's convoy, or else cart train (which gets
// a route first when it has none).
class ServerActionAutoTradeRoute final : public PayloadRequest<Shared::AutoTradeRouteRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// Whether a good is traded at a stop; a traded good takes the trader's default price factors, or
// kFirstFactor and kSecondFactor without a trader.
class ServerActionAutoTradeMode final : public PayloadRequest<Shared::AutoTradeModeRequest> {
public:
    static constexpr float kFirstFactor = 0.9f;
    static constexpr float kSecondFactor = 1.1f;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

namespace DbAccess {

// The next number of a route of the trader: his route counter grows by 1 and is the number; 0
// for a trader without player data.
std::uint32_t nextRouteNumber(Database::Trader* trader);

} // namespace DbAccess

} // namespace Server
