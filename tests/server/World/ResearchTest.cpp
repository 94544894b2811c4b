// The world's research: the research event takes the day's effort off the item under research and
// completes it on the day the effort left is no more than the rate; a completed item takes effect
// by its branch and position and is told in the chronicle; an item cancelled or replaced while its
// event waits ends the event without effect; and the shipyards learn the ship types research opens.
#include "database/Events/EventWorldResearch.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Players/PlayerRequests.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/OfficeRules.h"
#include "server/World/EventSendActions.h"
#include "server/World/Research.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Database::Research;
using TestSupport::RuleWorld;
using Type = Shared::Sv2ClActionType;

constexpr std::size_t kItems = 15; // the data set's research items
constexpr std::uint8_t kNone = Research::kNone;
// Four universities: the day's rate is their square root, a whole number the clients are told
// exactly (they learn remaining efforts as whole numbers).
constexpr std::uint8_t kUniversities = 4;
// The constructor asserts that the server's levelRoot equals this exactly. complete() multiplies
// it by the days wanted, so that helper fits only while four universities stand.
constexpr float kRate = 2.0f;
// Every item starts with this effort, so none counts as researched before a test begins it;
// begin() then replaces the effort of its own item.
constexpr float kEffort = 100.0f;
// The block as the plan sets it up; the area value is not the rules' "MinAreaFactor" (10).
constexpr std::uint16_t kBasicCapacity = 1000;
// It has to differ from 10, or the last item of branch 4 would write the value already there and
// the change could not be seen.
constexpr std::uint16_t kOtherAreaValue = 3;
constexpr std::uint8_t kBaseCosts = 50;
constexpr std::uint8_t kResearchChronicle = 61;
constexpr std::uint32_t kFeaturesChanged = Database::World::kChangeStateFlags;
constexpr std::uint8_t kShipYard = Database::BuildingType::kTownShipyard;
// Town 1's shipyard (without research flag) builds these; its yard building stands unfinished.
constexpr std::uint16_t kTown1Researched = 0x3;
constexpr std::uint16_t kTown1Buildable = 0x1;
// Town 0's yard (with research flag) has a type beyond research's reach already.
constexpr std::uint16_t kTown0Researched = 0x7 | 0x100;

// A copy of the block's plain values, so that one comparison covers them all. The remaining
// efforts, the current item and the site are not part of it; tests that care about those compare
// them on their own.
struct Block {
    std::uint16_t valueA;
    std::uint16_t valueB;
    std::uint16_t features;
    std::uint8_t byteA;
    std::uint8_t byteB;

    bool operator==(const Block&) const = default;
};

// The braces fill Block by position, so the order here has to follow its fields: valueC goes
// third, into features, ahead of the two bytes.
Block blockOf(const Research& research)
{
    return {research.valueA, research.valueB, research.valueC, research.byteA, research.byteB};
}

// The change bits of the block, with the world's bit of the feature word.
std::uint32_t blockChanges(const Database::World& world)
{
    return world.research().changeWord | (world.changeBits() & kFeaturesChanged);
}

// Call it right before the step under test: change bits add up, so bits left by the setup or an
// earlier item would be taken for the step's own. Both words must be cleared, as blockChanges()
// reads both.
void clearBlockChanges(Database::World& world)
{
    world.research().changeWord = 0;
    world.clearChangeBits(kFeaturesChanged);
}

// The list holds events by a common base, so the cast picks out the research ones. The walk starts
// at the back, so of several records the one nearest the end is returned. Null means there is
// none, which tests also use to prove that an ended event left the world.
Database::EventWorldResearch* researchRecord(Database::World& world)
{
    for (auto it = world.worldEvents().rbegin(); it != world.worldEvents().rend(); ++it) {
        if (auto* record = dynamic_cast<Database::EventWorldResearch*>(it->get())) {
            return record;
        }
    }
    return nullptr;
}

