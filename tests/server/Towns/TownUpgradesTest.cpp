// A town's own upgrade planning: the projects each rank offers, the choice among them, the
// countdown to a new list, the projects carried out or failed, the players' donations and the
// steps between two looks.
#include "database/Events/EventTownUpgrade.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/ServerMessages.h"
#include "server/Towns/TownUpgrades.h"
#include "server/World/EventSendActions.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Kind = Server::DbAccess::UpgradeProject;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// Building type numbers as they appear in building->type. kTavern is both the type looked for on
// the town's map and the one priced by buildingCost.
constexpr std::uint8_t kTavern = 26;
constexpr std::uint8_t kGrainFarm = 2;
// The first of four tower types in a row. The tower test adds 0 to 3 to it, so the types 42 to 45
// must stay next to each other.
constexpr std::uint8_t kSentryTower = 42;
// Used just for its price: a wall project costs 200 of these pieces.
constexpr std::uint8_t kWallPiece = 46;
// The kind of road segment that makes a town count as walled, so that no wall project is offered
// any more.
constexpr std::uint32_t kWallRoad = 2;

// One entry of a town's list in a form the tables can write down. It serves as input to
// setProjects and as output of projectsOf. The order of the members matters, as the tables fill
// them by position: {Kind::Tavern, 5.0f, 0.5f, 1234} is weight 5, donations 0.5 and cost 1234.
struct Project {
    Kind kind;
    float weight;
    // The score of the donations, not a sum of money. It is added to the weight when the projects
    // are compared.
    float donation = 0.0f;
    std::int32_t cost = 0;
};

// Copies the entries in list order. The result is a snapshot: a later change of the town's list
// doesn't show in it, so it has to be taken after the step under test.
std::vector<Project> projectsOf(const Database::Town& town)
{
    std::vector<Project> projects;
    for (const auto& entry : town.upgrades.entries) {
        projects.push_back({static_cast<Kind>(entry.type), entry.value, entry.donate,
                            static_cast<std::int32_t>(entry.price)});
    }
    return projects;
}

// Keeps the order of the list, so comparing the result with an expected vector checks the order
// along with the kinds.
std::vector<Kind> kindsOf(const Database::Town& town)
{
    std::vector<Kind> kinds;
    for (const Project& project : projectsOf(town)) {
        kinds.push_back(project.kind);
    }
    return kinds;
}

// Writes each project as kind:weight+donation for failure messages, with the kind as its number. A
// failed size check then shows which projects were made.
std::string describe(const std::vector<Project>& projects)
{
    std::string text;
    for (const Project& p : projects) {
        text += std::to_string(static_cast<int>(p.kind)) + ":" + std::to_string(p.weight) + "+" +
                std::to_string(p.donation) + " ";
    }
    return text;
}

// The town's list as given, collecting, with the countdown; the best project is selected.
void setProjects(Database::Town& town, const std::vector<Project>& projects,
                 std::uint8_t countdown = Server::DbAccess::kUpgradeCountdown)
{
    Database::TownUpgradeList& list = town.upgrades;
    list.entries.clear();
    for (const Project& p : projects) {
        // The new entry's index comes back from the call. The donations have to be written through
        // it afterwards, as adding a project takes a weight and a cost but no donations.
        const std::size_t i = Server::DbAccess::addUpgradeProject(town, p.kind, p.weight, p.cost);
        list.entries[i].donate = p.donation;
    }
    // byteA is the index of the selected project. It starts at the first entry, so an index from
    // the list before can't point past the end of a shorter one.
    list.byteA = 0;
    list.byteB = Server::DbAccess::kUpgradesCollecting;
    list.byteC = countdown;
    // All change bits are set because the entries were replaced directly. The checks against the
    // client's copy at the end of the tests count on the list going out whole.
    list.changeWord = 0xFFFF;
    town.markChanged(Database::Town::kUpgradesChanged);
    // Selecting comes last: it compares weight plus donations over the whole list, and so needs
    // each entry's donations in place.
    Server::DbAccess::selectUpgradeProject(town);
}

void setTreasury(Database::Town& town, std::int32_t amount)
{
    // The treasury is stored unsigned but handled as a signed sum, here and in treasuryOf.
    town.upgrades.value = static_cast<std::uint32_t>(amount);
    // The bit is added, not assigned. Most tests call this after setProjects, and an assignment
    // would drop the bits set there, so the new entries would no longer be marked as unsent.
    town.upgrades.changeWord |= Database::TownUpgradeList::kValueChanged;
    town.markChanged(Database::Town::kUpgradesChanged);
}

std::int32_t treasuryOf(const Database::Town& town) { return static_cast<std::int32_t>(town.upgrades.value); }

