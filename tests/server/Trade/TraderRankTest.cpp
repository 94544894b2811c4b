// A trader's rank: the company's figures against the rank rows, the rise over every row met, the
// progress towards the next row, and the free slot of a custom name.
#include "database/Events/EventWorldDiscovery.h"
#include "database/Traders/Office.h"
#include "server/Trade/TraderRules.h"

#include "server/TraderFixture.h"

#include <gtest/gtest.h>

namespace {

using Server::MessageCode;

// Runs updateTraderRank and freeNameSlot on small made-up companies and checks what they leave on
// the trader. The constructor gives the fixture's rules eight rows, and a row's index is the rank
// it grants, so ranks run from 0 to 7. Figures come in two ways: build() sets up a trader in a
// separate world for table cases, while company() furnishes the fixture's own trader, whom
// rankUp() then updates. Both go through furnish(), which adds ships and offices and removes none,
// so cases needing different figures need fresh worlds.
class TraderRankTest : public ServerTest::TraderFixture {
protected:
    TraderRankTest()
    {
        // Value, ships, office workers, offices.
        m_rules->rankRequirements.rows = {
            row(0, 0, 0, 0),       row(1000, 1, 0, 0),    row(2000, 1, 0, 1),  row(3000, 2, 0, 1),
            row(5000, 2, 10, 2),   row(8000, 3, 20, 2),   row(12000, 3, 20, 3), row(20000, 4, 40, 4),
        };
    }

    // The value is kept apart from the other three figures, whose order in the array is ships,
    // workers, offices.
    static Shared::RankRequirement row(std::uint32_t value, std::uint16_t ships, std::uint16_t workers,
                                       std::uint16_t offices)
    {
        Shared::RankRequirement requirement;
        requirement.requirement = value;
        requirement.values = {ships, workers, offices};
        return requirement;
    }

    // A company's figures: the money is its whole value; its ships lie in a convoy at home; the
    // workers are those of its first office.
    struct Company {
        std::uint8_t rank;
        std::int32_t money;
        std::uint32_t ships;
        std::uint16_t workers;
        std::size_t offices;
    };

    // The company as trader 0 of a world of its own.
    static Database::Trader& build(TestSupport::TestWorld& world, const Company& c)
    {
        // The player flag gives the trader its player data, without which the rank update does
        // nothing.
        world.town({}).trader({.home = 0, .player = true, .money = c.money, .rank = c.rank});
        furnish(world, c);
        return world.traderAt(0);
    }

    // The company's ships and offices for trader 0 of the world, at home in town 0.
    static void furnish(TestSupport::TestWorld& world, const Company& c)
    {
        if (c.ships > 0) {
            world.convoy({.owner = 0, .town = 0, .ships = c.ships});
        }
        for (std::size_t i = 0; i < c.offices; ++i) {
            world.office(0, 0);
        }
        // Workers live in an office, so a company with no offices has none, whatever its workers
        // field says.
        if (c.offices > 0) {
            world.officeAt(0).settings.worker[2] = c.workers;
        }
    }

    // The same figures for the fixture's trader.
    void company(std::int32_t money, std::uint32_t ships, std::uint16_t workers, std::size_t offices)
    {
        // Only the money is set here. The rank passed to furnish() is a filler it does not read,
        // so a test that starts above rank 0 calls setRank itself.
        trader().setPointsWord(money);
        furnish(m_world, {0, money, ships, workers, offices});
    }

    // With no granted row the update measures the company's own figures.
    void rankUp(const Shared::RankRequirement* granted = nullptr)
    {
        Server::DbAccess::updateTraderRank(granted, m_server, trader());
    }

    std::size_t discoveryEvents()
    {
        // Flushing first lets an event that is still only asked for reach the world before the
        // count.
        flush();
        const auto& events = m_world.world().worldEvents();
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [](const auto& e) { return e && e->kind() == 15; }));
    }
};

