#pragma once
// The start and end of observing a record: the server sends its details to this client while it
// is observed. Each client has two observation places per kind (0 and 1); no record empties the
// place.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/ObserveRequests.h"

#include <cstdint>

namespace Client {

// The observation place travels as 0 or 1.
class ActionObserveTown final : public SendRequest<Shared::ObserveTownRequest> {
public:
    ActionObserveTown(std::uint8_t seat, std::uint8_t place, Database::Town* town)
        : SendRequest({.seat = seat, .slot = static_cast<std::uint8_t>(place != 0 ? 1 : 0), .town = town})
    {
    }
};

class ActionObserveConvoy final : public SendRequest<Shared::ObserveConvoyRequest> {
public:
    ActionObserveConvoy(std::uint8_t seat, std::uint8_t place, Database::Convoy* convoy)
        : SendRequest({.seat = seat, .slot = place, .convoy = convoy})
    {
    }
};

class ActionObserveShip final : public SendRequest<Shared::ObserveShipRequest> {
public:
    ActionObserveShip(std::uint8_t seat, std::uint8_t place, Database::Ship* ship)
        : SendRequest({.seat = seat, .slot = place, .ship = ship})
    {
    }
};

class ActionObserveBuilding final : public SendRequest<Shared::ObserveBuildingRequest> {
public:
    ActionObserveBuilding(std::uint8_t seat, Database::Building* building)
        : SendRequest({.seat = seat, .building = building})
    {
    }
};

class ActionObserveTrek final : public SendRequest<Shared::ObserveTrekRequest> {
public:
    ActionObserveTrek(std::uint8_t seat, Database::Trek* train) : SendRequest({.seat = seat, .train = train}) {}
};

class ActionObserveSeaBattle final : public SendRequest<Shared::ObserveSeaBattleRequest> {
public:
    ActionObserveSeaBattle(std::uint8_t seat, Database::SeaBattle* battle)
        : SendRequest({.seat = seat, .battle = battle})
    {
    }
};

class ActionObserveSeaBattleShip final : public SendRequest<Shared::ObserveSeaBattleShipRequest> {
public:
    ActionObserveSeaBattleShip(std::uint8_t seat, Database::SeaBattleShip* ship)
        : SendRequest({.seat = seat, .ship = ship})
    {
    }
};

} // namespace Client