// Returns the first match in the order of the town's buildings, or null when there is none. Empty
// slots are skipped. The town keeps ownership, so the pointer is good only as long as the building
// stands.
const Database::Building* firstOfType(const Database::Town& town, std::uint8_t type)
{
    for (const auto& building : town.buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

// The messages about towns the server's queue delivered.
struct HeardTowns {
    // The cast is unchecked. The handler may be connected only to message codes whose message
    // carries a town, as TownRankRaised does.
    void on(const Core::Message& message)
    {
        towns.push_back(static_cast<const Server::ObjectMessage<Database::Town>&>(message).record());
    }
    // One entry for each message, in order of delivery. A town heard twice stands here twice, so
    // the size counts messages and not towns.
    std::vector<Database::Town*> towns;
};

// ---- The list ----

TEST(TownUpgradesTest, EachRankOffersItsProjectsInItsOrderWithTheCommonDefenceAtTheEnd)
{
    struct Case {
        const char* what;
        std::size_t town;
        std::uint32_t rank;
        // Written to the town's buildingStage. With 2 and too few citizens no church project is
        // offered, while 0 offers the church itself or its first stage, depending on whether the
        // church stands.
        std::uint8_t churchStage;
        // The expected return value of the rebuild. It is false for the unranked town, which also
        // keeps its state.
        bool built;
        std::vector<Project> projects; // costs are checked apart
    };
    // Town 0 holds a finished church at level 0, a shipyard, a metal works and a grain farm;
    // town 1 a grain farm and no church; town 2 nothing. No building stands on a street.
    const std::vector<Case> cases = {
        {"a member without church", 1, 1, 0, true,
         {{Kind::Savings, 3.0f}, {Kind::Church, 3.0f}, {Kind::Tavern, 5.0f}, {Kind::ShipYard, 4.0f},
          {Kind::Tower, 2.25f}, {Kind::Wall, 0.1f}}},
        {"a member with its church at level 0 and a shipyard", 0, 1, 0, true,
         {{Kind::Savings, 3.0f}, {Kind::ChurchFirstStage, 4.0f}, {Kind::Tavern, 5.0f}, {Kind::Tower, 2.25f},
          {Kind::Wall, 0.2f}}},
        {"a member whose church has its second stage, short of citizens", 0, 1, 2, true,
         {{Kind::Savings, 3.0f}, {Kind::Tavern, 5.0f}, {Kind::Tower, 2.25f}, {Kind::Wall, 0.2f}}},
        {"rank 2", 0, 2, 0, true,
         {{Kind::Savings, 3.0f}, {Kind::ChurchFirstStage, 4.0f}, {Kind::Tower, 2.25f}, {Kind::Wall, 0.2f}}},
        {"the final rank without buildings", 2, 3, 0, true,
         {{Kind::Savings, 4.0f}, {Kind::School, 5.0f}, {Kind::Coinage, 4.0f}, {Kind::Chapel, 3.0f},
          {Kind::Tower, 2.25f}}},
        {"the final rank with a church", 0, 3, 0, true,
         {{Kind::Savings, 4.0f}, {Kind::School, 5.0f}, {Kind::ChurchFirstStage, 4.0f}, {Kind::Coinage, 4.0f},
          {Kind::Chapel, 3.0f}, {Kind::Tower, 2.25f}, {Kind::Wall, 0.2f}}},
        {"an unranked town has none", 2, 0, 0, false, {}},
    };
    // One world serves all the cases. That works because each case sets rank, church stage and
    // state anew and the rebuild replaces the list.
    RuleWorld world;
    for (const Case& c : cases) {
        world.run([&](Server::ServerData& server, Database::World& w) {
            Database::Town& town = RuleWorld::town(w, c.town);
            town.setRankValue(c.rank);
            town.status.buildingStage = c.churchStage;
            // Set by hand so that the state check below can tell the two outcomes apart: a rebuild
            // that succeeds leaves 0, a refused one leaves this value standing.
            town.upgrades.byteB = Server::DbAccess::kUpgradesToRebuild;
            EXPECT_EQ(Server::DbAccess::rebuildUpgradeProjects(server.rules(), town), c.built) << c.what;
            const std::vector<Project> made = projectsOf(town);
            // Stops this case when the sizes differ, since the loop below indexes both lists with
            // the same i. It returns from the lambda only, so the cases after it still run.
            ASSERT_EQ(made.size(), c.projects.size()) << c.what << ": " << describe(made);
            for (std::size_t i = 0; i < made.size(); ++i) {
                EXPECT_EQ(made[i].kind, c.projects[i].kind) << c.what << " #" << i;
                EXPECT_FLOAT_EQ(made[i].weight, c.projects[i].weight) << c.what << " #" << i;
                EXPECT_EQ(made[i].donation, 0.0f) << c.what << " #" << i;
            }
            EXPECT_EQ(town.upgrades.byteB, c.built ? 0 : Server::DbAccess::kUpgradesToRebuild) << c.what;
            EXPECT_EQ(town.upgrades.changeWord, 0xFFFF) << c.what << ": a new list goes out whole";
        });
    }
    // What the projects cost: the savings a fixed sum, a wall 200 wall pieces, a town building its price.
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 1);
        // Rank 1 and church stage 0 give the list of the first case again: savings, church,
        // tavern, shipyard, tower, wall. The indices 0, 2, 4 and 5 below rest on that order.
        town.setRankValue(1);
        town.status.buildingStage = 0;
        ASSERT_TRUE(Server::DbAccess::rebuildUpgradeProjects(server.rules(), town));
        const std::vector<Project> made = projectsOf(town);
        ASSERT_EQ(made.size(), 6u);
        EXPECT_EQ(made[0].cost, 250000);
        EXPECT_EQ(made[2].cost, Shared::DbAccess::buildingCost(server.rules(), kTavern, town));
        EXPECT_EQ(made[4].cost, Shared::DbAccess::buildingCost(server.rules(), kSentryTower, town));
        EXPECT_EQ(made[5].cost, 200 * Shared::DbAccess::buildingCost(server.rules(), kWallPiece, town));
        // Without this the wall check would also pass if the price of a wall piece were 0 on both
        // sides.
        EXPECT_GT(made[5].cost, 0);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownUpgradesTest, TowersWeighLessWithEachTowerAndAWallIsOfferedOnlyWithoutWallRoads)
{
    // The counts are totals the town should have reached, not what the case adds. A row therefore
    // may not name fewer than the row before it.
    struct Case {
        const char* what;
        std::uint32_t towers;       // of types 42 to 45
        std::uint32_t outside;      // businesses off the streets
        std::uint32_t onStreets;    // businesses on them
        bool wallRoad;
        // The expected values fit 2.25 less 0.25 for each tower: eight towers leave 2.25 - 2.0 =
        // 0.25, and with the ninth nothing is left and the project drops out.
        float towerWeight; // 0: none offered
        // The expected values fit 0.1 for each business off the streets, so two of them give 0.2.
        // Businesses on the streets add nothing.
        float wallWeight;  // 0: none offered
    };
    // Each case adds to the town what the one before left.
    const Case cases[] = {
        {"nothing to defend", 0, 0, 0, false, 2.25f, 0.0f},
        {"businesses on the streets ask for no wall", 0, 0, 2, false, 2.25f, 0.0f},
        {"two businesses outside", 0, 2, 2, false, 2.25f, 0.2f},
        {"eight towers", 8, 2, 2, false, 0.25f, 0.2f},
        {"nine towers are enough", 9, 2, 2, false, 0.0f, 0.2f},
        {"a wall road stands", 9, 2, 2, true, 0.0f, 0.0f},
    };
    RuleWorld world;
    world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 2);
        town.setRankValue(3);
        // The counters live outside the loop over the cases, so each case builds only what is
        // still lacking.
        std::uint32_t towers = 0;
        std::uint32_t outside = 0;
        std::uint32_t onStreets = 0;
        for (const Case& c : cases) {
            for (; towers < c.towers; ++towers) {
                // The remainder walks through the four tower types: the towers become 42, 43, 44,
                // 45, 42 and so on, the ninth being 42 again. Each type must count towards the
                // limit for the weights to come out.
                TestSupport::TestWorld::addBuilding(town, nullptr,
                                                    static_cast<std::uint8_t>(kSentryTower + towers % 4), {});
            }
            for (; outside < c.outside; ++outside) {
                TestSupport::TestWorld::addBuilding(town, nullptr, kGrainFarm, {});
            }
            for (; onStreets < c.onStreets; ++onStreets) {
                // The same building type as above, told apart only by the street flag. The
                // difference in the wall's weight thus comes from where the business stands.
                TestSupport::TestWorld::addBuilding(town, nullptr, kGrainFarm, {}).setOnStreet(true);
            }
            if (c.wallRoad) {
                Database::TownMap& roads = town.map.roads();
                const std::vector<Database::Vector2> points = {{10.0f, 10.0f}, {200.0f, 10.0f}};
                // The segment is also entered in one of the map's slot tables. The wall road that
                // ends the offer is set up as both, a segment of the wall kind and a slot that
                // refers to it.
                roads.slotTableA()[3][0] = roads.addSegment(kWallRoad, points);
            }
            ASSERT_TRUE(Server::DbAccess::rebuildUpgradeProjects(server.rules(), town));
            // Both start at 0, the table's value for a project that isn't offered. If the list
            // lacks the kind, the loop leaves the 0 standing.
            float tower = 0.0f;
            float wall = 0.0f;
            for (const Project& p : projectsOf(town)) {
                tower = p.kind == Kind::Tower ? p.weight : tower;
                wall = p.kind == Kind::Wall ? p.weight : wall;
            }
            EXPECT_FLOAT_EQ(tower, c.towerWeight) << c.what;
            EXPECT_FLOAT_EQ(wall, c.wallWeight) << c.what;
        }
    });
}

