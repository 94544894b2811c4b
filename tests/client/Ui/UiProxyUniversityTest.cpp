// The university and town-gate proxies over a client in a small world: the science rows'
// states and days, the research's running and start states, the free town sites, the region's
// troops and the sovereign's satisfaction.
#include "TownBuildingFixture.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTownGate.h"
#include "client/Ui/UiProxyUniversity.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Sovereign.h"

#include <gtest/gtest.h>

namespace {

using Client::ScienceRow;
using Client::UiProxyUniversity;

// The player is mayor, which the research states depend on. In a science record, group is the
// branch and index the level, and its place in the vector is the number that currentIndex and the
// sent actions use.
class UniversityProxyTest : public ClientTest::TownBuildingFixture {
protected:
    UniversityProxyTest()
    {
        makeMayor(player);
        // Branch 0: science 0 at level 0; science 1 at level 1 needing 0 (its second names the
        // later science 2, which counts as none); science 2 at level 2 needing 1 or else 0.
        // Branch 1: science 3 at level 1 founds a town.
        auto& sciences = rules->gameRules.science;
        sciences.resize(4);
        sciences[0] = {.value = 100, .group = 0, .index = 0};
        sciences[1] = {.value = 200, .prerequisite = {0, 2}, .prerequisiteInGroup = {0, -1}, .group = 0, .index = 1};
        sciences[2] = {.value = 100, .prerequisite = {1, 0}, .group = 0, .index = 2};
        sciences[3] = {.value = 100, .group = 1, .index = 1};
        // One value per science, in the order of the vector. A value above zero is work still to
        // do, so nothing is researched at the start; tests set a value to 0 to finish a science.
        research().remainingValues = {100.0f, 200.0f, 100.0f, 100.0f};
    }

