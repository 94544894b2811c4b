// The computer traders' fleets: the review of a merchant convoy after its last five voyages (a
// ship sold to the yard or scrapped after poor loads, one bought from the yard after full ones, or
// the convoy sent home), the last ships the computer keeps, its ship orders at the home yard (sea
// types drawn twice as often at a sea home), its purchases of a new convoy's ship (the yard's ship
// bought into the new convoy), and the choice of the fighting ships with the crew shared out.
#include "core/MT19937.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipOrder.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ShipSendActions.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Trade/TradePlanning.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Database::Convoy;
using Database::Ship;
using Database::Town;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;
using Type = Shared::Sv2ClActionType;

// Runs the computer traders' fleet rules on a prepared world and checks their decisions, the
// actions the client reads and the records afterwards. Where a rule chooses at random, nextDraws
// copies the server's generator beforehand, so a test can work out the choice and also check how
// many numbers were drawn. Decisions are made inside one run, agreedActions then brings the client
// up to date, and a later run looks at the result. Temporary changes to homes, convoy lists and
// the clock are undone in the run that made them, before the worlds are compared.
constexpr std::uint32_t kHull = 400000;
constexpr std::uint8_t kYardBuilding = Database::BuildingType::kTownShipyard;
constexpr std::uint32_t kRiverTown = Database::Town::kRiverTown;
// Build times are worked out in days while an order stores steps, so a build of 3 days is stored
// as 768.
constexpr std::uint32_t kDay = 256;

// The merchant's convoys: 0 in town 1 (one ship), 1 in town 0 at the yard (three ships), 2 in
// town 2 without a yard (five ships). The town trader has one convoy of one ship in town 1. The
// yard of town 0 offers ships of types 3, 2 and 0 and has its building.
constexpr std::size_t kAtYard = 1;
// The index counts within the merchant's own list. It depends on the order in which fleetWorld
// adds his convoys after the one he already has.
constexpr std::size_t kWithoutYard = 2;
// The order matters: the test of purchases takes the ship at index 1 and expects type 2, with a
// ship of type 3 offered before it.
const std::uint8_t kOfferedTypes[] = {3, 2, 0};

void soundShip(Ship& ship)
{
    // Each ship gets the same speed, capacity and full hull, so the ships set up here do not
    // differ by wear, and a choice between them rests on the draw or on the type.
    ship.setSpeed(4.0f);
    ship.setCapacity(200);
    ship.setMaximumHitPoints(kHull);
    ship.setHitPoints(kHull);
    ship.setFlagByte(Ship::kFlagByteBit);
}

void fleetWorld(TestSupport::TestWorld& plan)
{
    plan.convoy({.owner = 1, .town = 0, .cargo = true, .ships = 3, .shipType = 2})
        .convoy({.owner = 1, .town = 2, .cargo = true, .ships = 5, .shipType = 2})
        .convoy({.owner = 0, .town = 1, .cargo = true, .ships = 1, .shipType = 2})
        .building({.town = 0, .type = kYardBuilding});
    // The bound is a fixed count over the plan's convoys, the ones added above included. If the
    // plan grows, it has to grow too, or the new convoy's ships miss this setup.
    for (std::size_t c = 0; c < 7; ++c) {
        for (const auto& ship : plan.convoyAt(c).ships()) {
            soundShip(*ship);
        }
        // The convoy's own figures are worked out again after its ships have changed.
        plan.convoyAt(c).recalculate();
    }
    Database::ShipYard& yard = *plan.townAt(0).shipYard;
    for (const std::uint8_t type : kOfferedTypes) {
        auto ship = Core::makeRef<Ship>();
        ship->setType(type);
        soundShip(*ship);
        yard.addShip(ship.get());
    }
}

// An index past the merchant's last convoy throws instead of reading beyond the list.
Convoy& merchantConvoy(Database::World& w, std::size_t i) { return *RuleWorld::trader(w, Role::Merchant).convoys.at(i); }