TEST(TownUpgradesTest, ANewListKeepsEachKindsDonationsOnItsFirstEntryOfTheKind)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 1);
        town.setRankValue(1);
        // The tavern stands here twice on purpose. The new list has one tavern, which must collect
        // both donations: 0.5 + 0.25 = 0.75.
        setProjects(town, {{Kind::Tavern, 5.0f, 0.5f},
                           {Kind::Savings, 3.0f, 1.0f},
                           {Kind::Tavern, 1.0f, 0.25f},
                           {Kind::School, 5.0f, 9.0f}}); // not offered at rank 1: its donations go
        town.upgrades.byteB = Server::DbAccess::kUpgradesToRebuild;
        ASSERT_TRUE(Server::DbAccess::rebuildUpgradeProjects(server.rules(), town));
        const std::vector<Project> made = projectsOf(town);
        // The same six projects as for any member without a church in this world; the donations
        // change neither their number nor their order.
        ASSERT_EQ(made.size(), 6u) << describe(made);
        EXPECT_EQ(made[0].kind, Kind::Savings);
        EXPECT_FLOAT_EQ(made[0].donation, 1.0f);
        EXPECT_EQ(made[2].kind, Kind::Tavern);
        EXPECT_FLOAT_EQ(made[2].donation, 0.75f);
        // The entries other than savings and tavern. The 9.0 given for the school must not turn up
        // on one of them.
        for (const std::size_t i : {1u, 3u, 4u, 5u}) {
            EXPECT_EQ(made[i].donation, 0.0f) << i;
        }
        EXPECT_EQ(town.upgrades.byteA, 2) << "the tavern with its donations weighs most";
        EXPECT_EQ(town.upgrades.byteC, Server::DbAccess::kUpgradeCountdown);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownUpgradesTest, TheHighestSumIsSelectedTheLaterOneOnEqualSumsAndTheFirstWhenNoneIsAboveZero)
{
    struct Case {
        const char* what;
        std::vector<Project> projects;
        // The expected index in the list. For an empty list it is 0 although no entry stands
        // there, so byteA alone doesn't prove that a project exists.
        std::uint8_t selected;
    };
    // The sums decide, as in 1.0 + 2.5 = 3.5 against 3.0. On equal sums the later wins, as 1.5 +
    // 0.5 against 2.0. With nothing above 0 that rule doesn't apply: the last entry has 0 like the
    // first, yet index 0 stays.
    const std::vector<Case> cases = {
        {"the highest weight", {{Kind::Savings, 3.0f}, {Kind::Tavern, 5.0f}, {Kind::Church, 3.0f}}, 1},
        {"donations count", {{Kind::Savings, 3.0f}, {Kind::Tavern, 1.0f, 2.5f}}, 1},
        {"equal sums: the later", {{Kind::Savings, 1.0f}, {Kind::Tavern, 2.0f}, {Kind::Church, 1.5f, 0.5f}}, 2},
        {"nothing above 0: the first", {{Kind::Savings, 0.0f}, {Kind::Tavern, -1.0f}, {Kind::Church, 0.0f}}, 0},
        {"an empty list", {}, 0},
    };
    RuleWorld world;
    world.run([&](Server::ServerData&, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 1);
        for (const Case& c : cases) {
            // The helper selects as its last step, so the case only has to read the result.
            setProjects(town, c.projects);
            EXPECT_EQ(town.upgrades.byteA, c.selected) << c.what;
        }
        // The selection's change bit goes out only when it changes.
        setProjects(town, {{Kind::Savings, 3.0f}, {Kind::Tavern, 5.0f}});
        // The waiting bits are put aside and the word cleared, so that the next two checks see
        // just what the selection itself marks.
        const std::uint16_t unsent = town.upgrades.changeWord;
        town.upgrades.changeWord = 0;
        // Nothing has changed since the last selection: the tavern still leads with 5 against 3,
        // so no bit may appear.
        Server::DbAccess::selectUpgradeProject(town);
        EXPECT_EQ(town.upgrades.changeWord, 0);
        // Raises the savings to 3 + 4 = 7, above the tavern's 5. The selection moves from index 1
        // to 0 and marks its own bit alone.
        town.upgrades.entries[0].donate = 4.0f;
        Server::DbAccess::selectUpgradeProject(town);
        EXPECT_EQ(town.upgrades.byteA, 0);
        EXPECT_EQ(town.upgrades.changeWord, Database::TownUpgradeList::kByteAChanged);
        // Gives back the bits put aside above. Without them the new entries and the donation
        // written directly would not be marked for the client, whose copy is compared below.
        town.upgrades.changeWord |= unsent;
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- The steps ----

TEST(TownUpgradesTest, SavingsAreNeverCarriedOutAndTenFailedChecksBringANewList)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 2);
        town.setRankValue(3);
        // The savings are selected and their 250000 is covered by the treasury, so it is their
        // kind and not a lack of money that keeps them from being carried out. The school's price
        // is far out of reach.
        setProjects(town, {{Kind::Savings, 9.0f, 0.0f, 250000}, {Kind::School, 5.0f, 0.0f, 500000000}});
        setTreasury(town, 1000000);
        // Runs ten times, for 9 down to 0. The counter is unsigned, so the step below 0 gives
        // 0xFF, which ends the loop.
        for (std::uint8_t left = 9; left != 0xFF; --left) {
            EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 256u);
            EXPECT_EQ(town.upgrades.byteC, left);
            EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesCollecting);
        }
        // The countdown already stands at 0 here. This check changes the state but leaves the two
        // old entries in place; the new list is made by the next call.
        EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 256u);
        EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesToRebuild) << "the eleventh check gives up";
        EXPECT_EQ(projectsOf(town).size(), 2u);

        EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 256u);
        EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesCollecting);
        EXPECT_EQ(town.upgrades.byteC, Server::DbAccess::kUpgradeCountdown);
        // The order is that of the final rank's list. There is no wall in it, as the town has no
        // business outside its streets.
        EXPECT_EQ(kindsOf(town), (std::vector<Kind>{Kind::Savings, Kind::School, Kind::Coinage, Kind::Chapel,
                                                    Kind::Tower}));
        EXPECT_EQ(treasuryOf(town), 1000000) << "the savings stay in the treasury";
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownUpgradesTest, ANextRankShortOfCitizensHalvesItsWeightAtEachCheckAndRisesOnceTheyCome)
{
    RuleWorld world;
    HeardTowns heard;
    world.run([&](Server::ServerData& server, Database::World& w) {
        // Connected before the first step, so that both rises are heard. The connection points to
        // the local listener and has to be dropped before that goes away.
        auto connection = server.messages().connect(Server::serverMessageId(Server::MessageCode::TownRankRaised),
                                                    &heard, &HeardTowns::on);
        // Town 1 (2400 citizens) wants 8000 for the final rank.
        Database::Town& town = RuleWorld::town(w, 1);
        town.setRankValue(2);
        setProjects(town, {{Kind::NextRank, 2.0f, 0.0f, 0}, {Kind::Savings, 0.1f}});
        // Starting from 2.0, each check halves the weight: 1.0, 0.5, 0.25. Unlike a project short
        // of money, a rank short of citizens uses up no countdown.
        for (const float weight : {1.0f, 0.5f, 0.25f}) {
            EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 256u);
            EXPECT_FLOAT_EQ(town.upgrades.entries[0].value, weight);
            EXPECT_EQ(town.upgrades.byteC, Server::DbAccess::kUpgradeCountdown) << "the countdown waits";
            EXPECT_EQ(town.upgrades.byteA, 0) << "the selection is not made again";
        }
        // The citizens are read from the market's count. 9000 is above the 8000 wanted, so the
        // next check raises the rank in spite of the lowered weight.
        town.market()->setCountValue(9000);
        // A project carried out asks for a pause of 12800, which is fifty times the 256 between
        // two ordinary checks.
        EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 12800u);
        EXPECT_EQ(town.rankValue(), 3u);
        EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesCarriedOut);

        // An unranked town with its citizens joins the league, one rank up.
        Database::Town& unranked = RuleWorld::town(w, 0);
        unranked.market()->setCountValue(2500);
        // The list is set by hand because a rebuild makes none for an unranked town. The project
        // itself still works from rank 0.
        setProjects(unranked, {{Kind::NextRank, 2.0f, 0.0f, 0}});
        EXPECT_EQ(Server::DbAccess::runTownUpgrade(unranked, server), 12800u);
        EXPECT_EQ(unranked.rankValue(), 1u);
        // The messages wait in the queue until they are dispatched. This has to come before the
        // connection is dropped, or the listener would miss what is still queued.
        server.messages().dispatchAll();
        connection.reset();
    });
    // One message for each rise. The three checks that only halved the weight sent none.
    EXPECT_EQ(heard.towns.size(), 2u);
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownUpgradesTest, TheUpgradeEventWaitsAsLongAsTheStepAsks)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.townAt(0).setResidentTrader(&plan.traderAt(3), 0); // the player governs town 0
        plan.townAt(2).setRankValue(3);
    });
    // Indexed by town, as the loop below creates one event for each town in order.
    std::vector<Database::EventTownUpgrade*> events;
    world.run([&](Server::ServerData& server, Database::World& w) {
        for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
            auto* create = new Server::ServerActionEventTownCreate(server, &RuleWorld::town(w, t),
                                                                   Database::EventTownUpgrade::kKind, 1000000);
            // The pointer to the event is fetched before the action is handed to the queue. The
            // later run uses it to read the due time and to run the event.
            events.push_back(static_cast<Database::EventTownUpgrade*>(create->event()));
            Server::queueAction(server, create);
        }
    });
    ASSERT_TRUE(world.clientAgrees());
    struct Case {
        const char* what;
        std::size_t town;
        // The time until the next look. The values are multiples of 256: 1792 is 7 times and 3584
        // is 14 times that.
        std::uint32_t period;
        std::size_t projects;
        std::uint8_t state;
    };
    const Case cases[] = {
        {"a player mayor's town plans nothing", 0, 1792, 0, Server::DbAccess::kUpgradesCarriedOut},
        {"an unranked town has no list", 1, 3584, 0, Server::DbAccess::kUpgradesCarriedOut},
        {"a ranked town makes its list", 2, 256, 5, Server::DbAccess::kUpgradesCollecting},
        {"and then looks daily", 2, 256, 5, Server::DbAccess::kUpgradesCollecting},
    };
    world.run([&](Server::ServerData& server, Database::World& w) {
        for (const Case& c : cases) {
            Database::Town& town = RuleWorld::town(w, c.town);
            Database::EventTownUpgrade& event = *events[c.town];
            // Read before the event runs, as running it moves the due time on. The expected time
            // is counted from the old due time.
            const std::uint32_t due = event.dueTime();
            // The waiting bits are saved and cleared, so that the check below proves that this
            // step itself marked the town's events. They are given back afterwards to keep the
            // client's copy complete.
            const std::uint32_t unsent = town.changeBits();
            town.clearChangeBits();
            EXPECT_EQ((Server::runStoredEvent<Database::Town, Database::EventTownUpgrade>(server, town, event)),
                      due + c.period)
                << c.what;
            EXPECT_EQ(event.dueTime(), due + c.period) << c.what;
            EXPECT_NE(town.changeBits() & Database::Town::kTownEventsChanged, 0u) << c.what;
            town.markChanged(unsent);
            EXPECT_EQ(projectsOf(town).size(), c.projects) << c.what;
            EXPECT_EQ(town.upgrades.byteB, c.state) << c.what;
        }
        // Town 2 was looked at twice. The first look made the list with a full countdown of 10,
        // the second found the selected school too dear and took one off.
        EXPECT_EQ(RuleWorld::town(w, 2).upgrades.byteC, 9) << "the school cannot be paid";
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownUpgradesTest, ACarriedOutProjectIsBuiltPaidAndFollowedByANewList)
{
    struct Case {
        const char* what;
        std::size_t town;
        // Decides two things: whether the plan makes the merchant resident of town 0, and which
        // office the tavern must belong to. Without a mayor the expected office is null.
        bool merchantMayor; // the town merchant governs town 0 and has his office there
    };
    const Case cases[] = {
        {"a town without a mayor builds for itself", 1, false},
        {"a merchant mayor builds for his office", 0, true},
    };
    // Each case needs a world of its own, as the mayor is set in the plan before the world starts.
    for (const Case& c : cases) {
        RuleWorld world([&c](TestSupport::TestWorld& plan) {
            if (c.merchantMayor) {
                plan.townAt(0).setResidentTrader(&plan.traderAt(1), 0);
            }
        });
        world.run([&](Server::ServerData& server, Database::World& w) {
            Database::Town& town = RuleWorld::town(w, c.town);
            town.setRankValue(1);
            // The tavern leads with 5 + 0.5 = 5.5 against 3. Its price of 1234 out of 1334 leaves
            // 100, so both the payment and its exact amount show.
            setProjects(town, {{Kind::Savings, 3.0f, 0.0f, 250000}, {Kind::Tavern, 5.0f, 0.5f, 1234}});
            setTreasury(town, 1334);
            EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 12800u) << c.what;
            EXPECT_EQ(treasuryOf(town), 100) << c.what;
            EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesCarriedOut) << c.what;
            EXPECT_FLOAT_EQ(town.upgrades.entries[1].value, 5.5f) << c.what << ": the donations join the weight";
            EXPECT_EQ(town.upgrades.entries[1].donate, 0.0f) << c.what;
            EXPECT_NE(town.changeBits() & Database::Town::kTownEventsChanged, 0u) << c.what;
        });
        ASSERT_TRUE(world.clientAgrees()) << c.what;
        // The building is looked for in a second run. The first run only starts the project, so
        // the world has to go on before the tavern stands in the town's list.
        world.run([&](Server::ServerData& server, Database::World& w) {
            Database::Town& town = RuleWorld::town(w, c.town);
            const Database::Building* tavern = firstOfType(town, kTavern);
            ASSERT_NE(tavern, nullptr) << c.what;
            EXPECT_TRUE(tavern->construction) << c.what << ": it goes up as a building site";
            const Database::Office* office = c.merchantMayor ? RuleWorld::trader(w, Role::Merchant).findOffice(&town)
                                                             : nullptr;
            EXPECT_EQ(tavern->office.get(), office) << c.what;
            // Until the next list donations fill only the treasury.
            Database::Trader& merchant = RuleWorld::trader(w, Role::Merchant);
            // With a standing above 0 and a savings project that has a cost, this donation would
            // score on a collecting list. That it doesn't comes from the state alone.
            merchant.setReputationFactor(&town, 0.5f);
            // The money still arrives: 100 + 900 = 1000.
            Server::DbAccess::donateToUpgrade(town, server.context(), merchant,
                                              static_cast<std::uint8_t>(Kind::Savings), 900);
            EXPECT_EQ(treasuryOf(town), 1000) << c.what;
            EXPECT_EQ(town.upgrades.entries[0].donate, 0.0f) << c.what;
            // From the carried out state one step makes the next list and starts collecting at
            // once, with no separate step through the rebuild state.
            EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 256u) << c.what;
            EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesCollecting) << c.what;
            for (const Kind kind : kindsOf(town)) {
                EXPECT_NE(kind, Kind::Tavern) << c.what << ": the town has its tavern";
            }
        });
        EXPECT_TRUE(world.clientAgrees()) << c.what;
    }
}

