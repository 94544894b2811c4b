#pragma once
// A trader's requests about what stands in a town: a house, business, office or town building
// put up on a plot the player chose, the town wall a mayor lays, a building torn down, sold to
// the town or bought from another trader, and the town's decorations.
//
// Who may ask: a named trader must be the sender's own trader (the host's own client included);
// a building torn down or sold must be the sender's, and a building is bought only for the
// sender's trader. A request that fails a check does nothing.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/BuildingRequests.h"

#include "database/Geometry/Pose.h"
#include "database/Geometry/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Database {
class Building;
class Office;
class RoadSegment;
class Town;
class Trader;
} // namespace Database

namespace Server {

// A building of the trader on a plot of the town map. A player pays its cost before it is
// queued; a computer trader builds without paying. A tower that cannot be led into the wall is
// refused before anything is paid.
class ServerActionPlayerBuildHouse final : public PayloadRequest<Shared::PlayerBuildHouseRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // The trader's office in the town, searched from the last; for an office building without
    // one, the office a new office action makes. Null when there is none.
    Database::Office* findOrCreateOffice(ServerData& server, Database::Trader& trader, Database::Town& town) const;

private:
    // Whether the plot takes the building: a predefined lot, a small fountain's spot, or a free
    // plot (a predefined lot the pose hits is taken off the map and counts as free). The pose may
    // move to the type's predefined position.
    bool placementAllowed(RuleContext& context, Database::Trader& trader, Database::Town& town,
                          Database::Pose& pose) const;
    // The client's road is laid and the town's road planning hears of its end roads.
    void layPlannedRoad(ServerData& server, Database::Town& town) const;
};

// The mayor lays the town wall through five gate points and pays for it: all he holds when the
// wall costs more. Every counted point is read (the count bounded by the bytes left), so a wrong
// count keeps the stream in step; only five points lay a wall.
class ServerActionPlayerBuildWall final : public PayloadRequest<Shared::PlayerBuildWallRequest> {
public:
    static constexpr std::size_t kGatePoints = 5;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A trader tears one of his buildings down. A player gets back the share of the cost of the
// build days still ahead (less one); the plot's own access road goes with the building, or is
// cut back to the buildings still standing on it.
class ServerActionPlayerTownRemoveBuilding final : public PayloadRequest<Shared::PlayerTownRemoveBuildingRequest> {
public:
    // How far a building's front corners reach toward its road when the road is cut.
    static constexpr float kFrontReach = 8.0f;

    // Where a road is cut: the edge and the point on it.
    struct RoadCut {
        std::uint16_t edge = 0;
        Database::Vector2 point;
    };

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

    // The refund for tearing the building down now: 0 unless a player's building still has more
    // than one build day ahead.
    static std::int32_t refund(RuleContext& context, const Database::Building& building);
    // The building's dead-end access road: removed when no other building stands on it, else cut
    // back to the farthest point the others' fronts reach.
    static void removePlotRoad(ServerData& server, Database::Building& building);
    // The farthest point along the road that a ray from a front corner of one of the buildings
    // meets; false when none meets it.
    static bool findRoadCut(const Database::RoadSegment& road, std::span<Database::Building* const> buildings,
                            RoadCut& cut);
};

// A trader sells his building to the town's own trader; a building of a production chain goes
// with its chain (at most 8 buildings) for the one price.
class ServerActionPlayerTownSellBuilding final : public PayloadRequest<Shared::PlayerTownSellBuildingRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A trader buys another trader's building, at the server's price for him.
class ServerActionPlayerTownBuyBuilding final : public PayloadRequest<Shared::PlayerTownBuyBuildingRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A decoration placed on a town's map by the trader the sender plays: a finite transform that
// puts it on the town-map square, a type the rule tables list, and no more than
// kMaxDecorationsPerTown on one town's map.
class ServerActionPlayerTownCreateDeco final : public PayloadRequest<Shared::PlayerTownCreateDecoRequest> {
public:
    static constexpr std::size_t kMaxDecorationsPerTown = 64;

    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

// A decoration taken off its town's map by the trader who placed it.
class ServerActionPlayerTownRemoveDeco final : public PayloadRequest<Shared::PlayerTownRemoveDecoRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
