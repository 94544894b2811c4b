#pragma once
// What stands in a town: a house, business, office or town building put up on a plot the player
// chose, the town wall a mayor lays, a building torn down, sold to the town or bought from
// another trader, and the town's decorations.
#include "core/RefPtr.h"
#include "database/Geometry/Pose.h"
#include "database/Geometry/Vector2.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/DecoObject.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"
#include "shared/Roads/RoadPath.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

// A building of the trader on a plot of the town map, with the street planned from the plot to
// the road net and the buildings it joins.
struct PlayerBuildHouseRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerBuildHouse;

    // A building the new one joins: the neighbour's link slot that takes the new building
    // (kNone or more: no neighbour, and nothing more follows), the new building's link slot that
    // takes the neighbour, and the neighbour.
    struct Attachment {
        static constexpr std::uint8_t kNone = 3;

        std::uint8_t kind = kNone;
        std::uint8_t value = 0;
        Core::RefPtr<Database::Building> building{};

        template <class Self, class V>
        static void fields(Self& self, V& v)
        {
            v.field(self.kind);
            if (self.kind < kNone) {
                v.field(self.value);
                mappedId(v, self.building);
            }
        }
    };

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    Database::Pose pose{}; // town-map x and y, heading in radians
    std::uint8_t type = 0; // the building type, 0 to 49
    std::uint16_t value = 0; // 0 from the client; the server does not use it
    // The planned street: its start road (RoadPath::kNone, -1 on the wire: no street, and nothing
    // more of it follows), how it is laid, its end road, the edges at both ends and its points.
    RoadPath road{};
    std::array<Attachment, 2> attachments{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.trader);
        mappedId(v, self.town);
        v.field(self.pose.x, self.pose.y, self.pose.heading);
        v.field(self.type, self.value);
        auto& road = self.road;
        v.template as<std::int16_t>(road.startRoad);
        if (road.startRoad != RoadPath::kNone) {
            v.template as<std::uint8_t>(road.state);
            v.template as<std::int16_t>(road.startEdge);
            v.template as<std::int16_t>(road.endRoad);
            v.template as<std::int16_t>(road.endEdge);
            v.template as<std::int16_t>(road.committedId);
            v.template list<std::uint32_t>(road.points);
        }
        v.field(self.attachments[0], self.attachments[1]);
    }
};

// The mayor lays the town wall through its gate points (five lay a wall).
struct PlayerBuildWallRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerBuildWall;

    Core::RefPtr<Database::Town> town{};
    Core::RefPtr<Database::Trader> trader{};
    std::vector<Database::Vector2> points{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.town);
        mappedId(v, self.trader);
        v.template list<std::uint32_t>(self.points);
    }
};

// A trader tears one of his buildings down.
struct PlayerTownRemoveBuildingRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownRemoveBuilding;

    Core::RefPtr<Database::Building> building{};
    Core::RefPtr<Database::Trader> trader{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.building);
        v.id(self.trader);
    }
};

// A trader sells his building to the town's own trader.
struct PlayerTownSellBuildingRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownSellBuilding;

    Core::RefPtr<Database::Building> building{};
    std::int32_t price = 0; // the price the client shows; the server prices the trade itself

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.building);
        v.field(self.price);
    }
};

// A trader buys another trader's building.
struct PlayerTownBuyBuildingRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownBuyBuilding;

    Core::RefPtr<Database::Building> building{};
    Core::RefPtr<Database::Trader> buyer{};
    std::int32_t price = 0; // the price the client shows; the server prices the trade itself

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.building);
        mappedId(v, self.buyer);
        v.field(self.price);
    }
};

// A decoration placed on a town's map.
struct PlayerTownCreateDecoRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownCreateDeco;

    Core::RefPtr<Database::Town> town{};
    Database::DecoObject::Transform transform{}; // row by row
    std::uint8_t type = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.town);
        for (auto& row : self.transform) {
            v.field(row[0], row[1], row[2], row[3]);
        }
        v.field(self.type);
    }
};

// A decoration taken off its town's map.
struct PlayerTownRemoveDecoRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::PlayerTownRemoveDeco;

    Core::RefPtr<Database::DecoObject> decoration{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.decoration);
    }
};

} // namespace Shared