TEST(TownUpgradesTest, AChurchStageIsCarriedOutOnTheTownsChurchAndPaid)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        // Town 0 holds a finished church at level 0.
        Database::Town& town = RuleWorld::town(w, 0);
        town.setRankValue(1);
        // The church stage leads with 5 + 0.5 = 5.5 against 3, and the treasury covers its 700
        // with 300 left over. As with a new building, the donations then move into the weight.
        setProjects(town, {{Kind::Savings, 3.0f, 0.0f, 250000}, {Kind::ChurchFirstStage, 5.0f, 0.5f, 700}});
        setTreasury(town, 1000);
        EXPECT_EQ(Server::DbAccess::runTownUpgrade(town, server), 12800u);
        EXPECT_EQ(treasuryOf(town), 300);
        EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesCarriedOut);
        EXPECT_FLOAT_EQ(town.upgrades.entries[1].value, 5.5f);
        EXPECT_EQ(town.upgrades.entries[1].donate, 0.0f);
        const Database::Building* church = firstOfType(town, RuleWorld::kChurch);
        ASSERT_NE(church, nullptr);
        // The level is 1 as soon as the step returns, while the building site is checked in the
        // next run.
        EXPECT_EQ(church->state(), 1);
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        const Database::Building* church = firstOfType(RuleWorld::town(w, 0), RuleWorld::kChurch);
        ASSERT_NE(church, nullptr);
        EXPECT_TRUE(church->construction) << "it is rebuilt one level up";
    });
}