    UiProxyUniversity& proxy() { return client.proxies.university(); }
    Database::Research& research() { return world->research(); }
    // The branch is filled anew on each call, so a change to the research shows in the next row
    // read. A level beyond the branch's rows gives a default row, which keeps the index in range.
    ScienceRow row(std::uint32_t branch, std::size_t level)
    {
        Client::ScienceBranch record;
        EXPECT_TRUE(proxy().fillBranch(branch, record));
        return level < record.rows.size() ? record.rows[level] : ScienceRow{};
    }
};

TEST_F(UniversityProxyTest, TheDaysFollowTheResearchSpeedRounded)
{
    const struct {
        float speed;
        std::int32_t days;
    } cases[] = {{30.0f, 3}, {0.0f, 100}, {-1.0f, 100}, {40.0f, 3}, {200.0f, 1}};
    // Science 0 has 100 left. Speed 30 gives 3.33 and shows 3, speed 40 gives 2.5 and shows 3,
    // speed 200 gives 0.5 and shows 1. A speed of zero or below counts as 1, which gives 100 days
    // and avoids a division by zero.
    for (const auto& c : cases) {
        research().levelRoot = c.speed;
        EXPECT_EQ(row(0, 0).days, c.days) << "speed " << c.speed;
    }
}

TEST_F(UniversityProxyTest, AScienceIsOpenWhenEitherPrerequisiteIsResearched)
{
    EXPECT_EQ(row(0, 0).state, ScienceRow::kAvailable) << "no prerequisite";
    EXPECT_EQ(row(0, 1).state, ScienceRow::kLocked);
    EXPECT_EQ(row(0, 2).state, ScienceRow::kLocked) << "neither prerequisite";
    research().remainingValues[0] = 0.0f;
    EXPECT_EQ(row(0, 0).state, ScienceRow::kResearched);
    EXPECT_EQ(row(0, 1).state, ScienceRow::kAvailable);
    EXPECT_EQ(row(0, 2).state, ScienceRow::kAvailable) << "the second, lower prerequisite is enough";
    // Now science 2 is finished and science 0 is not. Science 1 names both, but its second link is
    // -1 because science 2 lies on a later level, so it must stay locked.
    research().remainingValues[0] = 100.0f;
    research().remainingValues[2] = 0.0f;
    EXPECT_EQ(row(0, 1).state, ScienceRow::kLocked) << "a later science is no prerequisite";
    EXPECT_EQ(row(0, 1).linkA, 0);
    EXPECT_EQ(row(0, 1).linkB, -1);
    // The running science shows as in progress although its prerequisite is open again: this state
    // comes before the locked one.
    research().currentIndex = 1;
    EXPECT_EQ(row(0, 1).state, ScienceRow::kInProgress);
}

TEST_F(UniversityProxyTest, TheTownFoundingScienceLooksResearchedOnceNoSiteIsFree)
{
    Database::TownSiteSet::setSiteCount(8); // the process's count, when nothing set it before
    // The count is read back and used from here on, so the loop covers each site whatever number
    // is in force.
    const std::uint32_t sites = Database::TownSiteSet::siteCount();
    ASSERT_GT(sites, 2u) << "more sites than the world's two towns";
    EXPECT_EQ(row(1, 1).state, ScienceRow::kAvailable) << "sites are free";
    // Science 3 still has 100 left, so its row can turn to researched just because the sites are
    // used up. Clearing a single site, the last one, is enough to make a free site be found again.
    for (std::uint32_t site = 0; site < sites; ++site) {
        world->researchedSites().set(site);
    }
    EXPECT_FALSE(Client::hasFreeTownSite(*world));
    EXPECT_EQ(row(1, 1).state, ScienceRow::kResearched) << "before it was researched";
    world->researchedSites().clear(sites - 1);
    EXPECT_TRUE(Client::hasFreeTownSite(*world));
}

TEST_F(UniversityProxyTest, NoCurrentScienceMeansNoResearchRuns)
{
    research().currentIndex = Database::Research::kNone;
    EXPECT_EQ(proxy().runningState(), 3);
    EXPECT_EQ(proxy().researchState(), 1);
    research().currentIndex = 2;
    EXPECT_EQ(proxy().runningState(), 1);
    EXPECT_EQ(proxy().researchState(), 3);
    // Science 2 goes on running, but the player is no longer mayor. Both calls then give 2,
    // whatever they gave before.
    makeMayor(rival);
    EXPECT_EQ(proxy().researchState(), 2);
    EXPECT_EQ(proxy().runningState(), 2);
}

TEST_F(UniversityProxyTest, StartAndStopNameTheScienceByBranchAndLevel)
{
    // Branch 0 and level 2 lead to science 2, whose number is what gets sent. Branch 5 does not
    // exist and sends nothing. Stopping takes no argument and uses the current science, so
    // currentIndex has to be set first.
    proxy().startResearch(0, 2);
    proxy().startResearch(5, 0);
    research().currentIndex = 2;
    proxy().cancelResearch();
    const auto sent = queued<Client::ActionRequestResearch>();
    ASSERT_EQ(sent.size(), 2u) << "an unknown science sends nothing";
    EXPECT_EQ(sent[0]->payload().item, 2);
    EXPECT_TRUE(sent[0]->payload().start);
    EXPECT_EQ(sent[1]->payload().item, 2);
    EXPECT_FALSE(sent[1]->payload().start);
}

// --- the town gate ---

class TownGateProxyTest : public ClientTest::TownBuildingFixture {
protected:
    // The sovereign has number 3 and rules the home town's region. The world and the fixture both
    // hold a reference to it, which lets the tests change its entries directly.
    TownGateProxyTest()
    {
        other->region = home->region + 1; // the region holds the home town alone
        sovereign = Core::makeRef<Database::Sovereign>();
        sovereign->initialize(3, world.get(), home->region);
        sovereign->addTown(home);
        world->sovereigns().push_back(sovereign);
        client.proxies.townList().addTown(home);
    }
    void TearDown() override
    {
        // The sovereign gives up its contents before the base fixture is torn down.
        sovereign->releaseContents();
        TownBuildingFixture::TearDown();
    }

    Client::UiProxyTownGate& proxy() { return client.proxies.townGate(); }
    Core::RefPtr<Database::Sovereign> sovereign;
};

TEST_F(TownGateProxyTest, TheTroopsShownAreLimitedToTheRegionsMost)
{
    const std::uint8_t entry = sovereign->findEntry(home->index);
    // The entry is used as an index right below, so the test has to stop here when the town has
    // none.
    ASSERT_NE(entry, Database::Sovereign::kNoEntry);
    // The entry gets a value of 10 and a target of 14. Both figures shown must be 10, so the
    // higher target does not reach the window.
    sovereign->setEntryValue(entry, home->index, 10.0f);
    sovereign->setEntryTarget(entry, 14.0f);
    Client::TownGateRegionInfo info;
    ASSERT_TRUE(proxy().fillRegionInfo(info));
    EXPECT_EQ(info.sovereign, 3);
    ASSERT_EQ(info.towns.size(), 1u);
    EXPECT_EQ(info.towns[0].townIndex, 0);
    EXPECT_EQ(info.towns[0].troops, 10);
    EXPECT_EQ(info.towns[0].maximumTroops, 10);
}

TEST_F(TownGateProxyTest, TheSatisfactionGivesOneOfFiveStates)
{
    const struct {
        float satisfaction;
        std::uint32_t state;
    } cases[] = {{0.8f, 4}, {1.0f, 4}, {0.79f, 3}, {0.2f, 1}, {0.19f, 0}, {0.0f, 0}, {-0.5f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Client::UiProxyTownGate::satisfactionState(c.satisfaction), c.state) << c.satisfaction;
    }
}

} // namespace