std::vector<std::uint32_t> nextDraws(Server::ServerData& server, std::size_t n)
{
    // Drawing from a copy leaves the server's generator where it was, so the rule called next gets
    // these same numbers. Anything that draws in between would shift them.
    Core::MT19937 copy = server.random();
    std::vector<std::uint32_t> draws;
    for (std::size_t i = 0; i < n; ++i) {
        draws.push_back(copy.nextUInt32());
    }
    return draws;
}

std::size_t homeRegionTowns(const Database::World& w, const Database::Trader& trader)
{
    // The trader must have a home town. That town is in its own region, so it is counted as well.
    const Town& home = *trader.homeTown;
    return static_cast<std::size_t>(
        std::count_if(w.towns().begin(), w.towns().end(), [&](const auto& t) { return t->region == home.region; }));
}

// For its lifetime the trader owns the convoy and stand-ins up to n convoys in all.
class OwnedConvoys {
public:
    // The member initialiser copies the list before the body clears it, and the destructor puts
    // that copy back. The trader must therefore outlive this object.
    OwnedConvoys(Database::Trader& trader, Convoy& convoy, std::size_t n) : m_trader(trader), m_saved(trader.convoys)
    {
        trader.convoys.clear();
        trader.convoys.emplace_back(&convoy);
        while (trader.convoys.size() < n) {
            trader.convoys.push_back(Core::makeRef<Convoy>());
        }
    }
    ~OwnedConvoys() { m_trader.convoys = m_saved; }
    // A second copy would put the old list back once more when it ended, perhaps over a newer one.
    OwnedConvoys(const OwnedConvoys&) = delete;
    OwnedConvoys& operator=(const OwnedConvoys&) = delete;

private:
    Database::Trader& m_trader;
    Database::RecordArray<Convoy> m_saved;
};

class TradeFleetTest : public ::testing::Test {
protected:
    TradeFleetTest() : m_world(fleetWorld) {}

    std::vector<std::uint8_t> agreedActions()
    {
        // The comparison comes first, because it lets the client catch up. The list of actions is
        // read only after that.
        EXPECT_TRUE(m_world.clientAgrees());
        std::vector<std::uint8_t> types;
        const auto& read = m_world.harness().client().actionsRead();
        // Starts where the previous call stopped, so each case of a test sees its own actions
        // only. The first call also includes whatever was read while the world was set up.
        for (std::size_t i = m_seen; i < read.size(); ++i) {
            types.push_back(read[i].type);
        }
        m_seen = read.size();
        return types;
    }
    static std::size_t count(const std::vector<std::uint8_t>& types, Type type)
    {
        return static_cast<std::size_t>(std::count(types.begin(), types.end(), static_cast<std::uint8_t>(type)));
    }

    RuleWorld m_world;
    std::size_t m_seen = 0;
};

// ---- The fleet review ----

