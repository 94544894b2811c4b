#pragma once
// A trader's requests about what stands in a town: a house, business, office or town building
// put up on a plot the player chose, the town wall a mayor lays, a building torn down, sold to
// the town or bought from another trader, and the town's decorations.
//
// Who may ask: a named trader must be the sender's own trader (the host's own client included);
// a building torn down or sold must be the sender's, and a building is bought only for the
// sender's trader. A request that fails a check does nothing.
#include "server/ServerRequest.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "shared/Roads/RoadPath.h"

#include "core/RefPtr.h"
#include "database/Geometry/Pose.h"
#include "database/Geometry/Vector2.h"
#include "database/TownMap/DecoObject.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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
class ServerActionPlayerBuildHouse final : public FieldRequest<ServerActionPlayerBuildHouse> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerBuildHouse;

    // The road the client planned from the plot to the streets: its start road (-1: no road,
    // nothing more follows), how it is laid, its end road and the edges at both ends, its points.
    struct PlannedRoad {
        Shared::RoadPath path;

        template <class Self, class V>
        static void fields(Self& self, V& v)
        {
            auto& path = self.path;
            v.template as<std::int16_t>(path.startRoad);
            if (path.startRoad == Shared::RoadPath::kNone) {
                return;
            }
            v.template as<std::uint8_t>(path.state);
            v.template as<std::int16_t>(path.startEdge);
            v.template as<std::int16_t>(path.endRoad);
            v.template as<std::int16_t>(path.endEdge);
            v.template as<std::int16_t>(path.committedId);
            v.template list<std::uint32_t>(path.points);
        }
    };
    // A neighbour the new building joins: the neighbour's link slot (3 or more: none, and
    // nothing more follows), the new building's slot, the neighbour.
    using Attachment = Shared::DbActionTownCreateBuilding::Neighbour;

    ServerActionPlayerBuildHouse() = default;
    ServerActionPlayerBuildHouse(Database::Trader* trader, Database::Town* town, const Database::Pose& pose,
                                 std::uint8_t type, const Shared::RoadPath& road,
                                 const Attachment& first = {}, const Attachment& second = {});

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_trader);
        v.ref(self.m_town);
        v.field(self.m_pose.x, self.m_pose.y, self.m_pose.heading);
        v.field(self.m_type, self.m_clientValue, self.m_road, self.m_attachments[0], self.m_attachments[1]);
    }

    void execute(Shared::ActionContext& context) override;

    // The trader's office in the town, searched from the last; for an office building without
    // one, the office a new office action makes. Null when there is none.
    Database::Office* findOrCreateOffice(ServerData& server, Database::Trader& trader, Database::Town& town) const;

private:
    // Whether the plot takes the building: a predefined lot, a small fountain's spot, or a free
    // plot (a predefined lot the pose hits is taken off the map and counts as free). The pose may
    // move to the type's predefined position.
    bool placementAllowed(ServerData& server, Database::Trader& trader, Database::Town& town,
                          Database::Pose& pose) const;
    // The client's road is laid and the town's road planning hears of its end roads.
    void layPlannedRoad(ServerData& server, Database::Town& town) const;

    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Town> m_town;
    Database::Pose m_pose;
    std::uint8_t m_type = 0;
    std::uint16_t m_clientValue = 0; // the client's own; the server does not use it
    PlannedRoad m_road;
    std::array<Attachment, 2> m_attachments;
};

// The mayor lays the town wall through five gate points and pays for it: all he holds when the
// wall costs more.
class ServerActionPlayerBuildWall final : public FieldRequest<ServerActionPlayerBuildWall> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerBuildWall;
    static constexpr std::size_t kGatePoints = 5;

    ServerActionPlayerBuildWall() = default;
    ServerActionPlayerBuildWall(Database::Town* town, Database::Trader* trader, std::vector<Database::Vector2> points);

    // Every counted point is read (the count bounded by the bytes left), so a wrong count keeps
    // the stream in step; only five points lay a wall.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_town);
        v.ref(self.m_trader);
        v.template list<std::uint32_t>(self.m_points);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_trader;
    std::vector<Database::Vector2> m_points;
};