TEST(TownUpgradesTest, AFailedProjectLosesWeightOrDonationsAndTheChoiceIsMadeAgain)
{
    // Each case puts one project that must fail beside savings of weight 3 and looks at what the
    // failure leaves of it.
    struct Case {
        const char* what;
        Project project;
        float weightAfter;
        // 0 means the failed project is still ahead, 1 that the savings have taken over.
        std::uint8_t selectedAfter; // beside savings of weight 3
    };
    // Town 2 has a tavern and nothing else: no school, no church, no wall and no tower sites.
    const Case cases[] = {
        {"a school upgrade without a school", {Kind::SchoolUpgrade, 5.0f, 1.0f}, 0.0f, 1},
        {"a church stage without a church", {Kind::ChurchSecondStage, 5.0f, 1.0f}, 0.0f, 1},
        {"a wall that cannot be laid", {Kind::Wall, 5.0f, 1.0f}, 0.0f, 1},
        {"a tower without a site keeps its weight", {Kind::Tower, 5.0f, 1.0f}, 5.0f, 0},
        {"a building without a site: half the weight with its donations", {Kind::Tavern, 5.0f, 1.0f}, 3.0f, 1},
    };
    // The tavern is part of the plan, so the town has it from the start. Without a school and a
    // church in the town, the projects that build on them have nothing to work on.
    RuleWorld world([](TestSupport::TestWorld& plan) { plan.building({.town = 2, .type = kTavern}); });
    world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 2);
        town.setRankValue(3);
        setTreasury(town, 1000000);
        for (const Case& c : cases) {
            // A new list for each case, so the weight lost in one doesn't reach the next. The
            // costs stay 0, which keeps money out of the reasons for failing.
            setProjects(town, {c.project, {Kind::Savings, 3.0f}});
            ASSERT_EQ(town.upgrades.byteA, 0) << c.what;
            // Calls the execution directly instead of a whole step, so neither the countdown nor
            // the check for enough money comes in between.
            EXPECT_FALSE(Server::DbAccess::executeUpgradeProject(server, town)) << c.what;
            // For the tavern the donations are added before halving: (5 + 1) / 2 = 3. That equals
            // the savings' 3, and on equal sums the later entry is selected, hence index 1. The
            // tower loses its donation but keeps 5 and stays selected.
            EXPECT_FLOAT_EQ(town.upgrades.entries[0].value, c.weightAfter) << c.what;
            EXPECT_EQ(town.upgrades.entries[0].donate, 0.0f) << c.what;
            EXPECT_EQ(town.upgrades.byteA, c.selectedAfter) << c.what;
            EXPECT_EQ(town.upgrades.byteB, Server::DbAccess::kUpgradesCollecting) << c.what;
            // A failed project must cost nothing, whichever way it failed.
            EXPECT_EQ(treasuryOf(town), 1000000) << c.what;
        }
        setProjects(town, {{Kind::Savings, 3.0f}});
        EXPECT_FALSE(Server::DbAccess::executeUpgradeProject(server, town)) << "savings are never carried out";
        EXPECT_EQ(treasuryOf(town), 1000000);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- Donations ----

