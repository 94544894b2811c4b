#pragma once
// The requests about towns: building houses and the town wall, tearing down, selling and buying
// buildings, the offices of town politics (candidacy, treasury, taxes, guarantees, upgrades, poor
// relief, donations), the convoy that defends a town, a trader's flags for a town and menaces.
#include "client/Action/Send/SendAction.h"
#include "database/Fleet/Convoy.h"
#include "database/Geometry/Vector2.h"
#include "database/Towns/Town.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "shared/Roads/RoadPath.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Client {

// A building of the player on a plot of the town, with the street planned from it to the road
// net and the buildings it joins.
class ActionPlayerBuildHouse final : public SendAction<ActionPlayerBuildHouse> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerBuildHouse;
    // The planned street: its id (RoadPath::kNone: no path, nothing more is written), its kind,
    // its four link ids and its points.
    struct PlannedRoad {
        Shared::RoadPath path;

        template <class Self, class V>
        static void fields(Self& self, V& v)
        {
            auto& path = self.path;
            v.field(path.startRoad);
            if (path.startRoad == Shared::RoadPath::kNone) {
                return;
            }
            v.template as<std::uint8_t>(path.state);
            v.field(path.startEdge, path.endRoad, path.endEdge, path.committedId);
            v.template list<std::uint32_t>(path.points);
        }
    };
    // A building the new one joins: the connection kind (kNoConnection: none, nothing more is
    // written), the end of the path it joins (0 the start, 1 the end) and the building.
    struct Connection {
        static constexpr std::uint8_t kNoConnection = 3;

        std::uint8_t kind = kNoConnection;
        std::uint8_t pathEnd = 0;
        Core::RefPtr<Database::Building> building;

        template <class Self, class V>
        static void fields(Self& self, V& v)
        {
            v.field(self.kind);
            if (self.kind < kNoConnection) {
                v.field(self.pathEnd);
                mappedId(v, self.building);
            }
        }
    };

    ActionPlayerBuildHouse(Database::Trader* player, Database::Town* town, float x, float y, float z, std::uint8_t type)
        : m_player(player), m_town(town), m_x(x), m_y(y), m_z(z), m_type(type)
    {
    }

    // The planned street; the request starts without one.
    void setRoadPath(const Shared::RoadPath& path) { m_road.path = path; }
    // Stored in the first entry unless that entry holds another building, then in the second.
    void addConnection(std::uint8_t kind, std::uint8_t pathEnd, Database::Building* building);
    const Connection& connection(std::size_t k) const { return m_connections[k]; }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_player);
        mappedId(v, self.m_town);
        v.field(self.m_x, self.m_y, self.m_z, self.m_type);
        v.template as<std::uint16_t>(0);
        v.field(self.m_road, self.m_connections[0], self.m_connections[1]);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    float m_x;
    float m_y;
    float m_z;
    std::uint8_t m_type;
    PlannedRoad m_road;
    std::array<Connection, 2> m_connections;
};

// The mayor lays the town wall through its end points.
class ActionPlayerBuildWall final : public SendAction<ActionPlayerBuildWall> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerBuildWall;

    ActionPlayerBuildWall(std::vector<Database::Vector2> points, Database::Trader* player, Database::Town* town)
        : m_points(std::move(points)), m_player(player), m_town(town)
    {
    }

    // The town first, then the player, as the server reads them.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_town);
        mappedId(v, self.m_player);
        v.template list<std::uint32_t>(self.m_points);
    }

private:
    std::vector<Database::Vector2> m_points;
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
};

class ActionPlayerTownRemoveBuilding final : public SendAction<ActionPlayerTownRemoveBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownRemoveBuilding;

    ActionPlayerTownRemoveBuilding(Database::Building* building, Database::Trader* player)
        : m_building(building), m_player(player)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_building);
        v.id(self.m_player);
    }

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Trader> m_player;
};

class ActionPlayerTownSellBuilding final : public SendAction<ActionPlayerTownSellBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownSellBuilding;

    ActionPlayerTownSellBuilding(Database::Building* building, std::uint32_t price)
        : m_building(building), m_price(price)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_building);
        v.field(self.m_price);
    }

private:
    Core::RefPtr<Database::Building> m_building;
    std::uint32_t m_price;
};