// The rule world with the research block set up, four universities, a second player at home in
// town 1 and a third without a home (after him in the traders' list), the shipyard of town 0 with
// its research flag and one of town 1 without, whose yard building is not yet upgraded.
class ResearchTest : public ::testing::Test {
protected:
    ResearchTest()
        : m_world([](TestSupport::TestWorld& plan) {
              Research& research = plan.world().research();
              research.initialize(kItems, kBasicCapacity, kOtherAreaValue, kBaseCosts);
              research.remainingValues.assign(kItems, kEffort);
              research.setLevel(kUniversities);
              plan.trader({.home = 1, .player = true}).trader({.player = true});
              Database::ShipYard& yard0 = *plan.townAt(0).shipYard;
              yard0.setByteB(1);
              yard0.setShortA(kTown0Researched);
              auto yard1 = Core::makeRef<Database::ShipYard>();
              yard1->initialize(&plan.townAt(1));
              yard1->setShortA(kTown1Researched);
              yard1->setShortB(kTown1Buildable);
              plan.townAt(1).shipYard = yard1;
              plan.building({.town = 1, .type = kShipYard});
          })
    {
        // Compares the constants above with the loaded rules, so a changed data set is reported
        // here rather than as odd numbers in the tests. A failed ASSERT leaves only this lambda;
        // the constructor goes on after it.
        m_world.run([](Server::ServerData& server, Database::World& w) {
            ASSERT_EQ(server.rules().gameRules.science.size(), kItems);
            ASSERT_EQ(server.rules().tradeSystem.baseCosts, kBaseCosts);
            ASSERT_EQ(server.rules().tradeSystem.basicCapacity, kBasicCapacity);
            ASSERT_EQ(w.research().levelRoot, kRate);
        });
        EXPECT_TRUE(m_world.clientAgrees()) << "the research as the game starts with it";
    }

    // The data set's item of the branch at the position.
    std::uint8_t item(std::uint8_t branch, std::uint8_t position) const
    {
        // Searches by group and index instead of using fixed numbers, because the efforts and the
        // event name an item by its place in this table, not by branch and position.
        const auto& science = m_world.rules().gameRules.science;
        for (std::size_t i = 0; i < science.size(); ++i) {
            if (science[i].group == branch && science[i].index == position) {
                return static_cast<std::uint8_t>(i);
            }
        }
        ADD_FAILURE() << "no item " << int{branch} << "/" << int{position};
        return kNone;
    }

    // The mayor's start of the item with the effort left, as the request starts it: the item
    // current and its event made (the event's record in the world after one pass).
    void begin(std::uint8_t item, float effort)
    {
        // The creating action is given only the world and the kind of event, so the item must be
        // current before it runs. The action is merely queued here; the record exists once the
        // pass below has run it.
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Research& research = w.research();
            research.currentIndex = item;
            research.remainingValues.at(item) = effort;
            research.changeWord |= Research::kItemChanged;
            Server::queueAction(server, new Server::ServerActionEventWorldCreate(
                                            server, &w, Database::EventWorldResearch::kKind));
        });
        m_world.harness().runPasses(1);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            const Database::EventWorldResearch* record = researchRecord(w);
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(record->value, item);
        });
    }

    // One run of the research event as the event queue runs it; the next due step (0: ended).
    std::uint32_t day()
    {
        // A missing record is reported as a failure because the 0 returned with it would otherwise
        // read as an event that ended properly.
        return m_world.look([](Server::ServerData& server, Database::World& w) -> std::uint32_t {
            Database::EventWorldResearch* record = researchRecord(w);
            if (record == nullptr) {
                ADD_FAILURE() << "no research event";
                return 0;
            }
            // The event is wrapped around the record and executed directly, so a test can go
            // through several days without running passes and look at the state after each.
            Server::DbEvent<Database::World, Database::EventWorldResearch> event(&w, record);
            return event.execute(server);
        });
    }

    // Runs the item from its start to its end: it must take the days given.
    void complete(std::uint8_t item, std::uint32_t days = 1)
    {
        // The effort is a multiple of the rate: three days give 6, which falls to 4 and then 2 and
        // is used up on the third run. The runs before the last must return a due step, the last
        // one 0.
        begin(item, kRate * static_cast<float>(days));
        for (std::uint32_t d = 1; d < days; ++d) {
            ASSERT_NE(day(), 0u);
        }
        ASSERT_EQ(day(), 0u) << "completed on day " << days;
    }

    std::size_t chronicleSize()
    {
        return m_world.look([](Server::ServerData&, Database::World& w) { return w.chronicle().entries.size(); });
    }

    // Nothing here resets the client's list, so the count runs over the whole test and
    // expectations are totals over all its completions.
    std::size_t told(Type type) { return m_world.harness().client().fieldsOf(type).size(); }

    RuleWorld m_world;
};