TEST_F(TradeFleetTest, TheReviewReadsTheLastFiveVoyagesAndWaitsItsInterval)
{
    enum class Outcome { None, Sold, Scrapped, Bought, SentHome };
    struct Case {
        const char* what;
        std::size_t convoy;
        Database::LoadHistory loads; // newest first
        bool due;
        Outcome outcome;
    };
    // The numbers sit on the limits. 29 counts as low and 30 does not; 49 is not yet high and 50
    // is. Only the first five entries count: the 60s in the first case are too old to save the
    // ship, and the three old 10s in the third do not add to its single low load. Two loads of 100
    // call for a bigger convoy, and without a yard the convoy is sent home instead.
    const Case cases[] = {
        {"two low loads, no high one", kAtYard, {10, 29, 40, 49, 40, 60, 60, 60}, true, Outcome::Sold},
        {"not yet due", kAtYard, {10, 10, 40, 40, 40, 60, 60, 60}, false, Outcome::None},
        {"one low load among the last five", kAtYard, {10, 30, 40, 40, 40, 10, 10, 10}, true, Outcome::None},
        {"a high load among them", kAtYard, {10, 10, 40, 40, 50, 0, 0, 0}, true, Outcome::None},
        {"low loads where there is no yard", kWithoutYard, {0, 0, 0, 0, 0, 0, 0, 0}, true, Outcome::Scrapped},
        {"two full loads at a yard that offers ships", kAtYard, {100, 40, 100, 40, 40, 40, 40, 40}, true,
         Outcome::Bought},
        {"one full load among the last five", kAtYard, {100, 40, 40, 40, 40, 100, 100, 100}, true, Outcome::None},
        {"two full loads where there is no yard", kWithoutYard, {100, 100, 0, 0, 0, 0, 0, 0}, true,
         Outcome::SentHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held by reference across the runs, so that a scrapped ship can still be asked for its
        // owner after the world has let it go.
        Core::RefPtr<Ship> moved;
        Core::RefPtr<Convoy> convoy;
        std::size_t shipsBefore = 0;
        std::size_t offeredBefore = 0;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            convoy = &merchantConvoy(w, c.convoy);
            convoy->setState(Shared::kOrderTradingA);
            convoy->setLoadHistory(c.loads);
            // The counts are read anew for each case, because the cases build on one another:
            // after the first sale the convoy at the yard has two ships instead of three.
            shipsBefore = convoy->ships().size();
            offeredBefore = RuleWorld::town(w, 0).shipYard->ships().size();
            const std::uint32_t before = w.worldTime();
            // The waiting time must be exceeded. At exactly fleetTime plus the interval nothing
            // happens; one step later the review is due.
            const std::uint32_t interval = server.rules().tradeSystem.aiConvoySizeInterval;
            // More than the interval since the fleet last changed.
            w.setWorldTime(convoy->fleetTime() + interval + (c.due ? 1 : 0));
            // Two numbers are enough: the first decides the ship, and the second is what the
            // generator must give next if the rule drew exactly once.
            const std::vector<std::uint32_t> draws = nextDraws(server, 2);
            Server::DbAccess::manageComputerFleet(*convoy, server);
            w.setWorldTime(before);
            switch (c.outcome) {
            case Outcome::Sold:
            case Outcome::Scrapped:
                // The draw is reduced by the number of ships, so with three ships a draw of 7
                // means index 1. It is looked up in the same run as the review, while the list
                // still stands in the order the rule chose from.
                moved = convoy->ships().at(draws[0] % shipsBefore);
                break;
            case Outcome::Bought:
                moved = RuleWorld::town(w, 0).shipYard->ships().at(draws[0] % offeredBefore);
                break;
            default:
                break;
            }
            const bool drew = c.outcome == Outcome::Sold || c.outcome == Outcome::Scrapped || c.outcome == Outcome::Bought;
            // A review that moves no ship must not draw at all. An extra draw would shift each
            // later random choice of the server.
            EXPECT_EQ(server.random().nextUInt32(), draws[drew ? 1 : 0]);
            EXPECT_EQ(convoy->state(), c.outcome == Outcome::SentHome ? Shared::kOrderTradingB : Shared::kOrderTradingA);
        });
        const std::vector<std::uint8_t> read = agreedActions();
        // Selling to the yard and buying from it both reach the client as a trade; only scrapping
        // is a destruction.
        EXPECT_EQ(count(read, Type::ShipTrade), c.outcome == Outcome::Sold || c.outcome == Outcome::Bought ? 1u : 0u);
        EXPECT_EQ(count(read, Type::ShipDestroy), c.outcome == Outcome::Scrapped ? 1u : 0u);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Database::ShipYard& yard = *RuleWorld::town(w, 0).shipYard;
            switch (c.outcome) {
            case Outcome::Sold:
                EXPECT_EQ(convoy->ships().size(), shipsBefore - 1);
                EXPECT_EQ(moved->convoy(), nullptr);
                // The sold ship is not lost: it joins the yard's offer, from which a later case
                // may buy.
                EXPECT_NE(std::find(yard.ships().begin(), yard.ships().end(), moved), yard.ships().end());
                break;
            case Outcome::Scrapped:
                EXPECT_EQ(convoy->ships().size(), shipsBefore - 1);
                EXPECT_EQ(moved->owner(), nullptr);
                break;
            case Outcome::Bought:
                EXPECT_EQ(convoy->ships().size(), shipsBefore + 1);
                EXPECT_EQ(moved->convoy(), convoy.get());
                EXPECT_EQ(moved->owner(), convoy->owner());
                EXPECT_EQ(yard.ships().size(), offeredBefore - 1);
                break;
            default:
                EXPECT_EQ(convoy->ships().size(), shipsBefore);
                break;
            }
            // Undoes the change of state in the cases that send the convoy home.
            convoy->setState(Shared::kOrderTradingA);
        });
        convoy.reset();
        moved.reset();
    }
}