class ActionPlayerTownBuyBuilding final : public SendAction<ActionPlayerTownBuyBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownBuyBuilding;

    ActionPlayerTownBuyBuilding(Database::Building* building, Database::Trader* buyer, std::uint32_t price)
        : m_building(building), m_buyer(buyer), m_price(price)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_building);
        mappedId(v, self.m_buyer);
        v.field(self.m_price);
    }

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Trader> m_buyer;
    std::uint32_t m_price;
};

// The requests of the town's politics that name the player and the town (by mapped id or by id)
// and a few values of their own.
class ActionPlayerTownCandidate final : public SendAction<ActionPlayerTownCandidate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownCandidate;

    ActionPlayerTownCandidate(Database::Trader* player, Database::Town* town) : m_player(player), m_town(town) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_player);
        mappedId(v, self.m_town);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
};

// A positive amount pays into the town treasury, a negative one takes out of it.
class ActionPlayerTownTreasury final : public SendAction<ActionPlayerTownTreasury> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownTreasury;

    ActionPlayerTownTreasury(Database::Trader* player, Database::Town* town, std::int32_t amount)
        : m_player(player), m_town(town), m_amount(amount)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_player);
        mappedId(v, self.m_town);
        v.field(self.m_amount);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_amount;
};

class ActionPlayerTownTaxRate final : public SendAction<ActionPlayerTownTaxRate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownTaxRate;

    ActionPlayerTownTaxRate(Database::Trader* player, Database::Town* town, std::uint8_t rate)
        : m_player(player), m_town(town), m_rate(rate)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.field(self.m_rate);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_rate;
};

// A guarantee for a good (0 to 19) at a level in tenths (1 to 10).
class ActionPlayerTownGuaranteeRequest final : public SendAction<ActionPlayerTownGuaranteeRequest> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownGuarantee;

    ActionPlayerTownGuaranteeRequest(Database::Trader* player, Database::Town* town, std::uint8_t good,
                                     std::uint8_t level, std::uint32_t amount)
        : m_player(player), m_town(town), m_good(good), m_level(level), m_amount(amount)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.field(self.m_good, self.m_level, self.m_amount);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_good;
    std::uint8_t m_level;
    std::uint32_t m_amount;
};

class ActionPlayerTownUpgradeRequest final : public SendAction<ActionPlayerTownUpgradeRequest> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownUpgrade;

    ActionPlayerTownUpgradeRequest(Database::Trader* player, Database::Town* town) : m_player(player), m_town(town) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
};

class ActionPlayerTownPoorReliefRequest final : public SendAction<ActionPlayerTownPoorReliefRequest> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownPoorRelief;

    ActionPlayerTownPoorReliefRequest(Database::Trader* player, Database::Town* town, std::uint8_t size)
        : m_player(player), m_town(town), m_size(size)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.field(self.m_size);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_size;
};

class ActionPlayerTownDonate final : public SendAction<ActionPlayerTownDonate> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownDonate;

    ActionPlayerTownDonate(Database::Trader* player, Database::Town* town, bool flag)
        : m_player(player), m_town(town), m_flag(flag)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.field(self.m_flag);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    bool m_flag;
};

// The convoy that defends the town; none ends the defence.
class ActionPlayerTownDefenceConvoy final : public SendAction<ActionPlayerTownDefenceConvoy> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownDefenceConvoy;

    ActionPlayerTownDefenceConvoy(Database::Convoy* convoy, Database::Town* town) : m_convoy(convoy), m_town(town) {}

    // The town first, then the convoy, as the server reads them.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        v.id(self.m_convoy);
    }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Town> m_town;
};

// Bits the server adds to the player's flag word for the town.
class ActionPlayerTownFlags final : public SendAction<ActionPlayerTownFlags> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerTownFlags;

    ActionPlayerTownFlags(Database::Trader* player, Database::Town* town, std::uint32_t bits)
        : m_player(player), m_town(town), m_bits(bits)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.field(self.m_bits);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::uint32_t m_bits;
};

class ActionPlayerMenace final : public SendAction<ActionPlayerMenace> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::PlayerMenace;

    ActionPlayerMenace(Database::Trader* player, Database::Town* town, std::uint8_t value)
        : m_player(player), m_town(town), m_value(value)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_player);
        v.id(self.m_town);
        v.field(self.m_value);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::uint8_t m_value;
};

} // namespace Client