// ---- Progress ----

TEST_F(ResearchTest, AnItemTakesTheRateADayAndCompletesOnTheDayItsEffortIsNoMoreThanTheRate)
{
    struct Case {
        const char* what;
        float effort;
        std::uint8_t universities;
        std::uint32_t days;
    };
    // With effort 5 and rate 2 the first two days leave 3 and 1; on the third, 1 is no more than 2
    // and the item completes. With one university the rate is 1, so 3 leaves 2 and then 1, which
    // equals the rate and completes on day three.
    const Case cases[] = {
        {"an effort equal to the rate", 2.0f, 4, 1},
        {"twice the rate", 4.0f, 4, 2},
        {"a remainder below the rate", 5.0f, 4, 3},
        {"one university", 3.0f, 1, 3},
    };
    const std::uint8_t feature = item(3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.run([&](Server::ServerData&, Database::World& w) { w.research().setLevel(c.universities); });
        begin(feature, c.effort);
        const std::uint32_t firstDue =
            m_world.look([](Server::ServerData&, Database::World& w) { return researchRecord(w)->dueTime(); });
        const std::size_t linesBefore = chronicleSize();
        const float rate = m_world.look([](Server::ServerData&, Database::World& w) { return w.research().levelRoot; });
        for (std::uint32_t d = 1; d < c.days; ++d) {
            // A day is 256 steps, and each run must move the due step on by exactly one day,
            // counted from the first.
            EXPECT_EQ(day(), firstDue + 256 * d) << "a day later";
            m_world.run([&](Server::ServerData&, Database::World& w) {
                EXPECT_EQ(w.research().remainingValues[feature], c.effort - rate * static_cast<float>(d));
                EXPECT_EQ(w.research().currentIndex, feature);
            });
            EXPECT_EQ(chronicleSize(), linesBefore) << "nothing told before the end";
        }
        EXPECT_EQ(day(), 0u) << "the event ends on the last day";
        m_world.run([&](Server::ServerData&, Database::World& w) {
            const Research& research = w.research();
            // The effort is set to zero, not lowered by the rate once more: in the third case 1
            // less 2 would leave -1.
            EXPECT_EQ(research.remainingValues[feature], 0.0f);
            EXPECT_EQ(research.currentIndex, feature) << "the completed item stays named";
            // currentIndex still names the item, so it alone does not tell whether research is
            // under way; isIdle() does.
            EXPECT_TRUE(research.isIdle());
            EXPECT_NE(research.valueC & 0x4, 0);
        });
        EXPECT_EQ(chronicleSize(), linesBefore + 1);
        EXPECT_TRUE(m_world.clientAgrees());
        m_world.run([](Server::ServerData&, Database::World& w) {
            EXPECT_EQ(researchRecord(w), nullptr) << "the event's record left the world";
        });
    }
}