TEST_F(TradeFleetTest, TheComputerKeepsALastShipWhileItHasFewConvoys)
{
    m_world.run([&](Server::ServerData&, Database::World& w) {
        Database::Trader& merchant = RuleWorld::trader(w, Role::Merchant);
        Database::Trader& townTrader = RuleWorld::trader(w, Role::TownTrader);
        Convoy& single = merchantConvoy(w, 0);
        ASSERT_EQ(single.ships().size(), 1u);
        const std::size_t regionTowns = homeRegionTowns(w, merchant);
        EXPECT_TRUE(Server::DbAccess::canShrinkConvoy(merchantConvoy(w, kAtYard))) << "two ships or more";
        {
            const OwnedConvoys owned(merchant, single, regionTowns);
            EXPECT_FALSE(Server::DbAccess::canShrinkConvoy(single)) << "as many convoys as the home region has towns";
        }
        {
            const OwnedConvoys owned(merchant, single, regionTowns + 1);
            EXPECT_TRUE(Server::DbAccess::canShrinkConvoy(single));
        }
        Convoy& townTraders = *townTrader.convoys.at(0);
        {
            // A town trader's limit is one convoy, whatever the size of his region, so a second
            // convoy already frees the last ship.
            const OwnedConvoys owned(townTrader, townTraders, 1);
            EXPECT_FALSE(Server::DbAccess::canShrinkConvoy(townTraders)) << "a town trader's only convoy";
        }
        {
            const OwnedConvoys owned(townTrader, townTraders, 2);
            EXPECT_TRUE(Server::DbAccess::canShrinkConvoy(townTraders));
        }
        EXPECT_TRUE(Server::DbAccess::canShrinkConvoy(*RuleWorld::trader(w, Role::Player).convoys.at(1)));
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TradeFleetTest, AMerchantsSingleShipConvoyIsNeverSoldOffWhileItHasFewConvoys)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Trader& merchant = RuleWorld::trader(w, Role::Merchant);
        Convoy& single = merchantConvoy(w, 0);
        single.setState(Shared::kOrderTradingA);
        // Loads this low, together with the clock set past the interval below, would cost a larger
        // convoy a ship. Only the rule on last ships can stop it here.
        single.setLoadHistory({0, 0, 0, 0, 0, 0, 0, 0});
        const std::uint32_t before = w.worldTime();
        w.setWorldTime(single.fleetTime() + server.rules().tradeSystem.aiConvoySizeInterval + 1);
        {
            const OwnedConvoys owned(merchant, single, homeRegionTowns(w, merchant));
            Server::DbAccess::manageComputerFleet(single, server);
        }
        // The clock goes back within the same run, so the jump past the interval is over before
        // the worlds are compared.
        w.setWorldTime(before);
    });
    const std::vector<std::uint8_t> read = agreedActions();
    // Neither way of losing the ship may occur, so the sale and the scrapping are counted
    // together.
    EXPECT_EQ(count(read, Type::ShipTrade) + count(read, Type::ShipDestroy), 0u);
}