// A trader tears one of his buildings down. A player gets back the share of the cost of the
// build days still ahead (less one); the plot's own access road goes with the building, or is
// cut back to the buildings still standing on it.
class ServerActionPlayerTownRemoveBuilding final : public FieldRequest<ServerActionPlayerTownRemoveBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownRemoveBuilding;
    // How far a building's front corners reach toward its road when the road is cut.
    static constexpr float kFrontReach = 8.0f;

    // Where a road is cut: the edge and the point on it.
    struct RoadCut {
        std::uint16_t edge = 0;
        Database::Vector2 point;
    };

    ServerActionPlayerTownRemoveBuilding() = default;
    ServerActionPlayerTownRemoveBuilding(Database::Building* building, Database::Trader* trader);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_building);
        v.ref(self.m_trader);
    }

    void execute(Shared::ActionContext& context) override;

    // The refund for tearing the building down now: 0 unless a player's building still has more
    // than one build day ahead.
    static std::int32_t refund(ServerData& server, const Database::Building& building);
    // The building's dead-end access road: removed when no other building stands on it, else cut
    // back to the farthest point the others' fronts reach.
    static void removePlotRoad(ServerData& server, Database::Building& building);
    // The farthest point along the road that a ray from a front corner of one of the buildings
    // meets; false when none meets it.
    static bool findRoadCut(const Database::RoadSegment& road, std::span<Database::Building* const> buildings,
                            RoadCut& cut);

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Trader> m_trader;
};

// A trader sells his building to the town's own trader; a building of a production chain goes
// with its chain (at most 8 buildings) for the one price.
class ServerActionPlayerTownSellBuilding final : public FieldRequest<ServerActionPlayerTownSellBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownSellBuilding;

    ServerActionPlayerTownSellBuilding() = default;
    ServerActionPlayerTownSellBuilding(Database::Building* building, std::int32_t price);

    // The price the client shows is read and not used: the server prices the trade itself.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_building);
        v.field(self.m_price);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Building> m_building;
    std::int32_t m_price = 0;
};

// A trader buys another trader's building, at the server's price for him.
class ServerActionPlayerTownBuyBuilding final : public FieldRequest<ServerActionPlayerTownBuyBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownBuyBuilding;

    ServerActionPlayerTownBuyBuilding() = default;
    ServerActionPlayerTownBuyBuilding(Database::Building* building, Database::Trader* buyer, std::int32_t price);

    // The price the client shows is read and not used: the server prices the trade itself.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_building);
        v.ref(self.m_buyer);
        v.field(self.m_price);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Trader> m_buyer;
    std::int32_t m_price = 0;
};

// A decoration placed on a town's map.
class ServerActionPlayerTownCreateDeco final : public FieldRequest<ServerActionPlayerTownCreateDeco> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownCreateDeco;

    ServerActionPlayerTownCreateDeco() = default;
    ServerActionPlayerTownCreateDeco(Database::Town* town, const Database::DecoObject::Transform& transform,
                                     std::uint8_t kind);

    // The transform row by row.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_town);
        for (auto& row : self.m_transform) {
            v.field(row[0], row[1], row[2], row[3]);
        }
        v.field(self.m_kind);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Town> m_town;
    Database::DecoObject::Transform m_transform = {};
    std::uint8_t m_kind = 0;
};

// A decoration taken off its town's map.
class ServerActionPlayerTownRemoveDeco final : public FieldRequest<ServerActionPlayerTownRemoveDeco> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownRemoveDeco;

    ServerActionPlayerTownRemoveDeco() = default;
    explicit ServerActionPlayerTownRemoveDeco(Database::DecoObject* decoration);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_decoration);
    }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::DecoObject> m_decoration;
};

} // namespace Server