TEST(TownUpgradesTest, ADonationFillsTheTreasuryAndScoresByTheDonorsStandingWhileTheListCollects)
{
    RuleWorld world;
    // The running totals make the table sensitive to order: a row moved or left out shifts the
    // expected treasury, money and donations of those after it.
    struct Case {
        const char* what;
        Role donor;
        Kind kind;
        std::int32_t amount;
        std::int32_t treasuryAfter;
        // Checked after other donors' gifts too, where it must stay as it was.
        std::int32_t playerMoneyAfter;
        // The score is amount times the donor's weight over the project's cost: 1000 * 0.8 / 10000
        // = 0.08 and 5000 * 0.3 / 250000 = 0.006. The last gift adds 15000 * 0.8 / 10000 = 1.2,
        // giving 1.28.
        std::array<float, 3> donationsAfter; // savings (cost 250000), tavern (cost 10000), church (cost 0)
        std::uint8_t selectedAfter;
    };
    constexpr std::int32_t kMoney = RuleWorld::kPlayerMoney;
    // Each case goes on from the one before.
    const Case cases[] = {
        {"a player short of the amount gives nothing", Role::Player, Kind::Tavern, kMoney + 1, 0, kMoney,
         {0.0f, 0.0f, 0.0f}, 0},
        {"a player at standing 0.5 weighs 0.8", Role::Player, Kind::Tavern, 1000, 1000, kMoney - 1000,
         {0.0f, 0.08f, 0.0f}, 0},
        {"a project without a cost takes no score", Role::Player, Kind::Church, 500, 1500, kMoney - 1500,
         {0.0f, 0.08f, 0.0f}, 0},
        {"a kind not in the list takes none", Role::Player, Kind::School, 500, 2000, kMoney - 2000,
         {0.0f, 0.08f, 0.0f}, 0},
        {"a merchant unknown in the town gives without paying and scores nothing", Role::Merchant, Kind::Tavern,
         2000, 4000, kMoney - 2000, {0.0f, 0.08f, 0.0f}, 0},
        {"below standing 0 a donation weighs 0.3", Role::TownTrader, Kind::Savings, 5000, 9000, kMoney - 2000,
         {0.006f, 0.08f, 0.0f}, 0},
        {"enough donations turn the choice", Role::Player, Kind::Tavern, 15000, 24000, kMoney - 17000,
         {0.006f, 1.28f, 0.0f}, 1},
    };
    world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 1);
        town.setRankValue(1);
        // The savings start one ahead, 6 against 5. The tavern needs more than that from
        // donations: with 1.28 it reaches 6.28 against 6.006 and is selected.
        setProjects(town, {{Kind::Savings, 6.0f, 0.0f, 250000}, {Kind::Tavern, 5.0f, 0.0f, 10000},
                           {Kind::Church, 3.0f, 0.0f, 0}});
        setTreasury(town, 0);
        Database::Trader& player = RuleWorld::trader(w, Role::Player);
        // Adds the difference, which brings the player to exactly kMoney whatever he held before.
        // The first case relies on it, asking for just one more than he has.
        player.addMoney(kMoney - player.money(), 0);
        player.setReputationFactor(&town, 0.5f);
        RuleWorld::trader(w, Role::TownTrader).setReputationFactor(&town, -0.5f);
        // The merchant's case needs a trader with no reputation entry for this town at all, which
        // is not the same as a standing of 0.
        ASSERT_EQ(RuleWorld::trader(w, Role::Merchant).findReputationEntry(&town), nullptr);
        // Kept to show at the end that the merchant's 2000 reached the treasury without leaving
        // his own purse.
        const std::int32_t merchantMoney = RuleWorld::trader(w, Role::Merchant).money();
        for (const Case& c : cases) {
            Server::DbAccess::donateToUpgrade(town, server.context(), RuleWorld::trader(w, c.donor),
                                              static_cast<std::uint8_t>(c.kind), c.amount);
            EXPECT_EQ(treasuryOf(town), c.treasuryAfter) << c.what;
            EXPECT_EQ(RuleWorld::trader(w, Role::Player).money(), c.playerMoneyAfter) << c.what;
            for (std::size_t i = 0; i < c.donationsAfter.size(); ++i) {
                EXPECT_FLOAT_EQ(town.upgrades.entries[i].donate, c.donationsAfter[i]) << c.what << " #" << i;
            }
            EXPECT_EQ(town.upgrades.byteA, c.selectedAfter) << c.what;
        }
        EXPECT_EQ(RuleWorld::trader(w, Role::Merchant).money(), merchantMoney);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownUpgradesTest, APlayersDonationRequestReachesTheTownOnlyWithAnAmountAboveZero)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.traderAt(3).setRank(6); // a rank that may donate
    });
    // The ids are fetched in the first run and kept out here, since the requests are sent between
    // the runs and name player and town by id.
    std::uint32_t player = 0;
    std::uint32_t town = 0;
    world.run([&](Server::ServerData& server, Database::World& w) {
        Server::ClientList& clients = server.clients();
        Shared::ClientInfo host;
        host.peerId = 0x100;
        // The first client gets index 0, the one that is linked to the player's trader below. A
        // request from the host can then speak for that trader.
        ASSERT_EQ(clients.add(host), 0);
        Database::Trader& trader = RuleWorld::trader(w, Role::Player);
        clients.linkTrader(0, &trader);
        player = server.translation().idOf(trader);
        town = server.translation().idOf(RuleWorld::town(w, 1));
        RuleWorld::town(w, 1).setRankValue(1);
        setProjects(RuleWorld::town(w, 1), {{Kind::Savings, 3.0f, 0.0f, 250000}, {Kind::Tavern, 5.0f, 0.0f, 3000}});
        setTreasury(RuleWorld::town(w, 1), 0);
        trader.addMoney(RuleWorld::kPlayerMoney - trader.money(), 0);
        // A standing of exactly 0 gives the lowest weight, 0.3, the same as a standing below it.
        trader.setReputationFactor(&RuleWorld::town(w, 1), 0.0f);
    });
    // Builds the request byte by byte: code, player, town, amount, kind. The order and widths have
    // to match what the server reads. A negative amount travels as its unsigned bit pattern, so
    // -300 is sent as 4294966996.
    const auto donate = [&](std::int32_t amount) {
        world.harness().sendFromHost(TestSupport::Bytes()
                                         .u8(112)
                                         .u32(player)
                                         .u32(town)
                                         .u32(static_cast<std::uint32_t>(amount))
                                         .u8(static_cast<std::uint8_t>(Kind::Tavern))
                                         .get());
        // One pass lets the server take up this request before the next one is sent.
        world.harness().runPasses(1);
    };
    // Both amounts must have no effect. If -300 were taken as it stands, the treasury would end at
    // 600 instead of 900.
    donate(0);
    donate(-300);
    donate(900);
    world.run([](Server::ServerData&, Database::World& w) {
        const Database::Town& t = RuleWorld::town(w, 1);
        EXPECT_EQ(treasuryOf(t), 900);
        EXPECT_EQ(RuleWorld::trader(w, Role::Player).money(), RuleWorld::kPlayerMoney - 900);
        // 900 * 0.3 / 3000 = 0.09, which is the score of the one accepted request.
        EXPECT_FLOAT_EQ(t.upgrades.entries[1].donate, 900.0f * 0.3f / 3000.0f);
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