TEST_F(ResearchTest, WithoutAUniversityTheEffortStaysAndTheEventComesBackDaily)
{
    const std::uint8_t feature = item(3, 1);
    // With level 0 the rate is 0, so the effort of 3 is neither lowered nor small enough to
    // complete.
    m_world.run([](Server::ServerData&, Database::World& w) { w.research().setLevel(0); });
    begin(feature, 3.0f);
    const std::uint32_t first =
        m_world.look([](Server::ServerData&, Database::World& w) { return researchRecord(w)->dueTime(); });
    // Though nothing was taken off, the event must return the next day's step and not 0, or the
    // research would end with the item unfinished.
    EXPECT_EQ(day(), first + 256);
    EXPECT_EQ(day(), first + 512);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(w.research().remainingValues[feature], 3.0f);
        EXPECT_EQ(w.research().valueC, 0);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(ResearchTest, AnItemCancelledOrReplacedWhileItsEventWaitsEndsTheEventWithoutEffectOrChronicle)
{
    struct Case {
        const char* what;
        std::uint8_t current; // the current item when the event runs
    };
    const std::uint8_t running = item(4, 0);
    const Case cases[] = {
        {"cancelled", kNone},
        {"replaced by another item", item(4, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The effort is one day's rate, so the coming run would complete the item if it were still
        // current; an unchanged block then proves that the event noticed the switch.
        begin(running, kRate);
        std::vector<float> efforts;
        Block block{};
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Research& research = w.research();
            research.currentIndex = c.current;
            research.changeWord |= Research::kItemChanged;
            // The snapshots are taken after the item is switched, so a difference found later
            // comes from the event's run and not from the switch.
            efforts = research.remainingValues;
            block = blockOf(research);
        });
        EXPECT_TRUE(m_world.clientAgrees());
        const std::size_t lines = chronicleSize();
        EXPECT_EQ(day(), 0u);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            EXPECT_EQ(w.research().remainingValues, efforts);
            EXPECT_EQ(blockOf(w.research()), block);
            EXPECT_EQ(w.research().currentIndex, c.current);
        });
        EXPECT_EQ(chronicleSize(), lines);
        EXPECT_TRUE(m_world.clientAgrees());
        m_world.run([](Server::ServerData&, Database::World& w) { EXPECT_EQ(researchRecord(w), nullptr); });
    }
}

// ---- Effects ----

TEST_F(ResearchTest, EachItemTakesEffectByItsBranchAndPositionAndIsToldInTheChronicle)
{
    struct Case {
        std::uint8_t branch;
        std::uint8_t position;
        // Built up case by case: each row includes the effects of the rows before it, so they can
        // be neither reordered nor run alone. The word 0x0060, for example, is 0x20 from (1, 0)
        // with 0x40 from (2, 0) added.
        Block after;          // the block after the item
        std::uint32_t changed; // its change bits beyond the item's
    };
    // The business costs halve "Grundkosten" (50), the storage base doubles "BasicCapacity"; the
    // second value takes "MinAreaFactor" (10), as world creation stores it.
    const Case cases[] = {
        {0, 0, {1000, 3, 0x0000, 25, 50}, 0x8},   {0, 1, {1000, 3, 0x0000, 25, 25}, 0x10},
        {0, 2, {2000, 3, 0x0000, 25, 25}, 0x4},   {1, 0, {2000, 3, 0x0020, 25, 25}, 0x40},
        {2, 0, {2000, 3, 0x0060, 25, 25}, 0x40},  {2, 1, {2000, 3, 0x00E0, 25, 25}, 0x40},
        {2, 2, {2000, 3, 0x01E0, 25, 25}, 0x40},  {2, 3, {2000, 3, 0x03E0, 25, 25}, 0x40},
        {3, 0, {2000, 3, 0x03E4, 25, 25}, 0x40},  {3, 1, {2000, 3, 0x03EC, 25, 25}, 0x40},
        {3, 2, {2000, 3, 0x03FC, 25, 25}, 0x40},  {4, 0, {2000, 3, 0x03FE, 25, 25}, 0x40},
        {4, 1, {2000, 3, 0x03FF, 25, 25}, 0x40},  {4, 2, {2000, 10, 0x03FF, 25, 25}, 0x20},
    };
    // The list has 14 of the 15 items: (1, 1), the town founding item, needs a site to take effect
    // and has tests of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "branch " << int{c.branch} << ", position " << int{c.position});
        const std::uint8_t researched = item(c.branch, c.position);
        m_world.run([](Server::ServerData&, Database::World& w) { clearBlockChanges(w); });
        complete(researched);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            EXPECT_EQ(blockOf(w.research()), c.after);
            EXPECT_EQ(blockChanges(w), Research::kItemChanged | c.changed);
            // The last player of the traders' list with a home town names the town: the second
            // player's, town 1 (the third has no home).
            ASSERT_FALSE(w.chronicle().entries.empty());
            const Database::ChronicleEntry& line = w.chronicle().entries.back();
            EXPECT_EQ(line.kind, kResearchChronicle);
            EXPECT_EQ(line.value, c.branch);
            EXPECT_EQ(line.word, c.position);
            EXPECT_EQ(line.extra, 1);
            // Clearing the low eight bits gives the first step of the current day: 0x1234, for
            // example, becomes 0x1200.
            EXPECT_EQ(line.step, w.worldTime() & ~0xFFu);
        });
        EXPECT_TRUE(m_world.clientAgrees());
    }
    EXPECT_EQ(told(Type::ReplyConvoySpeed), 1u) << "the faster convoys are told to the clients";
}