// A rise goes row by row and stops at the first row not fully met. With 9000, 3 ships, 9 workers
// and 3 offices, rank 1 passes rows 2 and 3, then stops at row 4, which wants 10 workers, although
// the value would do for row 5.
TEST_F(TraderRankTest, TheRankRisesOverEveryRowTheCompanyMeetsAndNeverFalls)
{
    struct Case {
        const char* what;
        Company company;
        std::uint8_t after;
    };
    const Case cases[] = {
        {"rows 1 to 3 met at once", {0, 3500, 2, 0, 1}, 3},
        {"the value alone is not enough", {0, 9000, 0, 0, 0}, 0},
        {"one requirement short stops the rise", {1, 9000, 3, 9, 3}, 3},
        {"a company that shrank keeps its rank", {5, 1500, 1, 0, 0}, 5},
        {"the last row is the highest rank", {2, 50000, 9, 99, 5}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TestWorld world;
        Database::Trader& t = build(world, c.company);
        // Building the trader may leave change bits set, which would look like a rank change in
        // the cases where the rank stays.
        t.clearChangeBits();
        Server::DbAccess::updateTraderRank(nullptr, m_server, t);
        EXPECT_EQ(t.rank(), c.after);
        EXPECT_EQ((t.changeBits() & Database::Trader::kRankChanged) != 0, c.after != c.company.rank);
        // Comparing the whole list checks both who is named and how often: the first case climbs
        // three rows and must still give one entry, and a kept rank must give none.
        EXPECT_EQ(traderMessages(MessageCode::TraderRankRose), (c.after != c.company.rank
                                                                     ? std::vector<Database::Trader*>{&t}
                                                                     : std::vector<Database::Trader*>{}))
            << "one message for a rise, however many rows";
    }
}

TEST_F(TraderRankTest, TheStatusBlockHoldsTheFiguresAndTheProgressTowardsTheNextRow)
{
    // Rank 3 already; the value halfway from row 3 to row 4, the other figures meet row 4.
    TestSupport::TestWorld world;
    // Value (4000 - 3000) / (5000 - 3000) is 0.5. Ships need no increase between rows 3 and 4, and
    // workers and offices already reach row 4, so these three count 1 each.
    Database::Trader& t = build(world, {3, 4000, 2, 10, 2});
    Server::DbAccess::updateTraderRank(nullptr, m_server, t);
    EXPECT_EQ(t.rank(), 3) << "the value is short of row 4";
    const Database::PlayerStatus& status = t.playerData->statusBlock();
    EXPECT_EQ(status.total, 4000u);
    EXPECT_EQ(status.word3, 2u) << "ships";
    EXPECT_EQ(status.word4, 10u) << "workers";
    EXPECT_EQ(status.word5, 2u) << "offices";
    EXPECT_FLOAT_EQ(status.factor, 0.875f) << "(0.5 + 3) x 0.25";
    EXPECT_EQ(t.playerData->valueA(), 4000u) << "the company value is stored";
    EXPECT_NE(t.playerData->changeBits() & Database::PlayerData::kValueAChanged, 0u);
}

// Progress is the mean of four shares, each held between 0 and 1. For 5750, 2 ships, 15 workers
// and 2 offices the shares are 750/3000, 0, 5/10 and 1, which gives 0.4375. Without the limits, 4
// workers would count -0.6 and 9 ships would count 7.
TEST_F(TraderRankTest, ProgressCountsEachFigureBetweenTheTwoRows)
{
    struct Case {
        const char* what;
        Company company;
        float progress;
    };
    // Rank 4 (5000, 2, 10, 2) towards rank 5 (8000, 3, 20, 2): the offices always count whole.
    const Case cases[] = {
        {"at rank 4's own figures", {4, 5000, 2, 10, 2}, 0.25f},
        {"a quarter of the value and half the workers", {4, 5750, 2, 15, 2}, (0.25f + 0.0f + 0.5f + 1.0f) * 0.25f},
        {"figures below rank 4's count nothing", {4, 5000, 2, 4, 2}, 0.25f},
        {"figures past rank 5's count whole", {4, 7999, 9, 50, 2}, (1.0f - 1.0f / 3000.0f + 3.0f) * 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TestWorld world;
        Database::Trader& t = build(world, c.company);
        Server::DbAccess::updateTraderRank(nullptr, m_server, t);
        // The expected progress holds only between rows 4 and 5, so another rank would make the
        // comparison meaningless. This is why the last case stops at 7999, one short of row 5.
        ASSERT_EQ(t.rank(), 4);
        EXPECT_FLOAT_EQ(t.playerData->statusBlock().factor, c.progress);
    }
}

TEST_F(TraderRankTest, WithoutANextRowTheProgressIsWhole)
{
    // Rank 7 is the last row, so there is nothing to measure against, and even these poor figures
    // give full progress.
    trader().setRank(7);
    company(100, 0, 0, 0);
    rankUp();
    EXPECT_EQ(trader().rank(), 7);
    EXPECT_FLOAT_EQ(player().statusBlock().factor, 1.0f);
}

TEST_F(TraderRankTest, AGrantedRowStandsInForTheCompanysFigures)
{
    company(0, 0, 0, 0);
    // These are exactly row 3's figures, so a company with nothing climbs from rank 0 to 3 on the
    // grant alone.
    const Shared::RankRequirement granted = row(3000, 2, 0, 1);
    rankUp(&granted);
    EXPECT_EQ(trader().rank(), 3);
    const Database::PlayerStatus& status = player().statusBlock();
    EXPECT_EQ(status.total, 3000u);
    EXPECT_EQ(status.word3, 2u);
    EXPECT_EQ(status.word5, 1u);
    EXPECT_EQ(player().valueA(), 0u) << "the company value stays the company's";
}

TEST_F(TraderRankTest, OnlyWorkersOfOfficesInATownCount)
{
    company(5000, 2, 10, 2);
    // If this office's workers counted, the total would be 17 instead of 10.
    m_world.officeAt(1).settings.worker[0] = 7;
    m_world.officeAt(1).town = nullptr; // an office that lies in no town
    rankUp();
    EXPECT_EQ(player().statusBlock().word4, 10u);
    EXPECT_EQ(player().statusBlock().word5, 2u) << "every office counts as an office";
    // The town goes back before the fixture is torn down, so the office is again linked as it was
    // built.
    m_world.officeAt(1).town = &home();
}

TEST_F(TraderRankTest, ShipsLaidUpInTheWorldsTownsCount)
{
    // No convoy is made for zero ships, so the one ship counted below can only be the laid-up one.
    company(1000, 0, 0, 0);
    auto ship = Core::makeRef<Database::Ship>();
    ship->setOwner(&trader());
    home().dataPart->laidUpShips.push_back(ship);
    // This ship has no owner and must not be counted, though it lies in the same town.
    auto foreign = Core::makeRef<Database::Ship>();
    home().dataPart->laidUpShips.push_back(foreign);
    rankUp();
    EXPECT_EQ(player().statusBlock().word3, 1u);
    EXPECT_EQ(trader().rank(), 1);
}

TEST_F(TraderRankTest, ReachingRankSixAsksForTheDiscoveryOnlyWhereTheWorldHasNone)
{
    // The world's discovery already runs: a rise to 6 must not ask for another.
    m_world.world().worldEvents().push_back(Core::makeRef<Database::EventWorldDiscovery>().get());
    company(12000, 3, 20, 3);
    rankUp();
    // The event count says something about a rise to 6 only if that rise took place.
    ASSERT_EQ(trader().rank(), 6);
    EXPECT_EQ(discoveryEvents(), 1u);

    // Staying at 6 asks for nothing; the world's one event stays one.
    rankUp();
    EXPECT_EQ(discoveryEvents(), 1u);
}

TEST_F(TraderRankTest, ARiseToSixInAWorldWithoutDiscoveryAsksOnce)
{
    company(12000, 3, 20, 3);
    rankUp();
    ASSERT_EQ(trader().rank(), 6);
    // Nothing is flushed between the two calls, so this one shows that the rise asks for the
    // event, and not merely being at rank 6.
    rankUp();
    EXPECT_EQ(discoveryEvents(), 1u) << "the one event the rise asked for";
}

TEST_F(TraderRankTest, NothingWithoutPlayerDataOrWorld)
{
    m_world.trader({.home = 0, .money = 99999});
    Database::Trader& computer = m_world.traderAt(1);
    Server::DbAccess::updateTraderRank(nullptr, m_server, computer);
    EXPECT_EQ(computer.rank(), 0);

    trader().setPointsWord(99999);
    trader().world = nullptr;
    Server::DbAccess::updateTraderRank(nullptr, m_server, trader());
    EXPECT_EQ(trader().rank(), 0);
    // A stored value of 0 shows that the update stopped before writing figures; with a world it
    // would have stored 99999.
    EXPECT_EQ(player().valueA(), 0u);
    trader().world = &m_world.world();
}

// Slots run from 0 to the number of names, and -1 means no custom name. With four names and slots
// 0 and 2 taken the answer is 1; with both of two names taken it is 2, one past the last.
TEST_F(TraderRankTest, AFreeNameSlotIsTheLowestNoConvoyOrCartTrainUses)
{
    struct Case {
        const char* what;
        std::uint16_t names;
        std::vector<std::int16_t> convoys;
        std::vector<std::int16_t> trains;
        std::uint32_t slot;
    };
    const Case cases[] = {
        {"no names", 0, {}, {}, 0},
        {"nothing named", 3, {-1}, {-1}, 0},
        {"a gap between used slots", 4, {0, 2}, {}, 1},
        {"a cart train's name counts", 3, {0}, {1}, 2},
        {"all used gives the count", 2, {1}, {0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TestWorld world;
        world.town({}).trader({.home = 0, .player = true});
        Database::Trader& t = world.traderAt(0);
        // Naming the last slot makes the list that long. For zero names the index would wrap to
        // 65535, hence the check.
        if (c.names > 0) {
            t.playerData->setCustomName(static_cast<std::uint16_t>(c.names - 1), u"name");
        }
        for (const std::int16_t slot : c.convoys) {
            world.convoy({.owner = 0});
            t.convoys.back()->setNameValue(slot);
        }
        for (const std::int16_t slot : c.trains) {
            // The new cart train enters the trader's list through initialize(), which keeps it
            // after this temporary reference is gone.
            Core::makeRef<Database::Trek>()->initialize(&t, 2, nullptr, nullptr, slot);
        }
        EXPECT_EQ(Server::DbAccess::freeNameSlot(t), c.slot);
    }
    m_world.trader({.home = 0});
    EXPECT_EQ(Server::DbAccess::freeNameSlot(m_world.traderAt(1)), 0u) << "no player data";
}

} // namespace