// ---- Ships for the computer ----

TEST_F(TradeFleetTest, AShipOrderDrawsFromTheYardsTypesSeaTypesTwiceAtASeaHome)
{
    struct Case {
        const char* what;
        Role role;
        bool riverHome;
        std::uint16_t unlocked;
        std::uint16_t buildable;
    };
    const Case cases[] = {
        {"a merchant at a sea home", Role::Merchant, false, 0xFFFF, 0xFFFF},
        {"a merchant, both masks count", Role::Merchant, false, 0x0F, 0x1C},
        {"a merchant at a river home", Role::Merchant, true, 0xFFFF, 0xFFFF},
        {"a town trader at a sea home takes no river type", Role::TownTrader, false, 0xFFFF, 0xFFFF},
        {"a town trader offered river types alone", Role::TownTrader, false, 0x03, 0x03},
        {"no type at all", Role::Merchant, false, 0x00, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::uint8_t> ordered;
        std::size_t ordersBefore = 0;
        Core::RefPtr<Town> home;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Town& yardTown = RuleWorld::town(w, 0);
            Database::Trader& trader = RuleWorld::trader(w, c.role);
            // Both traders at home at the yard's town for the order.
            home = trader.homeTown;
            trader.homeTown = &yardTown;
            yardTown.setStickyFlags(c.riverHome ? kRiverTown : 0);
            Database::ShipYard& yard = *yardTown.shipYard;
            yard.setShortA(c.unlocked);
            yard.setShortB(c.buildable);
            ordersBefore = yard.orders().size();

            const auto& types = server.rules().shipTypes;
            std::vector<std::uint8_t> draw;
            // The masks have 16 bits, so no type beyond 15 can be named. The condition tests i
            // before lowering it, which makes the loop visit n - 1 down to 0 without passing below
            // zero. The direction matters, because the draw is an index into this list.
            for (std::size_t i = std::min<std::size_t>(types.size(), 16); i-- > 0;) {
                // A type needs its bit in both masks. For 0x0F and 0x1C the common bits are 0x0C,
                // which leaves types 2 and 3.
                if ((c.unlocked & c.buildable & (1u << i)) == 0) {
                    continue;
                }
                const bool river = Server::DbAccess::isRiverGoing(types[i]);
                const auto type = static_cast<std::uint8_t>(i);
                if (c.riverHome ? river : !river) {
                    // Being listed twice doubles a type's chance. If types 2 and 3 are both
                    // sea-going, the list at a sea home is 3, 3, 2, 2, and a draw of 5 gives index
                    // 1, type 3. At a river home the river types stand once and the others not at
                    // all.
                    draw.insert(draw.end(), c.riverHome ? 1 : 2, type);
                } else if (!c.riverHome && c.role == Role::Merchant) {
                    // At a sea home a merchant may still order a river type, at half the chance of
                    // a sea type. A town trader may not, so his list stays empty when river types
                    // are all there is.
                    draw.push_back(type);
                }
            }
            const std::vector<std::uint32_t> draws = nextDraws(server, 2);
            if (!draw.empty()) {
                ordered = draw[draws[0] % draw.size()];
            }
            EXPECT_EQ(Server::DbAccess::aiOrderShip(trader, server), ordered.has_value());
            // With nothing to choose from, the rule must report failure without using up a random
            // number.
            EXPECT_EQ(server.random().nextUInt32(), draws[ordered ? 1 : 0]);
            trader.homeTown = home;
        });
        EXPECT_TRUE(m_world.clientAgrees());
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Town& yardTown = RuleWorld::town(w, 0);
            Database::ShipYard& yard = *yardTown.shipYard;
            // The order goes through the action queue, so it is looked for in a later run, after
            // the client has agreed. The count also shows that a failed attempt left no order
            // behind.
            ASSERT_EQ(yard.orders().size(), ordersBefore + (ordered ? 1 : 0));
            if (ordered) {
                const Database::ShipOrder& order = *yard.orders().back();
                EXPECT_EQ(order.orderer.get(), &RuleWorld::trader(w, c.role));
                // The order keeps the chosen ship type in this field, so this ties the drawn type
                // to the order placed.
                EXPECT_EQ(order.flag, *ordered);
                EXPECT_EQ(order.value, 0u);
                EXPECT_EQ(order.duration, Shared::DbAccess::shipBuildDuration(server.rules(), *ordered, yard) * kDay);
            }
            yardTown.setStickyFlags(0);
        });
    }
}