TEST_F(ResearchTest, ASecondCompletionOfAFeatureLeavesTheFeatureWordAndItsChangeBit)
{
    // The list includes (4, 2), which has no feature bit: it writes 10 to valueB, and writing 10
    // again must not mark a change either.
    const std::uint8_t features[][2] = {{3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}, {4, 2}, {1, 0}, {2, 0}};
    for (const auto& f : features) {
        complete(item(f[0], f[1]));
    }
    EXPECT_TRUE(m_world.clientAgrees());
    for (const auto& f : features) {
        SCOPED_TRACE(testing::Message() << "branch " << int{f[0]} << ", position " << int{f[1]});
        Block before{};
        m_world.run([&](Server::ServerData&, Database::World& w) {
            before = blockOf(w.research());
            clearBlockChanges(w);
        });
        complete(item(f[0], f[1]));
        m_world.run([&](Server::ServerData&, Database::World& w) {
            EXPECT_EQ(blockOf(w.research()), before);
            EXPECT_EQ(blockChanges(w), Research::kItemChanged);
        });
    }
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(told(Type::ReplyConvoySpeed), 2u) << "the convoys' speeds are told on every completion";
}

TEST_F(ResearchTest, PositionsWithoutAnItemDoNothing)
{
    m_world.run([](Server::ServerData& server, Database::World& w) {
        clearBlockChanges(w);
        const Block before = blockOf(w.research());
        const std::vector<float> efforts = w.research().remainingValues;
        // Each position is one past its branch's last: branches 0, 3 and 4 have positions 0 to 2,
        // branch 1 has 0 and 1. The functions are called directly, without begin(), so not even
        // the item's change bit is set and the expected word is 0.
        Server::DbAccess::applyResearchBranch0(server.context(), w, 3);
        Server::DbAccess::applyResearchBranch1(server, w, 2);
        Server::DbAccess::applyResearchBranch3(w.research(), 3);
        Server::DbAccess::applyResearchBranch4(server.context(), w.research(), 3);
        EXPECT_EQ(blockOf(w.research()), before);
        EXPECT_EQ(w.research().remainingValues, efforts);
        EXPECT_EQ(blockChanges(w), 0u);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(ResearchTest, DoublingTheStorageBaseRecountsEveryOfficesCapacity)
{
    std::vector<std::uint32_t> before;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        for (const auto& town : w.towns()) {
            for (const auto& office : town->offices) {
                before.push_back(Server::DbAccess::refreshOfficeStatistics(server.context(), *office));
            }
        }
    });
    EXPECT_TRUE(m_world.clientAgrees());
    complete(item(0, 2));
    m_world.run([&](Server::ServerData&, Database::World& w) {
        std::size_t i = 0;
        bool someHold = false;
        for (const auto& town : w.towns()) {
            for (const auto& office : town->offices) {
                ASSERT_LT(i, before.size());
                ASSERT_TRUE(office->storage);
                EXPECT_EQ(office->storage->capacity(), 2 * before[i]) << "office " << i;
                // An office with capacity 0 passes the doubling check whatever happens, so at
                // least one must have had more for the test to mean something.
                someHold = someHold || before[i] > 0;
                ++i;
            }
        }
        EXPECT_TRUE(someHold) << "an office with storage of its own";
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(ResearchTest, AStorageBaseTooLargeToDoubleBecomesTheLargestTheBlockHolds)
{
    m_world.run([](Server::ServerData& server, Database::World& w) {
        Shared::TradeSystemData& trade = const_cast<Shared::DataMgr&>(server.rules()).tradeSystem;
        const std::uint16_t kept = trade.basicCapacity;
        // Doubling gives 80000, beyond the 65535 that valueA can hold; cut to 16 bits it would be
        // 14464. The block still holds 1000 here, so the result also shows that the doubling
        // starts from the rules' value and not from the block's.
        trade.basicCapacity = 40000;
        clearBlockChanges(w);
        Server::DbAccess::applyResearchBranch0(server.context(), w, 2);
        // The old value goes back before the checks, as other code reads the same rules and
        // clientAgrees() still runs after this.
        trade.basicCapacity = kept;
        EXPECT_EQ(w.research().valueA, 0xFFFF) << "not the low 16 bits of 80000";
        EXPECT_EQ(blockChanges(w), Research::kValueAChanged);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(ResearchTest, TheTownFoundingItemCompletesItsSiteAndMayBeResearchedAgain)
{
    constexpr std::uint8_t kSite = 20; // no town of the rule world
    const std::uint8_t founding = item(1, 1);
    std::uint16_t fullEffort = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        fullEffort = server.rules().gameRules.science.at(founding).value;
        w.markSiteForResearch(kSite);
    });
    begin(founding, kRate);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        // The site is given after begin(), which leaves secondIndex alone, and before day(), which
        // needs it at completion. It shares its change bit with the current item.
        w.research().secondIndex = kSite;
        w.research().changeWord |= Research::kItemChanged;
    });
    EXPECT_TRUE(m_world.clientAgrees());
    const std::size_t lines = chronicleSize();
    EXPECT_EQ(day(), 0u);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Research& research = w.research();
        // A completed site moves from the one set to the other; checking both finds an entry that
        // was copied but left behind.
        EXPECT_FALSE(w.researchSites().contains(kSite));
        EXPECT_TRUE(w.researchedSites().contains(kSite));
        EXPECT_EQ(research.remainingValues[founding], static_cast<float>(fullEffort));
        // Unlike the feature items, which stay named with effort 0, this one is released and gets
        // the rules' full effort back, so it can be started again for another site.
        EXPECT_EQ(research.currentIndex, kNone);
        EXPECT_EQ(research.secondIndex, kNone);
    });
    EXPECT_EQ(chronicleSize(), lines + 1);
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(ResearchTest, TheTownFoundingItemWithoutASiteOnlyWritesTheChronicle)
{
    const std::uint8_t founding = item(1, 1);
    begin(founding, kRate);
    Block block{};
    m_world.run([&](Server::ServerData&, Database::World& w) {
        block = blockOf(w.research());
        ASSERT_EQ(w.research().secondIndex, kNone);
    });
    const std::size_t lines = chronicleSize();
    EXPECT_EQ(day(), 0u);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Research& research = w.research();
        EXPECT_EQ(research.remainingValues[founding], 0.0f) << "not even the effort comes back";
        EXPECT_EQ(research.currentIndex, founding);
        EXPECT_EQ(blockOf(research), block);
        EXPECT_TRUE(w.researchedSites().isEmpty());
        ASSERT_EQ(w.chronicle().entries.size(), lines + 1);
        EXPECT_EQ(w.chronicle().entries.back().kind, kResearchChronicle);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- Shipyards ----

TEST_F(ResearchTest, AShipTypeItemAddsItsTypeToEveryYardWithItsResearchFlagOnly)
{
    // Item (2, 1) counts as researched without its feature bit: the refresh sets it.
    m_world.run([&](Server::ServerData&, Database::World& w) { w.research().remainingValues[item(2, 1)] = 0.0f; });
    complete(item(2, 0));
    m_world.run([](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(w.research().valueC, 0x40 | 0x80);
        const Database::Town& town0 = RuleWorld::town(w, 0);
        // In numbers, 0x107 with 0x8 and 0x10 added gives 0x11F; the high bit must survive.
        EXPECT_EQ(town0.shipYard->shortA(), kTown0Researched | 0x8 | 0x10) << "types 3 and 4 added, none taken";
        EXPECT_EQ(town0.shipYard->shortB(), Server::DbAccess::buildableShipTypes(server.context(), town0));
        const Database::ShipYard& yard1 = *RuleWorld::town(w, 1).shipYard;
        EXPECT_EQ(yard1.shortA(), kTown1Researched) << "no research flag";
        EXPECT_EQ(yard1.shortB(), kTown1Buildable);
        EXPECT_FALSE(RuleWorld::town(w, 2).shipYard) << "a town without a yard gets none";
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(ResearchTest, AYardUpgradedAfterAShipTypeItemTakesTheType)
{
    // Town 1's yard has no research flag yet, so this completion passes it by; the type has to
    // arrive later, with the upgrade.
    complete(item(2, 0));
    EXPECT_TRUE(m_world.clientAgrees());
    m_world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town1 = RuleWorld::town(w, 1);
        Database::Building* yardBuilding = nullptr;
        for (const auto& building : town1.buildings) {
            if (building->type == kShipYard) {
                yardBuilding = building.get();
            }
        }
        ASSERT_NE(yardBuilding, nullptr);
        yardBuilding->setState(1);
        Server::DbAccess::applyBuildingEffect(server, *yardBuilding);
        const Database::ShipYard& yard = *town1.shipYard;
        EXPECT_NE(yard.byteB(), 0) << "the research flag";
        // 0x3 with 0x7 and 0x8 makes 0xF: the upgrade brings the three low types, and the type
        // researched earlier is taken up in the same step.
        EXPECT_EQ(yard.shortA(), kTown1Researched | 0x7 | 0x8);
        EXPECT_EQ(yard.shortB(), Server::DbAccess::buildableShipTypes(server.context(), town1));
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(ResearchTest, ThePiratesChapterOpensTheFirstResearchedShipType)
{
    m_world.run([](Server::ServerData& server, Database::World& w) {
        // Called directly, with no research event and no item made current, so the feature bit
        // 0x40 and the ship type must come from this call alone.
        Server::ServerActionPlayerCreate::preparePirates(server, RuleWorld::trader(w, RuleWorld::Role::Player));
        EXPECT_EQ(w.research().valueC & 0x40, 0x40);
        // 0x107 becomes 0x10F: the same type that item (2, 0) brings, and again only for the yard
        // with the research flag.
        EXPECT_EQ(RuleWorld::town(w, 0).shipYard->shortA(), kTown0Researched | 0x8);
        EXPECT_EQ(RuleWorld::town(w, 1).shipYard->shortA(), kTown1Researched);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

} // namespace
