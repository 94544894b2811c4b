#pragma once
// The requests about towns: building houses and the town wall, tearing down, selling and buying
// buildings, the offices of town politics (candidacy, treasury, taxes, guarantees, upgrades, poor
// relief, donations), the convoy that defends a town, a trader's flags for a town and menaces.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/BuildingRequests.h"
#include "shared/Request/PoliticsRequests.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Client {

// A building of the player on a plot of the town (Shared::PlayerBuildHouseRequest), with the
// street planned from it to the road net and the buildings it joins.
class ActionPlayerBuildHouse final : public SendRequest<Shared::PlayerBuildHouseRequest> {
public:
    using Connection = Shared::PlayerBuildHouseRequest::Attachment;

    // z is the heading.
    ActionPlayerBuildHouse(Database::Trader* player, Database::Town* town, float x, float y, float z, std::uint8_t type)
        : SendRequest({.trader = player, .town = town, .pose = {x, y, z}, .type = type})
    {
    }

    // The planned street; the request starts without one.
    void setRoadPath(const Shared::RoadPath& path) { m_payload.road = path; }
    // A connection kind below Connection::kNone joins the building at the path end (0 the start,
    // 1 the end). Stored in the first entry unless that entry holds another building, then in the
    // second.
    void addConnection(std::uint8_t kind, std::uint8_t pathEnd, Database::Building* building);
    const Connection& connection(std::size_t k) const { return m_payload.attachments[k]; }
};

// The mayor lays the town wall through its end points.
class ActionPlayerBuildWall final : public SendRequest<Shared::PlayerBuildWallRequest> {
public:
    ActionPlayerBuildWall(std::vector<Database::Vector2> points, Database::Trader* player, Database::Town* town)
        : SendRequest({.town = town, .trader = player, .points = std::move(points)})
    {
    }
};

class ActionPlayerTownRemoveBuilding final : public SendRequest<Shared::PlayerTownRemoveBuildingRequest> {
public:
    ActionPlayerTownRemoveBuilding(Database::Building* building, Database::Trader* player)
        : SendRequest({.building = building, .trader = player})
    {
    }
};

class ActionPlayerTownSellBuilding final : public SendRequest<Shared::PlayerTownSellBuildingRequest> {
public:
    ActionPlayerTownSellBuilding(Database::Building* building, std::uint32_t price)
        : SendRequest({.building = building, .price = static_cast<std::int32_t>(price)})
    {
    }
};

class ActionPlayerTownBuyBuilding final : public SendRequest<Shared::PlayerTownBuyBuildingRequest> {
public:
    ActionPlayerTownBuyBuilding(Database::Building* building, Database::Trader* buyer, std::uint32_t price)
        : SendRequest({.building = building, .buyer = buyer, .price = static_cast<std::int32_t>(price)})
    {
    }
};

// The requests of the town's politics that name the player and the town and a few values of
// their own.
class ActionPlayerTownCandidate final : public SendRequest<Shared::PlayerTownCandidateRequest> {
public:
    ActionPlayerTownCandidate(Database::Trader* player, Database::Town* town)
        : SendRequest({.trader = player, .town = town})
    {
    }
};

// A positive amount pays into the town treasury, a negative one takes out of it.
class ActionPlayerTownTreasury final : public SendRequest<Shared::PlayerTownTreasuryRequest> {
public:
    ActionPlayerTownTreasury(Database::Trader* player, Database::Town* town, std::int32_t amount)
        : SendRequest({.trader = player, .town = town, .amount = amount})
    {
    }
};

class ActionPlayerTownTaxRate final : public SendRequest<Shared::PlayerTownTaxRateRequest> {
public:
    ActionPlayerTownTaxRate(Database::Trader* player, Database::Town* town, std::uint8_t rate)
        : SendRequest({.trader = player, .town = town, .rate = rate})
    {
    }
};

class ActionPlayerTownGuaranteeRequest final : public SendRequest<Shared::PlayerTownGuaranteeRequest> {
public:
    ActionPlayerTownGuaranteeRequest(Database::Trader* player, Database::Town* town, std::uint8_t good,
                                     std::uint8_t level, std::uint32_t amount)
        : SendRequest({.trader = player, .town = town, .good = good, .level = level, .amount = amount})
    {
    }
};

class ActionPlayerTownUpgradeRequest final : public SendRequest<Shared::PlayerTownUpgradeRequest> {
public:
    ActionPlayerTownUpgradeRequest(Database::Trader* player, Database::Town* town)
        : SendRequest({.trader = player, .town = town})
    {
    }
};

class ActionPlayerTownPoorReliefRequest final : public SendRequest<Shared::PlayerTownPoorReliefRequest> {
public:
    ActionPlayerTownPoorReliefRequest(Database::Trader* player, Database::Town* town, std::uint8_t size)
        : SendRequest({.trader = player, .town = town, .size = size})
    {
    }
};

// With the flag the player buys his bad reputation off instead of giving to the church.
class ActionPlayerTownDonate final : public SendRequest<Shared::PlayerTownDonateRequest> {
public:
    ActionPlayerTownDonate(Database::Trader* player, Database::Town* town, bool flag)
        : SendRequest({.trader = player, .town = town, .payDebts = flag})
    {
    }
};

// The convoy that defends the town; none ends the defence.
class ActionPlayerTownDefenceConvoy final : public SendRequest<Shared::PlayerTownDefenceConvoyRequest> {
public:
    ActionPlayerTownDefenceConvoy(Database::Convoy* convoy, Database::Town* town)
        : SendRequest({.town = town, .convoy = convoy})
    {
    }
};

// Bits the server adds to the player's flag word for the town.
class ActionPlayerTownFlags final : public SendRequest<Shared::PlayerTownFlagsRequest> {
public:
    ActionPlayerTownFlags(Database::Trader* player, Database::Town* town, std::uint32_t bits)
        : SendRequest({.trader = player, .town = town, .bits = bits})
    {
    }
};

class ActionPlayerMenace final : public SendRequest<Shared::PlayerMenaceRequest> {
public:
    ActionPlayerMenace(Database::Trader* player, Database::Town* town, std::uint8_t value)
        : SendRequest({.trader = player, .town = town, .value = value})
    {
    }
};

} // namespace Client