TEST_F(TradeFleetTest, AShipOrderNeedsAYardAtHome)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Trader& townTrader = RuleWorld::trader(w, Role::TownTrader);
        // The test depends on this: if the home town had a yard, a refusal would say nothing about
        // the missing one.
        ASSERT_FALSE(townTrader.homeTown->shipYard) << "at home in town 1";
        EXPECT_FALSE(Server::DbAccess::aiOrderShip(townTrader, server));
    });
    const std::vector<std::uint8_t> read = agreedActions();
    EXPECT_EQ(count(read, Type::ShipBuild), 0u);
}

TEST_F(TradeFleetTest, ABoughtShipSailsAsANewTradingConvoyWithACaptain)
{
    enum class From { Yard, LaidUp, New };
    struct Case {
        const char* what;
        std::size_t town;
        From from;
        std::uint8_t type;
    };
    // The sea town's allowed types are its yard's sea-going ones: the yard's ship of type 3 is
    // passed over for the type-2 one when type 3 is not yet researched there.
    const Case cases[] = {
        {"the first allowed ship the yard offers, bought into the convoy", 0, From::Yard, 2},
        {"the trader's own laid-up ship", 1, From::LaidUp, 2},
        {"a new ship of type 2", 1, From::New, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Core::RefPtr<Ship> ship;
        std::size_t convoysBefore = 0;
        std::uint32_t metalBefore = 0;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Town& town = RuleWorld::town(w, c.town);
            Database::Trader& merchant = RuleWorld::trader(w, Role::Merchant);
            convoysBefore = merchant.convoys.size();
            if (town.shipYard) {
                // The yard's masks are filled from the town's research and buildings before the
                // purchase. They are what makes the ship of type 3, first on offer, one to be
                // passed over.
                town.shipYard->setShortA(Server::DbAccess::researchedShipTypes(server.context(), town));
                town.shipYard->setShortB(Server::DbAccess::buildableShipTypes(server.context(), town));
                ASSERT_EQ(town.shipYard->shortA() & (1u << 3), 0u) << "type 3 is not researched";
                // Index 1 follows from kOfferedTypes, whose second entry is 2.
                ship = town.shipYard->ships().at(1);
                ASSERT_EQ(ship->type(), c.type);
            }
            if (c.from == From::LaidUp) {
                // The reference keeps the action alive after it has been queued, so its ship can
                // be read from it.
                const Core::RefPtr<Server::ServerActionCreateShip> create(
                    new Server::ServerActionCreateShip(server, server.rules(), &merchant, &town, c.type, false));
                Server::queueAction(server, create.get());
                ship = create->ship();
                ASSERT_TRUE(ship);
                // The ship must lie in the town where the merchant buys, or the rule would have no
                // ship of his own to find there.
                ASSERT_EQ(ship->getTown(), &town);
            }
            metalBefore = town.market()->amount(8);
            Server::DbAccess::aiBuyShip(server, merchant, town);
            ASSERT_EQ(merchant.convoys.size(), convoysBefore + 1);
            Convoy& convoy = *merchant.convoys.back();
            if (c.from == From::New) {
                // In this case the ship does not exist until the rule creates it, so it can only
                // be learnt from the new convoy.
                ship = convoy.ships().at(0);
            }
            EXPECT_EQ(convoy.ships().at(0), ship);
            EXPECT_EQ(convoy.getTown(), &town);
            EXPECT_EQ(convoy.state(), Shared::kOrderTradingA);
            ASSERT_NE(convoy.captain(), nullptr);
        });
        const std::vector<std::uint8_t> read = agreedActions();
        EXPECT_EQ(count(read, Type::CreateConvoy), 1u);
        EXPECT_EQ(count(read, Type::CreateCaptain), 1u);
        EXPECT_EQ(count(read, Type::ShipUpgrade), 1u);
        // Only the yard's ship changes owner. The laid-up one already belongs to the merchant and
        // a new one is created as his, so neither is traded.
        EXPECT_EQ(count(read, Type::ShipTrade), c.from == From::Yard ? 1u : 0u);
        EXPECT_EQ(count(read, Type::CreateShip), c.from == From::Yard ? 0u : 1u) << "the test's own or the rule's";
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Town& town = RuleWorld::town(w, c.town);
            Database::Trader& merchant = RuleWorld::trader(w, Role::Merchant);
            Convoy& convoy = *merchant.convoys.back();
            EXPECT_EQ(ship->type(), c.type);
            EXPECT_EQ(ship->byteT(), 1) << "armed at level 1";
            // For the yard's ship the convoy and the purchase are separate actions. The change of
            // owner must not take the ship out of the convoy it has just joined.
            EXPECT_EQ(ship->convoy(), &convoy) << "the ship stays with its new convoy";
            EXPECT_EQ(ship->owner(), &merchant);
            EXPECT_EQ(convoy.ships().size(), 1u);
            // A ship that sails must leave the town's laid-up list, or it would stand in two
            // places at once.
            EXPECT_EQ(std::find(town.dataPart->laidUpShips.begin(), town.dataPart->laidUpShips.end(), ship),
                      town.dataPart->laidUpShips.end());
            if (town.shipYard) {
                const auto& offered = town.shipYard->ships();
                EXPECT_EQ(std::find(offered.begin(), offered.end(), ship), offered.end());
                // Less or equal, because the check allows for a purchase that takes no metal from
                // the market.
                EXPECT_LE(town.market()->amount(8), metalBefore) << "the guns' metal comes from the market";
            }
        });
        ship.reset();
    }
}

