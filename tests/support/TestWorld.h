#pragma once
// Small authored worlds for tests, made the way the game links its records: towns with their
// data parts (and a market, a mayor balance, a place on the sea map when asked), traders with
// player data listed in the world, offices, convoys lying in a town or at sea with their ships,
// cargo and captain, and buildings of a town. The world comes out in its owner, which takes it
// apart when the test is done with it.
//
//     Database::WorldOwner world = TestSupport::TestWorld()
//                                      .time(5000)
//                                      .town({.market = true})
//                                      .town({.region = 1})
//                                      .trader({.home = 0, .player = true, .money = 1000})
//                                      .convoy({.owner = 0, .town = 1, .ships = 2, .captain = true})
//                                      .build();
//
// Records are named by the order they were made in (the first town is 0). A fixture that adds
// to a world as its test goes uses the same additions on the world it owns (addTown, ...).
#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Geometry/Pose.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/SeaMapCell.h"
#include "database/TownMap/Building.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace TestSupport {

// How a town enters the world's town list.
enum class TownListing : std::uint8_t {
    Added,    // World::addTown: with its town word and cleared site marks, as the game adds one
    Appended, // only appended to the list
    Unlisted, // not in the list: the world reaches it through its data part alone
};

struct TownPlan {
    std::optional<std::uint8_t> index{}; // the length of the world's town list when not given
    std::uint8_t region = 0;
    std::uint8_t zone = 0;
    bool market = false;       // a market of its own
    bool mayorBalance = false; // an uninitialised mayor balance
    std::optional<Database::SeaMapCell> cell{}; // standing on the sea map in the middle of the cell
    TownListing listing = TownListing::Added;
};

struct TraderPlan {
    std::uint32_t kind = Database::Trader::kHumanPlayer;
    std::optional<std::size_t> home{}; // a town made before; none leaves the trader without a home
    bool player = false;               // player data of its own
    std::int32_t money = 0;
    std::uint8_t rank = 0;
    bool listed = true; // in the world's traders, a pirate in the pirates' list of its kind
};

struct ConvoyPlan {
    std::size_t owner = 0;
    std::optional<std::size_t> town{}; // lying in the town (listed there); at sea otherwise
    Database::SeaMapCell cell{};       // where it is at sea, with mode 7
    bool cargo = false;                // a cargo container of its own
    std::uint32_t ships = 0;
    std::uint8_t shipType = 0;
    bool captain = false;
};

struct BuildingPlan {
    std::size_t town = 0;
    std::optional<std::size_t> office{}; // an office made before, which the building then belongs to
    std::uint8_t type = 0;
    Database::Pose pose{};
};

class TestWorld {
public:
    TestWorld() : m_world(Core::makeRef<Database::World>()) {}
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    TestWorld& time(std::uint32_t step);
    TestWorld& town(const TownPlan& plan = {});
    TestWorld& trader(const TraderPlan& plan = {});
    TestWorld& office(std::size_t trader, std::size_t town);
    TestWorld& convoy(const ConvoyPlan& plan);
    TestWorld& building(const BuildingPlan& plan);

    Database::World& world() const { return *m_world; }
    Database::Town& townAt(std::size_t i) const { return *m_towns.at(i); }
    Database::Trader& traderAt(std::size_t i) const { return *m_traders.at(i); }
    Database::Office& officeAt(std::size_t i) const { return *m_offices.at(i); }
    Database::Convoy& convoyAt(std::size_t i) const { return *m_convoys.at(i); }

    // The world made; the builder holds nothing afterwards.
    Database::WorldOwner build();

    // A town with its data part (listed in the world's location data).
    static Core::RefPtr<Database::Town> addTown(Database::World& world, const TownPlan& plan);

    // A trader of the world, at home in the town when there is one. One listed nowhere lives as
    // long as something holds it.
    static Core::RefPtr<Database::Trader> addTrader(Database::World& world, const TraderPlan& plan,
                                                    Database::Town* home);

    static Database::Office& addOffice(Database::Trader& trader, Database::Town& town);

    // A convoy of the owner lying in the town (listed there), or at sea at the plan's cell.
    static Database::Convoy& addConvoy(Database::Trader& owner, Database::Town* town, const ConvoyPlan& plan);

    // A building of the town (and of the office when there is one) at the pose.
    static Database::Building& addBuilding(Database::Town& town, Database::Office* office, std::uint8_t type,
                                           const Database::Pose& pose);

private:
    Database::WorldOwner m_world; // a world never built is taken apart with the builder
    std::vector<Database::Town*> m_towns;
    std::vector<Core::RefPtr<Database::Trader>> m_traders; // holds those listed nowhere until built
    std::vector<Database::Office*> m_offices;
    std::vector<Database::Convoy*> m_convoys;
};

} // namespace TestSupport