// ---- Fighting ships and crew ----

TEST_F(TradeFleetTest, TheBestThreeArmedShipsFightAndTheCrewGoesToThemFirst)
{
    struct ShipPlan {
        std::uint8_t guns;
        std::uint32_t hitPoints;
        std::uint32_t maximum;
        std::uint16_t capacity; // sailors
        // A crew of 2500 means two and a half sailors, while the capacity counts whole ones.
        std::uint32_t crew;     // thousandths
        bool flagged;
    };
    struct Expect {
        bool flagged;
        std::uint32_t crew; // thousandths
    };
    struct Case {
        const char* what;
        std::vector<ShipPlan> ships;
        std::vector<Expect> expected;
    };
    // In the first case the ships at 0, 2 and 4 are alike, and only the earliest gets a place. In
    // the second, 1, 2500 and 999 round up ship by ship to 1 + 3 + 1 = 5 sailors: the armed ship
    // takes 4 and the first unarmed one the last. In the third, 30 sailors fill 10, 5 and 8
    // places, and 7 are dropped. In the last, nine guns without a hull lose to one gun on a sound
    // hull.
    const Case cases[] = {
        {"ranked by guns in proportion to the hull, ties in list order",
         {{10, 100, 100, 10, 10000, false},
          {20, 50, 100, 10, 10000, true},
          {10, 100, 100, 10, 10000, false},
          {30, 100, 100, 10, 10000, false},
          {10, 100, 100, 10, 10000, true}},
         {{true, 10000}, {true, 10000}, {false, 10000}, {true, 10000}, {false, 10000}}},
        {"ships without guns keep their flag; the pool counts sailors rounded up",
         {{0, 100, 100, 20, 1, true}, {5, 100, 100, 4, 2500, false}, {0, 100, 100, 3, 999, false}},
         {{true, 1000}, {true, 4000}, {false, 0}}},
        {"the surplus goes to the other ships in list order, the rest is dropped",
         {{0, 100, 100, 5, 30000, false}, {8, 100, 100, 10, 0, false}, {0, 100, 100, 8, 0, false}},
         {{false, 5000}, {true, 10000}, {false, 8000}}},
        {"more sailors than all capacities",
         {{4, 100, 100, 2, 9000, false}, {4, 100, 100, 3, 9000, false}},
         {{true, 2000}, {true, 3000}}},
        {"a ship without a hull ranks last", {{9, 0, 0, 1, 0, true}, {1, 100, 100, 1, 2000, false},
                                             {1, 100, 100, 1, 0, false}, {1, 100, 100, 1, 0, false}},
         {{false, 0}, {true, 1000}, {true, 1000}, {true, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Convoy& convoy = merchantConvoy(w, kWithoutYard);
            // Each planned ship needs a real one. The largest case has five, which is what this
            // convoy was given.
            ASSERT_GE(convoy.ships().size(), c.ships.size());
            // Guns, hull maxima and crew capacities reach the clients with the actions that set
            // them; the case's own are put back afterwards.
            struct Kept {
                std::uint8_t guns;
                std::uint32_t maximum;
                std::uint16_t capacity;
            };
            // Filled before anything is overwritten, in the convoy's order, so that index i
            // belongs to the same ship when the values go back.
            std::vector<Kept> kept;
            for (const auto& ship : convoy.ships()) {
                kept.push_back({ship->valueByte(), ship->maximumHitPoints(), ship->valueS()});
            }
            // All ships are set, not just the planned ones, since a leftover crew would add to the
            // pool and leftover guns could win a place.
            for (std::size_t i = 0; i < convoy.ships().size(); ++i) {
                // The ships beyond the case's have no guns, no room for sailors and no crew.
                const ShipPlan plan = i < c.ships.size() ? c.ships[i] : ShipPlan{0, 100, 100, 0, 0, false};
                Ship& ship = *convoy.ships()[i];
                ship.setValueByte(plan.guns);
                ship.setMaximumHitPoints(plan.maximum);
                ship.setHitPoints(plan.hitPoints);
                // The hit points are not among the values put back below, so they are marked as
                // changed for the client to learn them.
                ship.markChanged(Ship::kChangeHitPoints);
                ship.setValueS(plan.capacity);
                ship.setValueR(plan.crew);
                ship.setFlag(plan.flagged);
            }
            // The convoy's figures must match the planned ships before the choice is made, and
            // they are worked out again below once the old values are back.
            convoy.recalculate();
            Server::DbAccess::chooseFightingShips(convoy);
            // Looks only at the ships the case plans; the fillers behind them have nothing to
            // check.
            for (std::size_t i = 0; i < c.expected.size(); ++i) {
                EXPECT_EQ(convoy.ships()[i]->flag(), c.expected[i].flagged) << "ship " << i;
                EXPECT_EQ(convoy.ships()[i]->valueR(), c.expected[i].crew) << "ship " << i;
            }
            for (std::size_t i = 0; i < convoy.ships().size(); ++i) {
                Ship& ship = *convoy.ships()[i];
                ship.setValueByte(kept[i].guns);
                ship.setMaximumHitPoints(kept[i].maximum);
                ship.setValueS(kept[i].capacity);
            }
            convoy.recalculate();
        });
        // Compared once the values kept aside are back. The flags and crews stay as the rule set
        // them, so this also checks that they reach the client.
        EXPECT_TRUE(m_world.clientAgrees());
    }
}

} // namespace
