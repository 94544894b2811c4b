// What strikes a town and what it keeps count of: fire, plague and rats with their end and their
// chronicle lines, the weather's lines, the mayor and the balance sheet, the final rank, the
// market's figures from the offices, the fire protection, the carts and the metal for guns; and
// what the history's rows do to towns.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RowTable.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/Towns/Sovereign.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/Game/Chronicle.h"
#include "server/Towns/TownRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownValues.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Server::DbAccess::kWeatherDrought;
using Server::DbAccess::kWeatherSnow;
using Server::DbAccess::kWeatherSnowstorm;

// The world's current step in these tests. It is deliberately not a multiple of 256, so a
// chronicle line stamped with the day's start can be told from one stamped with the step itself.
constexpr std::uint32_t kNow = 100000;
// 100000 is 0x186A0, so clearing the low eight bits leaves 0x18600, or 99840: the first step of
// the 256-step day that kNow falls in. Chronicle lines are expected to carry this step.
constexpr std::uint32_t kDay = kNow & ~0xFFu;
constexpr std::uint8_t kCartDepot = 33;
constexpr std::uint8_t kFountainSmall = 35;
constexpr std::uint8_t kFountainBig = 36;
constexpr std::uint8_t kHospital = 38;
constexpr std::uint32_t kMetal = 8;

// Keeps the messages about traders and towns that the server queue delivered.
struct Heard {
    // The casts in both handlers are unchecked, so each handler may only be connected to a message
    // code whose message really is an ObjectMessage of that record type. TraderBecameMayor goes to
    // onTrader and TownRankRaised to onTown.
    void onTrader(const Core::Message& message)
    {
        const auto& about = static_cast<const Server::ObjectMessage<Database::Trader>&>(message);
        traders.push_back({about.record(), about.value()});
    }
    void onTown(const Core::Message& message)
    {
        towns.push_back(static_cast<const Server::ObjectMessage<Database::Town>&>(message).record());
    }
    // Each entry pairs the trader with the number sent along. For a new mayor that number is the
    // id of the town, which is how a test tells several appointments of one trader apart.
    std::vector<std::pair<Database::Trader*, std::int32_t>> traders;
    std::vector<Database::Town*> towns;
};

// Fixture for rules run directly on a server without clients. A test describes towns, traders and
// offices in a TestWorld, hands it to start(), calls a rule, then looks at the records, the event
// queue and the chronicle. Rules with a random outcome are checked by reading nextDraw() just
// before the call and repeating the arithmetic on that value.
class TownRulesTest : public ServerTest::ServerFixture {
protected:
    // The base class and the members are built before this body runs, so the singletons' library
    // already exists when the database types are registered in it.
    TownRulesTest() { Database::registerDatabaseTypes(m_singletons.library()); }
    // The body runs before m_singletons and the base class are destroyed, so the queues and the
    // world let go of their records while the singletons are still there.
    ~TownRulesTest() override
    {
        m_server.eventQueue().clear(); // the events go before their world
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // The planned world, run by the server from the step on; the events a new world brings are
    // cleared, so that the queue holds what the rules insert.
    Database::World& start(TestSupport::TestWorld& plan, std::uint32_t step = kNow, std::uint32_t difficulty = 1)
    {
        // The step and the difficulty have to be put into the plan before createWorld, because the
        // creator below ignores the arguments it is given and simply returns the built plan.
        plan.time(step);
        Database::RowTable sites;
        sites.rows.resize(8);
        plan.world().initializeSettings(sites, {}, 0, 0, 0, false);
        // The difficulty is a number from 0, the easiest, to 3 in these tests, shifted to its
        // place in the flags word. This call passes the shifted number alone, without other flags.
        plan.world().setSettingsFlags(difficulty << Database::World::kDifficultyShift);
        // The plan is captured by reference, so it has to be alive when the creator is called. The
        // tests keep it as a local beside the call to start().
        m_server.simulation().setWorldCreator(
            [&plan](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return plan.build(); });
        m_server.simulation().createWorld(step, {});
        m_server.eventQueue().clear();
        return *m_server.simulation().world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    // Towns are numbered in the order the plan added them. An index past the last one throws from
    // at() instead of reading beyond the list.
    Database::Town& town(std::size_t i) { return *world().towns().at(i); }

    // The town's stored events of the class with the steps the queue has them due at.
    template <class Stored>
    std::vector<std::pair<const Stored*, std::uint32_t>> queued()
    {
        // Fills in the order in which the queue visits its events. The stored pointers are
        // borrowed from the events, so they can be compared with the entries of a town's own event
        // list but must not be used after the event is gone.
        std::vector<std::pair<const Stored*, std::uint32_t>> found;
        m_server.eventQueue().forEach([&](const Server::Event& event) {
            // The cast selects by both the owner's type and the stored class. Events of other
            // kinds give null here and are passed over.
            if (const auto* db = dynamic_cast<const Server::DbEvent<Database::Town, Stored>*>(&event)) {
                found.emplace_back(db->stored(), event.dueStep());
            }
        });
        return found;
    }
    std::vector<std::uint8_t> chronicleKinds()
    {
        std::vector<std::uint8_t> kinds;
        for (const auto& entry : world().chronicle().entries) {
            kinds.push_back(entry.kind);
        }
        return kinds;
    }
    // The next value the server's generator will draw.
    std::uint32_t nextDraw()
    {
        // Drawing from a copy leaves the server's generator where it was. A rule called next
        // therefore gets this same value, and two equal results around a call show that the call
        // drew nothing.
        Core::MT19937 copy = m_server.random();
        return copy.nextUInt32();
    }
    // Adds a building without an owner at the default place. The reference stays useful to tests
    // that pass the building on, for example as the first one to burn.
    static Database::Building& addBuilding(Database::Town& town, std::uint8_t type, bool finished = true)
    {
        Database::Building& building = TestSupport::TestWorld::addBuilding(town, nullptr, type, {});
        // A building counts as unfinished while it has a construction record, so giving it one is
        // enough to keep it out of the fire protection.
        if (!finished) {
            building.construction = Database::BuildingConstruction::create();
        }
        return building;
    }

    TestSupport::FreshSingletons m_singletons;
};

// ---- Fire, plague and rats ----

TEST_F(TownRulesTest, AFireIsWeakerTheMoreCitizensTheFountainsCover)
{
    struct Case {
        std::uint32_t citizens;
        std::uint32_t big;
        std::uint32_t small;
        std::uint8_t strength;
    };
    // The strength is 20 less 15 times the covered share, and the share stops at one. A big
    // fountain covers 900 citizens and a small one 300. One small fountain for 1000 citizens gives
    // 15 x 300 / 1000 = 4.5, cut to 4, so 16. Two big and three small ones for 5000 give 8.1, cut
    // to 8, so 12. Without the limit, 1200 covered of 1000 would give less than 5.
    const Case cases[] = {
        {1000, 1, 1, 5},  // 1200 covered: all of them
        {1000, 0, 0, 20}, // nobody covered
        {1000, 0, 1, 16}, // 20 - 15 x 300 / 1000
        {5000, 2, 3, 12}, // 20 - 15 x 2700 / 5000
        {0, 0, 0, 20},    // no citizens count as one
        {0, 1, 0, 5},
    };
    TestSupport::TestWorld plan;
    // One town for each case, so every fire starts in a town without events and the stored list
    // can be expected to hold exactly one.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        plan.town({.market = true});
    }
    start(plan);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Database::Town& burning = town(i);
        burning.market()->setCountValue(c.citizens);
        for (std::uint32_t n = 0; n < c.big; ++n) {
            addBuilding(burning, kFountainBig);
        }
        for (std::uint32_t n = 0; n < c.small; ++n) {
            addBuilding(burning, kFountainSmall);
        }
        // Adding a building here does not update the town's fountain counts. They have to be taken
        // after the last fountain is added and before the fire starts.
        Server::DbAccess::countFireProtection(burning);
        Server::DbAccess::startTownFire(m_server, burning, nullptr);
        ASSERT_EQ(burning.dataPart->events.size(), 1u) << "case " << i;
        const auto* fire = dynamic_cast<Database::EventTownFire*>(burning.dataPart->events[0].get());
        // Stops the test if the town stored some other class of event, because the next line reads
        // through the pointer.
        ASSERT_NE(fire, nullptr) << "case " << i;
        EXPECT_EQ(fire->fireCounter, c.strength) << "case " << i;
    }
}

// Two towns differ in both things checked: the first has a starting building and its default mood,
// the second has no building and a mood exactly at the limit of 40.
TEST_F(TownRulesTest, AFireStartsAtItsBuildingNextStepAndDarkensTheMood)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town({.market = true});
    start(plan);
    Database::Building& first = addBuilding(town(0), 2);
    town(1).setPercentValue(40);

    Server::DbAccess::startTownFire(m_server, town(0), &first);
    Server::DbAccess::startTownFire(m_server, town(1), nullptr);

    EXPECT_NE(town(0).status.flagWord & Database::Town::kStatusFire, 0u);
    // The expected 41 follows from a starting mood of 61, less 20. The second town's mood of 40 is
    // not above the limit, so it is left alone rather than falling to 20.
    EXPECT_EQ(town(0).actAlq(), 41) << "a mood above 40 drops by 20";
    EXPECT_EQ(town(1).actAlq(), 40) << "a mood of 40 stays";
    const auto fires = queued<Database::EventTownFire>();
    ASSERT_EQ(fires.size(), 2u);
    EXPECT_EQ(fires[0].second, kNow + 1);
    // Compares addresses, not contents: the queued event must refer to the very object in the
    // town's list, so that changes made while the fire runs are seen in both places.
    EXPECT_EQ(fires[0].first, town(0).dataPart->events.at(0).get()) << "the queue runs the stored event";
    EXPECT_EQ(fires[0].first->stage, 0u);
    ASSERT_EQ(fires[0].first->lists[0].size(), 1u);
    EXPECT_EQ(fires[0].first->lists[0][0].get(), &first);
    EXPECT_TRUE(fires[1].first->lists[0].empty()) << "no first building";
    ASSERT_EQ(world().chronicle().entries.size(), 2u);
    // The entry is stamped with the day's start, 99840, and not with the current step 100000. The
    // 1 is the index of the second town and 26 the kind of line a fire writes.
    EXPECT_EQ(world().chronicle().entries[1], (Database::ChronicleEntry{kDay, 0, 0, 1, 26}));
}

// Both outbreaks set a bit in the town's status word and store an event that clears the same bit
// when it comes due. The test follows the bit, the event's clear mask and the random length of
// each.
TEST_F(TownRulesTest, PlagueAndRatsEndAfterTheirSpanWithTheirBitCleared)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town({.market = true});
    start(plan);

    const std::uint32_t plagueDraw = nextDraw();
    Server::DbAccess::startTownPlague(m_server, town(0));
    // Read only after the plague has started, since the plague's length has taken a value from the
    // same generator by then. Read earlier, it would be the plague's number and the rats' due step
    // would not match.
    const std::uint32_t ratsDraw = nextDraw();
    Server::DbAccess::startTownRats(m_server, town(1));

    EXPECT_NE(town(0).status.flagWord & 0x2, 0u);
    EXPECT_NE(town(1).status.flagWord & 0x4, 0u);
    EXPECT_EQ(chronicleKinds(), (std::vector<std::uint8_t>{12, 21}));
    EXPECT_EQ(world().chronicle().entries[0].extra, 0);
    EXPECT_EQ(world().chronicle().entries[1].extra, 1) << "the town's index";
    const auto ends = queued<Database::EventTownStatus>();
    ASSERT_EQ(ends.size(), 2u);
    // Looks an end up by its due step, because the test does not rely on the order in which the
    // queue visits its events.
    const auto byDue = [&](std::uint32_t due) {
        for (const auto& [stored, at] : ends) {
            if (at == due) {
                return stored;
            }
        }
        // A lambda with a deduced return type needs the same type at every return, and a bare
        // nullptr would not match the pointer returned above.
        return static_cast<const Database::EventTownStatus*>(nullptr);
    };
    // The plague lasts 3840 steps plus a remainder below 3840, so from 15 days to one step short
    // of 30. With kNow at 100000 it ends between steps 103840 and 107679.
    const auto* plague = byDue(kNow + 3840 + plagueDraw % 3840);
    // Rats last 2048 steps plus the low eleven bits of the draw, so from 8 days to one step short
    // of 16. That puts their end between steps 102048 and 104095.
    const auto* rats = byDue(kNow + 2048 + (ratsDraw & 2047));
    ASSERT_NE(plague, nullptr);
    ASSERT_NE(rats, nullptr);
    // The mask equals the bit found in the status word above. If the two differed, the town would
    // keep its plague after the end event had run.
    EXPECT_EQ(plague->clearBits, 0x2u);
    EXPECT_EQ(rats->clearBits, 0x4u);
    EXPECT_EQ(town(0).dataPart->events.at(0).get(), plague);
    EXPECT_EQ(town(1).dataPart->events.at(0).get(), rats);
}

// The second start must stop before it has any effect: no event, no chronicle line, no draw from
// the generator, no food eaten and no further drop of the mood. Everything is measured after the
// first outbreak and compared after the second.
TEST_F(TownRulesTest, ASecondOutbreakChangesNothing)
{
    using Start = void (*)(Server::ServerData&, Database::Town&);
    // The fire takes one argument more than the others. The lambda captures nothing, so it
    // converts to the same plain function pointer type and fits in the table.
    const std::pair<const char*, Start> outbreaks[] = {
        {"plague", &Server::DbAccess::startTownPlague},
        {"rats", &Server::DbAccess::startTownRats},
        {"fire", [](Server::ServerData& server, Database::Town& town) {
             Server::DbAccess::startTownFire(server, town, nullptr);
         }},
    };
    for (const auto& [what, outbreak] : outbreaks) {
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        start(plan);
        // Gives the rats something to eat. At difficulty 1 a second helping would lower the amount
        // again and be noticed below.
        town(0).market()->setGoods(2, 100, 5.0f);
        outbreak(m_server, town(0));
        const std::uint32_t grain = town(0).market()->amount(2);
        const std::uint8_t mood = town(0).actAlq();
        const std::uint32_t draw = nextDraw();

        outbreak(m_server, town(0));
        EXPECT_EQ(town(0).dataPart->events.size(), 1u) << what;
        EXPECT_EQ(m_server.eventQueue().size(), 1u) << what;
        EXPECT_EQ(world().chronicle().entries.size(), 1u) << what;
        EXPECT_EQ(nextDraw(), draw) << what << ": nothing drawn";
        EXPECT_EQ(town(0).market()->amount(2), grain) << what << ": the rats eat once";
        EXPECT_EQ(town(0).actAlq(), mood) << what;
        // Removes this round's events while their town still exists, because the next round starts
        // a new world in the same server.
        m_server.eventQueue().clear();
    }
}

TEST_F(TownRulesTest, NothingBreaksOutInATownWithoutAWorld)
{
    // A town that belongs to no world has no chronicle to write to. The rules have to notice this
    // before they set a bit, queue an event or send anything to the clients, which the three
    // checks below cover in turn.
    const auto lonely = Core::makeRef<Database::Town>();
    Server::DbAccess::startTownPlague(m_server, *lonely);
    Server::DbAccess::startTownRats(m_server, *lonely);
    Server::DbAccess::startTownFire(m_server, *lonely, nullptr);
    EXPECT_EQ(lonely->status.flagWord, 0u);
    EXPECT_TRUE(m_server.eventQueue().empty());
    EXPECT_TRUE(flush().empty());
}

TEST_F(TownRulesTest, RatsEatTheFoodOfMarketOfficesAndConvoysInTownByTheDifficulty)
{
    // The percentages eaten at difficulty 0, 1 and 2. The table has no fourth entry, and the cases
    // expect difficulty 3 to take everything.
    m_rules->gameRules.ratStarts = {10, 30, 50};
    struct Case {
        std::uint32_t difficulty;
        std::uint32_t left; // of 200 units
    };
    // Of 200 units, 10 per cent leaves 180, 30 per cent leaves 140 and 50 per cent leaves 100. At
    // difficulty 3 nothing is left.
    const Case cases[] = {{0, 180}, {1, 140}, {2, 100}, {3, 0}};
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        plan.town({.market = true})
            .town({.market = true})
            .trader({.home = 0})
            .office(0, 0)
            .office(0, 1)
            .convoy({.owner = 0, .town = 0, .cargo = true})
            .convoy({.owner = 0, .cargo = true});
        // The references are taken from the plan but used after start(). This works because the
        // built world is made of the plan's own records.
        Database::Office& office = plan.officeAt(0);
        Database::Office& elsewhere = plan.officeAt(1);
        Database::Convoy& docked = plan.convoyAt(0);
        Database::Convoy& atSea = plan.convoyAt(1);
        start(plan, kNow, c.difficulty);
        // The offices get their storage only now, after the world has been built, so that the test
        // can fill it and read it directly.
        office.storage = Core::makeRef<Database::LimitedContainer>();
        elsewhere.storage = Core::makeRef<Database::LimitedContainer>();
        // The first three stores are in the stricken town: its market, the office there and the
        // convoy lying there. The last three are their counterparts elsewhere, which must stay
        // untouched. The check below relies on this order through s < 3.
        std::vector<Database::GoodsContainer*> stores = {town(0).market(), office.storage.get(), docked.cargo(),
                                                         town(1).market(), elsewhere.storage.get(), atSea.cargo()};
        for (Database::GoodsContainer* store : stores) {
            // Goods 2, 12, 14 and 17 are the ones rats eat. Good 0, the wood, is put in beside
            // them to show that other goods are spared.
            for (const std::uint32_t good : {0u, 2u, 12u, 14u, 17u}) {
                store->setGoods(good, 200, 3.0f);
            }
        }

        Server::DbAccess::startTownRats(m_server, town(0));

        for (std::size_t s = 0; s < stores.size(); ++s) {
            const bool inTown = s < 3;
            for (const std::uint32_t good : {2u, 12u, 14u, 17u}) {
                EXPECT_EQ(stores[s]->amount(good), inTown ? c.left : 200u)
                    << "difficulty " << c.difficulty << ", store " << s << ", good " << good;
            }
            EXPECT_EQ(stores[s]->amount(0), 200u) << "rats leave the wood";
        }
        m_server.eventQueue().clear();
    }
}

// spoilGoods is the step that takes a percentage of the food from one store. It also has to keep
// the store's total in agreement with the amounts and to mark the goods it handled.
TEST_F(TownRulesTest, SpoiledGoodsLeaveTheirShareOrNothingAndNoPrice)
{
    struct Case {
        std::uint32_t percent;
        std::uint32_t amount;
        std::uint32_t left;
        float price; // after, from 4.0
    };
    // The loss is cut to whole units: 50 per cent of 1 is 0.5, so the unit stays. A store left at
    // zero loses its price, even when it was empty to begin with. 3000000000 x 100 does not fit in
    // 32 bits, so a product formed in that width would give a wrong loss.
    const Case cases[] = {
        {30, 100, 70, 4.0f},  // a share goes, the price stays
        {100, 100, 0, 0.0f},  // everything goes, and the price with it
        {50, 1, 1, 4.0f},     // half a unit spoils nothing
        {0, 0, 0, 0.0f},      // an empty store has no price
        {100, 3000000000, 0, 0.0f}, // no overflow on the way
    };
    for (const Case& c : cases) {
        const auto store = Core::makeRef<Database::GoodsContainer>();
        Database::GoodsContainer& goods = *store;
        goods.setGoods(0, 50, 1.0f);
        for (const std::uint32_t good : {2u, 12u, 14u, 17u}) {
            goods.setGoods(good, c.amount, 4.0f);
        }
        // Filling the store marks the goods as changed. Without clearing the marks, the check of
        // the change bits could not tell what spoilGoods marked itself.
        goods.clearChangeBits();
        const std::uint64_t total = goods.total();

        Server::DbAccess::spoilGoods(goods, c.percent);

        for (const std::uint32_t good : {2u, 12u, 14u, 17u}) {
            EXPECT_EQ(goods.amount(good), c.left) << c.percent << "% of " << c.amount;
            EXPECT_EQ(goods.price(good), c.price) << c.percent << "% of " << c.amount;
        }
        // Four stocks of 3000000000 add up to more than 32 bits hold. The loss is worked out in 64
        // bits and the result cut to 32, so the comparison holds even where the total has wrapped.
        // In that case the 50 units of good 0 remain.
        EXPECT_EQ(goods.total(), static_cast<std::uint32_t>(total - 4 * (std::uint64_t{c.amount} - c.left)));
        // All four food goods are marked in each case, including those where the amount did not
        // change, such as half a unit or an empty store.
        EXPECT_EQ(goods.changeBits(), (1u << 2) | (1u << 12) | (1u << 14) | (1u << 17)) << "the food goods' bits alone";
        EXPECT_EQ(goods.amount(0), 50u);
    }
}

// ---- Weather ----

TEST_F(TownRulesTest, TheChronicleNotesDroughtStormColdAndSnowstorm)
{
    struct Case {
        const char* what;
        std::uint32_t difficulty;
        std::uint8_t current;
        std::uint8_t type;
        std::optional<std::uint8_t> entry;
        std::uint8_t weather; // afterwards
    };
    const Case cases[] = {
        {"drought", 1, 3, kWeatherDrought, 24, 0},
        {"storm", 1, 3, 6, 25, 6},
        {"cold sun", 1, 3, 7, 59, 7},
        {"snow", 2, 5, kWeatherSnow, 59, 9},
        {"snow at the easiest level", 0, 3, kWeatherSnow, std::nullopt, 9},
        {"colder still", 1, 8, kWeatherSnow, std::nullopt, 9},
        {"snowstorm", 1, 3, kWeatherSnowstorm, 19, 10},
        {"snowstorm at the easiest level", 0, 3, kWeatherSnowstorm, std::nullopt, kWeatherSnow},
        {"the same drought", 1, 0, kWeatherDrought, std::nullopt, 0},
        {"rain", 1, 0, 3, std::nullopt, 3},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        start(plan, kNow, c.difficulty);
        // Written straight into the record, so that the earlier weather leaves no line of its own
        // in the chronicle.
        town(0).status.statusType = c.current;

        Server::DbAccess::setTownWeather(m_server.context(), town(0), c.type, kNow + 5000);

        const auto expected = c.entry ? std::vector<std::uint8_t>{*c.entry} : std::vector<std::uint8_t>{};
        EXPECT_EQ(chronicleKinds(), expected) << c.what;
        EXPECT_EQ(town(0).status.statusType, c.weather) << c.what;
        // The end step is taken over in all cases, also where the weather stays the same or a
        // storm is weakened to snow.
        EXPECT_EQ(town(0).status.value, kNow + 5000) << c.what;
    }
}

TEST_F(TownRulesTest, AColdSpellIsWrittenDownOnceInHalfAYear)
{
    struct Case {
        std::uint32_t lastAgo; // steps since the last cold spell's line
        bool written;
    };
    // The limit is 46080 steps, which is 180 days of 256 steps. A line exactly that old no longer
    // holds the new one back, while one step less still does.
    const Case cases[] = {{46079, false}, {46080, true}, {256, false}};
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        start(plan);
        // Puts the earlier cold spell's line in the chronicle. It is of kind 59, the kind that is
        // looked for, so when the new line is held back the list stays at one entry.
        world().addChronicleEntry({kNow - c.lastAgo, 0, 0, 0, 59});
        // Weather 3 is not cold, so the change to 8 is the start of a cold spell. Only the age of
        // the old line can then decide whether it is written down.
        town(0).status.statusType = 3;
        Server::DbAccess::setTownWeather(m_server.context(), town(0), 8, kNow + 5000);
        EXPECT_EQ(world().chronicle().entries.size(), c.written ? 2u : 1u) << c.lastAgo << " steps ago";
    }
}

// ---- The mayor ----

TEST_F(TownRulesTest, APlayerMayorGetsABalanceSheetAndOthersLoseIt)
{
    // The first town has no balance sheet and the other three start with one. That covers creating
    // it, dropping it for a computer merchant, dropping it for no mayor, and keeping it for a
    // player.
    TestSupport::TestWorld plan;
    plan.town({.market = true})
        .town({.market = true, .mayorBalance = true})
        .town({.market = true, .mayorBalance = true})
        .town({.market = true, .mayorBalance = true})
        .trader({.home = 0, .player = true})
        .trader({.kind = Database::Trader::kComputerMerchant, .home = 0});
    start(plan);
    Database::Trader& player = *world().traders().at(0);
    Database::Trader& merchant = *world().traders().at(1);
    m_server.translation().getId(town(0));
    Heard heard;
    const auto traders = m_server.messages().connect(
        Server::serverMessageId(Server::MessageCode::TraderBecameMayor), &heard, &Heard::onTrader);
    // Clears what building the player marked, so that the check of the change bits further down
    // sees the appointment alone.
    player.playerData->clearChangeBits();

    // Must be read before the first appointment, because creating the balance sheet takes this
    // value for its rate.
    const std::uint32_t draw = nextDraw();
    Server::DbAccess::setTownMayor(2, m_server, town(0), &player);
    Server::DbAccess::setTownMayor(2, m_server, town(1), &merchant);
    Server::DbAccess::setTownMayor(2, m_server, town(2), nullptr);
    const std::uint32_t untouched = nextDraw();
    Server::DbAccess::setTownMayor(2, m_server, town(3), &player);
    EXPECT_EQ(nextDraw(), untouched) << "a player mayor keeps the balance the town has";
    flush();
    // The messages are only collected while the rules run and reach the listener here. Before this
    // call the list in heard is empty.
    m_server.messages().dispatchAll();

    ASSERT_TRUE(town(0).mayorBalance);
    // The two low bits of the draw are added to 4, so the rate of a new balance sheet is 4, 5, 6
    // or 7.
    EXPECT_EQ(town(0).mayorBalance->rate(), 4 + (draw & 3));
    EXPECT_FALSE(town(1).mayorBalance) << "a computer mayor";
    EXPECT_FALSE(town(2).mayorBalance) << "no mayor";
    EXPECT_TRUE(town(3).mayorBalance);
    EXPECT_EQ(town(0).getResidentTrader(), &player);
    EXPECT_EQ(town(1).getResidentTrader(), &merchant);
    EXPECT_EQ(town(2).getResidentTrader(), nullptr);
    // Holding the office once sets the lowest bit in the player's own data. The next check makes
    // sure that this is the only field marked for sending.
    EXPECT_EQ(player.playerData->byteD() & 0x1, 0x1) << "the player has been a mayor";
    EXPECT_EQ(player.playerData->changeBits(), Database::PlayerData::kByteDChanged);
    EXPECT_EQ(heard.traders, (std::vector<std::pair<Database::Trader*, std::int32_t>>{
                                 {&player, static_cast<std::int32_t>(town(0).id())},
                                 {&merchant, static_cast<std::int32_t>(town(1).id())},
                                 {&player, static_cast<std::int32_t>(town(3).id())}}))
        << "nobody hears of a town without a mayor";
}

// ---- The final rank ----

TEST_F(TownRulesTest, ATownRaisedToTheFinalRankEndsItsElderTask)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town({.market = true}).town({.market = true});
    start(plan);
    // Adds a task to the world and returns a bare pointer to it. The world's list holds its own
    // reference, so the pointer stays usable after the local one is gone, for as long as the task
    // remains in the list.
    const auto task = [&](std::uint32_t kind, std::uint32_t parameter) {
        auto event = Core::makeRef<Database::EventWorldEldermanEvent>();
        event->taskKind = kind;
        event->valueA = parameter;
        event->stage = 0;
        world().worldEvents().emplace_back(event.get());
        return event.get();
    };
    // Two decoys stand before the real task in the list: one of another kind for the same town,
    // and one of the right kind for town 0. Only kind 11 together with valueA equal to the town's
    // index may be ended, so a search that compares just one of the two would stop at the wrong
    // entry.
    Database::EventWorldEldermanEvent* otherKind = task(12, 1);
    Database::EventWorldEldermanEvent* otherTown = task(11, 0);
    Database::EventWorldEldermanEvent* ours = task(11, 1);
    town(1).setRankValue(2);
    town(1).setMarkerCount(3);
    // This town already has the final rank. Raising it again must write no line, send no message
    // and leave its record alone.
    town(2).setRankValue(3);
    Heard heard;
    const auto towns =
        m_server.messages().connect(Server::serverMessageId(Server::MessageCode::TownRankRaised), &heard, &Heard::onTown);
    // Comes after the setters above, which mark the rank as changed themselves. The mark checked
    // below is then the work of raiseTownToRank3.
    town(1).clearChangeBits();

    Server::DbAccess::raiseTownToRank3(m_server, town(1));
    Server::DbAccess::raiseTownToRank3(m_server, town(2));
    m_server.messages().dispatchAll();

    EXPECT_EQ(town(1).rankValue(), 3u);
    EXPECT_NE(town(1).changeBits() & Database::Town::kRankValueChanged, 0u);
    EXPECT_EQ(town(1).markerCount(), 0);
    EXPECT_EQ(chronicleKinds(), (std::vector<std::uint8_t>{8})) << "a town at the final rank stays as it is";
    EXPECT_EQ(heard.towns, (std::vector<Database::Town*>{&town(1)}));
    // Stage 5 ends the task. The two decoys must still be at stage 0.
    EXPECT_EQ(ours->stage, 5u);
    EXPECT_EQ(otherKind->stage, 0u);
    EXPECT_EQ(otherTown->stage, 0u);
    EXPECT_FALSE(flush().empty()) << "the task's new stage goes to the clients";
}

// ---- The market's figures ----

TEST_F(TownRulesTest, TheMarketCountsTheOfficesWorkersHousesAndTotals)
{
    // The number of tenants in a house. The three offices have 1 + 2 + 3 = 6 houses and 10 + 20 +
    // 30 = 60 in shortB, so the market should arrive at 36 and 360.
    m_rules->tradeSystem.tenants = 6;
    TestSupport::TestWorld plan;
    plan.town({.market = true})
        .trader({.kind = Database::Trader::kHumanPlayer, .home = 0})
        .trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
        .trader({.kind = Database::Trader::kTownTrader, .home = 0})
        .office(0, 0)
        .office(1, 0)
        .office(2, 0);
    // Pointers into the offices of the plan, so that their settings can be written after the world
    // has started.
    std::array<Database::OfficeSettings*, 3> settings = {&plan.officeAt(0).settings, &plan.officeAt(1).settings,
                                                         &plan.officeAt(2).settings};
    start(plan);
    Database::TradeContainer& market = *town(0).market();
    // Player: wood in two slots; merchant: wood and grain; town trader: grain and an empty slot.
    settings[0]->slotGood = {0, 0, 20, 20, 20};
    // The 99 workers stand in a slot whose good is 20, which means no good, so they must not be
    // counted. The town trader's 50 further down are left out for the same reason.
    settings[0]->worker = {10, 5, 99, 0, 0};
    settings[1]->slotGood = {0, 2, 20, 20, 20};
    settings[1]->worker = {1, 7, 0, 0, 0};
    settings[2]->slotGood = {2, 20, 20, 20, 20};
    settings[2]->worker = {3, 50, 0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        settings[i]->houses = static_cast<std::uint16_t>(i + 1);
        settings[i]->shortB = static_cast<std::uint16_t>(10 * (i + 1));
        settings[i]->renters.values = {static_cast<std::uint32_t>(i), 100, 1000};
    }
    market.setCountValue(500);
    // Four grain workers are already known to the market. Only the six beyond them count as new
    // when citizens are added.
    market.setCountA(2, 4);
    // The setters above mark their fields as well, so the marks are cleared right before the
    // recount.
    market.clearSecondChangeBits();

    Server::DbAccess::recountTownTotals(*m_rules, town(0));

    // Wood has 10 + 5 workers with the player and 1 with the merchant, 16 in all. Grain has 7 with
    // the merchant and 3 with the town trader, so 10. The second count leaves out the human
    // player's office, which brings wood down to 1.
    EXPECT_EQ(market.countA(0), 16);
    EXPECT_EQ(market.countA(2), 10);
    EXPECT_EQ(market.countB(0), 1) << "the town's own producers alone";
    EXPECT_EQ(market.countB(2), 10);
    // 500 citizens, 64 for the 16 new wood workers and 24 for the 6 new grain workers make 588.
    EXPECT_EQ(market.countValue(), 500u + 4 * 16 + 4 * 6) << "four citizens for each new worker";
    EXPECT_EQ(market.valueA(), 6u * 6);
    EXPECT_EQ(market.valueB(), 6u * 60);
    EXPECT_EQ(market.threeValue(0), 3u);
    EXPECT_EQ(market.threeValue(1), 300u);
    EXPECT_EQ(market.threeValue(2), 3000u);
    // Bits 0 and 2 stand for the two goods whose workers changed. The remaining bits belong to the
    // other figures altered by this recount.
    EXPECT_EQ(market.secondChangeBits(), (1u << 0) | (1u << 2) | 0x200000u | 0x400000u | 0x800000u | 0x2000000u |
                                             0x4000000u | 0x8000000u);
    // The size class kept in the world's marker index has to follow the new number of citizens.
    // Otherwise the index would still show the size from before the recount.
    EXPECT_EQ(world().markerIndex().marker(0) & Database::TownMarkerIndex::kSizeClassMask,
              Database::TownMarkerIndex::sizeClassOf(market.countValue()));

    market.clearSecondChangeBits();
    Server::DbAccess::recountTownTotals(*m_rules, town(0));
    EXPECT_EQ(market.secondChangeBits(), 0u) << "nothing changed, nothing marked";
}

TEST_F(TownRulesTest, CitizensLeavingWithTheirWorkNeverGoBelowNone)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    Database::TradeContainer& market = *town(0).market();
    market.setCountValue(30);
    // The market remembers 50 workers while the town has no office, so the recount finds none and
    // takes 200 citizens from 30. The count is unsigned and would wrap to a huge number if it were
    // not stopped at zero.
    market.setCountA(5, 50); // workers the town has no office for any more

    Server::DbAccess::recountTownTotals(*m_rules, town(0));

    EXPECT_EQ(market.countA(5), 0);
    EXPECT_EQ(market.countValue(), 0u) << "30 - 4 x 50 stops at none";
}

// ---- Fire protection ----

TEST_F(TownRulesTest, FireProtectionCountsTheFinishedFountainsAndHospitals)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    Database::Town& protectedTown = town(0);
    addBuilding(protectedTown, kFountainBig);
    // The only unfinished building in the list. It is a second big fountain, so counting it would
    // give 2 instead of 1.
    addBuilding(protectedTown, kFountainBig, false);
    addBuilding(protectedTown, kFountainSmall);
    addBuilding(protectedTown, kFountainSmall);
    addBuilding(protectedTown, kHospital);
    // A finished building of a type that gives no protection, which must appear in none of the
    // three counts.
    addBuilding(protectedTown, kCartDepot);
    protectedTown.clearChangeBits();

    Server::DbAccess::countFireProtection(protectedTown);
    EXPECT_EQ(Shared::DbAccess::TownValues::fireProtection(protectedTown, 0), 1) << "the unfinished one waits";
    EXPECT_EQ(Shared::DbAccess::TownValues::fireProtection(protectedTown, 1), 2);
    EXPECT_EQ(protectedTown.status.byteC, 1) << "the hospitals";
    EXPECT_NE(protectedTown.changeBits() & Database::Town::kStatusChanged, 0u);
    // Two bits are involved. A change of the fountains sets 0x80 and a change of the hospitals
    // sets 0x100, as the last check of this test shows by changing the fountains alone.
    EXPECT_EQ(protectedTown.status.changeWord & 0x180u, 0x180u);

    protectedTown.clearChangeBits();
    // The status block keeps its own record of changes beside the town's, and clearing one does
    // not clear the other. Both have to be empty before the second count.
    protectedTown.status.changeWord = 0;
    Server::DbAccess::countFireProtection(protectedTown);
    EXPECT_EQ(protectedTown.changeBits(), 0u) << "the same counts mark nothing";
    EXPECT_EQ(protectedTown.status.changeWord, 0u);

    // With the two already there this makes 302 small fountains. Cut to eight bits that would be
    // 46, so the count has to stop at 255 instead.
    for (int i = 0; i < 300; ++i) {
        addBuilding(protectedTown, kFountainSmall);
    }
    Server::DbAccess::countFireProtection(protectedTown);
    EXPECT_EQ(Shared::DbAccess::TownValues::fireProtection(protectedTown, 1), 255) << "a count keeps to its byte";
    EXPECT_EQ(protectedTown.status.changeWord, 0x80u) << "the hospitals stay as they were";
}

// ---- Carts ----

TEST_F(TownRulesTest, TheNextCartNeedsHalfTheRecipeAndTheRulesDays)
{
    m_rules->tradeSystem.cart.capacity = 100; // 0.5 x 2.5 x 10 days
    m_rules->tradeSystem.cart.constructionAmounts = {1, 2, 3, 0, 498, 499, 1000, 60};
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    town(0).clearChangeBits();

    Server::DbAccess::prepareNextCart(*m_rules, town(0));

    // Half of each amount, rounded up and limited to 250: 1 gives 1, 3 gives 2, 498 gives 249, 499
    // gives 250, and 1000 gives 250 instead of 500.
    const std::array<std::uint8_t, 8> needed = {1, 1, 2, 0, 249, 250, 250, 30};
    EXPECT_EQ(town(0).cartOrders.slots, needed);
    // Counts the slots that still need something. The fourth slot needs nothing, so it is seven of
    // eight.
    EXPECT_EQ(town(0).cartOrders.usedSlots, 7);
    // The 12.5 days of the formula are cut to 12 whole ones.
    EXPECT_EQ(town(0).cartOrders.countdown, 12);
    EXPECT_NE(town(0).changeBits() & Database::Town::kCartOrdersChanged, 0u);
}

TEST_F(TownRulesTest, TheMarketGivesWhatItHasOfTheCartsMaterials)
{
    struct Case {
        const char* what;
        std::uint8_t good;
        std::uint8_t needed;
        std::uint32_t stock;
        std::uint8_t stillNeeded;
        std::uint32_t stockLeft;
        float price; // afterwards, from 8.0
    };
    // Each row fills one slot of the recipe. The market hands over the smaller of stock and need,
    // and a good sold out this way loses its price. Good 20 stands for no good at all, so its need
    // is simply dropped. A slot that needs nothing leaves the market alone.
    const Case cases[] = {
        {"more than needed", 0, 10, 25, 0, 15, 8.0f},
        {"just enough", 1, 10, 10, 0, 0, 0.0f},
        {"too little", 2, 10, 4, 6, 0, 0.0f},
        {"none", 3, 10, 0, 10, 0, 8.0f},
        {"no good", 20, 10, 0, 0, 0, 8.0f},
        {"not needed", 4, 0, 30, 0, 30, 8.0f},
    };
    auto& cart = m_rules->tradeSystem.cart;
    std::array<std::uint8_t, 8> needed = {};
    for (std::size_t slot = 0; slot < std::size(cases); ++slot) {
        cart.constructionGoods[slot] = cases[slot].good;
        needed[slot] = cases[slot].needed;
    }
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    Database::TradeContainer& market = *town(0).market();
    for (const Case& c : cases) {
        // Good 20 is not a stock of the market, so it must not be used as an index here or in the
        // checks below.
        if (c.good < 20) {
            market.setGoods(c.good, c.stock, c.stock > 0 ? 8.0f : 0.0f);
        }
    }
    market.setGoods(3, 0, 8.0f); // an old price on an empty stock
    // Starts the order with seven days left, so a day that is wrongly counted would show up as 6.
    town(0).setCartOrder(7, needed);

    Server::DbAccess::collectCartGoods(*m_rules, town(0), true);

    for (std::size_t slot = 0; slot < std::size(cases); ++slot) {
        const Case& c = cases[slot];
        EXPECT_EQ(town(0).cartOrders.slots[slot], c.stillNeeded) << c.what;
        if (c.good < 20) {
            EXPECT_EQ(market.amount(c.good), c.stockLeft) << c.what;
            if (c.stock > 0) {
                EXPECT_EQ(market.price(c.good), c.price) << c.what;
            }
        }
    }
    EXPECT_EQ(market.price(3), 0.0f) << "an empty stock loses its price";
    // Still missing are 6 of the third slot's material and all 10 of the fourth's.
    EXPECT_EQ(town(0).cartOrders.usedSlots, 2);
    EXPECT_EQ(town(0).cartOrders.countdown, 7) << "a day counts only once nothing is missing";

    // Refills the two goods that were short, so the next call can complete the order.
    market.setGoods(2, 100, 8.0f);
    market.setGoods(3, 100, 8.0f);
    // The last argument says whether a day has passed. Without it the goods are still collected,
    // but the countdown stands still.
    Server::DbAccess::collectCartGoods(*m_rules, town(0), false);
    EXPECT_EQ(town(0).cartOrders.usedSlots, 0);
    EXPECT_EQ(town(0).cartOrders.countdown, 7) << "without the day";
    Server::DbAccess::collectCartGoods(*m_rules, town(0), true);
    EXPECT_EQ(town(0).cartOrders.countdown, 6);
    // At zero the countdown has to stay there. The field is unsigned, and one more step down would
    // wrap it round.
    town(0).setCartCountdown(0);
    Server::DbAccess::collectCartGoods(*m_rules, town(0), true);
    EXPECT_EQ(town(0).cartOrders.countdown, 0);
}

TEST_F(TownRulesTest, ACartIsOrderedOnlyWhereThereIsACartDepot)
{
    m_rules->tradeSystem.cart.capacity = 100;
    // Only the first slot names a good. Half of its 40 units is 20, so starting one cart takes the
    // market's wood from 100 to 80.
    m_rules->tradeSystem.cart.constructionGoods = {0, 20, 20, 20, 20, 20, 20, 20};
    m_rules->tradeSystem.cart.constructionAmounts = {40, 0, 0, 0, 0, 0, 0, 0};
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town({.market = true});
    start(plan);
    addBuilding(town(1), kCartDepot);
    town(0).market()->setGoods(0, 100, 2.0f);
    town(1).market()->setGoods(0, 100, 2.0f);
    town(0).clearChangeBits();

    // Without a depot the order is refused before anything is touched. The three checks after it
    // cover the number of carts, the stock and the change marks.
    EXPECT_FALSE(Server::DbAccess::orderCart(*m_rules, town(0)));
    EXPECT_EQ(town(0).cartOrders.carts, 0);
    EXPECT_EQ(town(0).market()->amount(0), 100u);
    EXPECT_EQ(town(0).changeBits(), 0u);

    EXPECT_TRUE(Server::DbAccess::orderCart(*m_rules, town(1)));
    EXPECT_EQ(town(1).cartOrders.carts, 1);
    EXPECT_EQ(town(1).cartOrders.countdown, 12);
    EXPECT_EQ(town(1).market()->amount(0), 80u) << "the first cart's wood is collected at once";
    EXPECT_EQ(town(1).cartOrders.usedSlots, 0);

    // The second order only raises the number of carts. The materials are gathered for one cart at
    // a time, so no more wood leaves the market now.
    EXPECT_TRUE(Server::DbAccess::orderCart(*m_rules, town(1)));
    EXPECT_EQ(town(1).cartOrders.carts, 2);
    EXPECT_EQ(town(1).market()->amount(0), 80u) << "a queued cart waits for its turn";

    // 65535 is the largest number a 16-bit count holds. A further order is still accepted, but the
    // number stays there instead of wrapping to zero.
    town(1).setCarts(65535);
    EXPECT_TRUE(Server::DbAccess::orderCart(*m_rules, town(1)));
    EXPECT_EQ(town(1).cartOrders.carts, 65535);
}

// ---- Guns ----

TEST_F(TownRulesTest, TheShipyardTakesTheMetalForTheNewGuns)
{
    Shared::ShipTypeData type;
    for (const float group : {0.0f, 1.0f, 1.0f, 2.0f, 2.0f, 2.0f}) {
        type.gunPositions.push_back({0.0f, 0.0f, 0.0f, group});
    }
    m_rules->shipTypes = {type};
    // The rows are indexed by the level, and the second number is the metal for one gun: 3 at
    // level 1 and 5 at level 2.
    m_rules->upgradeTables.shipUpgrades = {{100, 0}, {110, 3}, {120, 5}};
    struct Case {
        const char* what;
        std::uint8_t shipType;
        std::uint32_t level;
        bool shipYard;
        std::uint32_t stock;
        std::uint32_t left;
        float price; // from 9.0
    };
    // Two guns are paid for at either level, so 100 units drop to 94 at level 1 and to 90 at level
    // 2. If the stock is just enough, the price stays although nothing is left. If it is short,
    // what is there is taken and the price goes to zero. Level 0, a level without a row, an
    // unknown ship type and a town without a shipyard cost nothing.
    const Case cases[] = {
        {"level 1: two guns more", 0, 1, true, 100, 100 - 2 * 3, 9.0f},
        {"level 2: two guns more", 0, 2, true, 100, 100 - 2 * 5, 9.0f},
        {"just enough", 0, 2, true, 10, 0, 9.0f},
        {"too little", 0, 2, true, 7, 0, 0.0f},
        {"level 0", 0, 0, true, 100, 100, 9.0f},
        {"past the levels", 0, 3, true, 100, 100, 9.0f},
        {"unknown type", 1, 1, true, 100, 100, 9.0f},
        {"no shipyard", 0, 1, false, 100, 100, 9.0f},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        start(plan);
        // Attaches a yard to the town only where the case asks for one, because the rule charges
        // no metal without it.
        if (c.shipYard) {
            auto yard = Core::makeRef<Database::ShipYard>();
            yard->initialize(&town(0));
            town(0).attachShipYard(yard.get());
        }
        Database::TradeContainer& market = *town(0).market();
        market.setGoods(kMetal, c.stock, 9.0f);

        Server::DbAccess::consumeGunMetal(*m_rules, c.shipType, town(0), c.level);

        EXPECT_EQ(market.amount(kMetal), c.left) << c.what;
        EXPECT_EQ(market.price(kMetal), c.price) << c.what;
        // Metal is the only good in this market, so the total has to equal what is left of it.
        // This catches a rule that lowers the amount without the total.
        EXPECT_EQ(market.total(), c.left) << c.what;
    }
}

// ---- The history's rows ----

TEST_F(TownRulesTest, TheHistoryBringsPlagueRatsDroughtAndFire)
{
    struct Case {
        std::uint8_t action;
        std::uint32_t statusBit;
        std::uint8_t entry;
    };
    // The actions start plague, rats, fire and a drought, in this order. The drought has no status
    // bit, so its 0 sends the check to the weather instead.
    const Case cases[] = {{0, 0x2, 12}, {3, 0x4, 21}, {5, 0x8, 26}, {4, 0, 24}};
    for (const Case& c : cases) {
        Shared::ChronicleEntry row;
        row.action = c.action;
        // The list is replaced by this single row, so the row index 0 passed to
        // applyChronicleAction always means the case at hand.
        m_rules->chronicle.entries = {row};
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        start(plan);
        // A new town starts with weather 0, which is the drought itself. Without another weather
        // first, the drought would be no change and would write no line.
        town(0).status.statusType = 3;

        Server::DbAccess::applyChronicleAction(0, m_server, town(0));

        if (c.statusBit != 0) {
            EXPECT_NE(town(0).status.flagWord & c.statusBit, 0u) << "action " << int{c.action};
        } else {
            EXPECT_EQ(town(0).status.statusType, kWeatherDrought);
        }
        EXPECT_EQ(chronicleKinds(), (std::vector<std::uint8_t>{c.entry})) << "action " << int{c.action};
        if (c.action == 5) {
            const auto fires = queued<Database::EventTownFire>();
            ASSERT_EQ(fires.size(), 1u);
            EXPECT_TRUE(fires[0].first->lists[0].empty()) << "the history's fire has no first building";
        }
        m_server.eventQueue().clear();
    }
}

TEST_F(TownRulesTest, TheHistorysSnowKeepsAStormAndSparesTheEasiestLevelTheStorm)
{
    // 100 days ahead, well past the longest snow, so that the season does not cut it short except
    // in the last case.
    constexpr std::uint32_t kFarSeasonEnd = kNow + 100 * 256;
    struct Case {
        const char* what;
        std::uint8_t before;
        std::uint32_t difficulty;
        std::uint32_t seasonEnd;
        std::uint8_t after;
        bool written; // the snowstorm's chronicle line
    };
    const Case cases[] = {
        {"a storm stays one", kWeatherSnowstorm, 1, kFarSeasonEnd, kWeatherSnowstorm, false},
        {"a storm stays one on the easiest level too", kWeatherSnowstorm, 0, kFarSeasonEnd, kWeatherSnowstorm, false},
        {"the easiest level gets snow", 3, 0, kFarSeasonEnd, kWeatherSnow, false},
        {"snow turns to a storm", kWeatherSnow, 2, kFarSeasonEnd, kWeatherSnowstorm, true},
        {"fair weather turns to a storm", 3, 1, kFarSeasonEnd, kWeatherSnowstorm, true},
        {"the season ends first", 3, 1, kNow + 300, kWeatherSnowstorm, true},
    };
    for (const Case& c : cases) {
        Shared::ChronicleEntry row;
        row.action = 1;
        m_rules->chronicle.entries = {row};
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town({.market = true});
        start(plan, kNow, c.difficulty);
        Database::Town& snowed = town(1);
        snowed.status.statusType = c.before;
        snowed.status.valueB = c.seasonEnd;
        // Read before the action, since the action draws this value to decide how long the snow
        // lasts.
        const std::uint32_t draw = nextDraw();

        Server::DbAccess::applyChronicleAction(0, m_server, snowed);

        EXPECT_EQ(snowed.status.statusType, c.after) << c.what;
        // The snow lasts 10 days plus 0 to 10 more, so it ends between steps 102560 and 105120, or
        // at the season's end if that comes first. In the last case the season ends at 100300,
        // before even the shortest snow would. An ongoing storm gets a new end step too.
        EXPECT_EQ(snowed.status.value, std::min(c.seasonEnd, kNow + 2560 + 256 * (draw % 11))) << c.what;
        EXPECT_EQ(town(0).status.statusType, 0u) << c.what << ": only the row's town";
        if (c.written) {
            ASSERT_EQ(world().chronicle().entries.size(), 1u) << c.what;
            const Database::ChronicleEntry& line = world().chronicle().entries[0];
            EXPECT_EQ(line.kind, 19u) << c.what;
            EXPECT_EQ(line.step, kDay) << c.what;
            EXPECT_EQ(line.extra, snowed.index) << c.what;
        } else {
            EXPECT_TRUE(world().chronicle().entries.empty()) << c.what;
        }
        m_server.sendQueue().clear();
    }
}

// Action 2 acts only on a town whose pressure flag is set. The first town has the flag, while the
// second has just a counter, which must stay at 7 with nothing marked.
TEST_F(TownRulesTest, TheHistoryProlongsOnlyAFamineThatRuns)
{
    Shared::ChronicleEntry row;
    row.action = 2;
    m_rules->chronicle.entries = {row};
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town({.market = true});
    start(plan);
    Database::TownStatus& starving = town(0).status;
    Database::TownStatus& fed = town(1).status;
    starving.flagWord = Database::TownStatus::kPressureFlag;
    starving.counterA = 21;
    fed.counterA = 7;
    // Both change words are cleared so that the marks checked later come from the action alone.
    starving.changeWord = 0;
    fed.changeWord = 0;
    const std::uint32_t draw = nextDraw();

    Server::DbAccess::applyChronicleAction(0, m_server, town(0));
    Server::DbAccess::applyChronicleAction(0, m_server, town(1));

    EXPECT_EQ(starving.counterA, Database::TownStatus::kCounterAMax);
    EXPECT_EQ(starving.changeWord, Database::TownStatus::kFlagsChanged);
    EXPECT_EQ(fed.counterA, 7u);
    EXPECT_EQ(fed.changeWord, 0u);
    EXPECT_EQ(nextDraw(), draw) << "a famine draws nothing";
}

TEST_F(TownRulesTest, TheHistorySetsTheHoldOfTheTownsRegionsSovereign)
{
    struct Case {
        std::uint8_t action;
        float before;
        float after;
    };
    // Action 7 takes the hold to 0 and action 8 to 1. The last row starts at 1 already, which must
    // leave the change mark unset.
    const Case cases[] = {{7, 0.8f, 0.0f}, {8, 0.3f, 1.0f}, {8, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        Shared::ChronicleEntry row;
        row.action = c.action;
        m_rules->chronicle.entries = {row};
        TestSupport::TestWorld plan;
        plan.town({.region = 2, .market = true}).town({.region = 5, .market = true});
        std::vector<Core::RefPtr<Database::Sovereign>> sovereigns;
        // The sovereign of the other region is added first. An action that took the first
        // sovereign in the list, without comparing regions, would change the wrong one.
        for (const std::uint8_t region : {5, 2}) {
            auto sovereign = Core::makeRef<Database::Sovereign>();
            sovereign->initialize(0, &plan.world(), region);
            sovereign->setRatio(c.before);
            // Setting the ratio marks it as changed, so the mark is removed before the world is
            // handed to the server.
            sovereign->clearChangeBits();
            plan.world().sovereigns().push_back(sovereign);
            sovereigns.push_back(sovereign);
        }
        start(plan);

        Server::DbAccess::applyChronicleAction(0, m_server, town(0));

        const std::string what = "action " + std::to_string(c.action) + " from " + std::to_string(c.before);
        EXPECT_EQ(sovereigns[1]->ratio(), c.after) << what;
        EXPECT_EQ(sovereigns[1]->changeBits(), c.after != c.before ? Database::Sovereign::kChangeRatio : 0u) << what;
        EXPECT_EQ(sovereigns[0]->ratio(), c.before) << what << ": another region's sovereign";
        EXPECT_EQ(sovereigns[0]->changeBits(), 0u) << what;
    }
}

// Action 9 lowers the share of filled places to 70 per cent of what it was. Workers above the new
// share are laid off, and they leave the town together with their citizens instead of staying as
// idle hands.
TEST_F(TownRulesTest, HardTimesLeaveSeventyInAHundredAtWorkAndTheRestLeaveTheTown)
{
    Shared::ChronicleEntry row;
    row.action = 9;
    m_rules->chronicle.entries = {row};
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town({.market = true});
    plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 0})
        .trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
        .office(0, 0)
        .office(1, 0)
        .office(1, 1);
    start(plan);
    struct Slot {
        std::size_t office;
        std::uint32_t slot;
        std::uint8_t good;
        std::uint8_t efficiency;
        std::uint16_t workers;
        std::uint16_t capacity;
        std::uint16_t left; // at work afterwards
    };
    // The new number comes from the workers and the places, not from the efficiency, and is
    // rounded up. 40 of 50 places are 80 per cent, 70 per cent of that is 56, and 56 per cent of
    // 50 is 28. For 3 of 10 the share falls from 30 to 21 per cent, which is 2.1 and so 3 workers,
    // and nobody goes. A slot without places has no share to work out.
    const Slot slots[] = {
        {0, 0, 2, 100, 10, 10, 7},   // 70 per cent: three go
        {0, 1, 8, 80, 3, 10, 3},     // 21 per cent of ten is three
        {0, 2, 12, 90, 0, 8, 0},     // nobody there
        {1, 0, 14, 100, 40, 50, 28}, // 56 per cent of fifty: twelve go
        {1, 4, 17, 60, 0, 0, 0},     // no places: the rate stays
        {2, 0, 2, 100, 10, 10, 10},  // another town
    };
    const std::array<Database::Office*, 3> offices = {town(0).offices.at(0).get(), town(0).offices.at(1).get(),
                                                      town(1).offices.at(0).get()};
    for (const Slot& s : slots) {
        Database::OfficeSettings& settings = offices[s.office]->settings;
        settings.slotGood[s.slot] = s.good;
        settings.efficiency[s.slot] = s.efficiency;
        settings.worker[s.slot] = s.workers;
        settings.workerMax[s.slot] = s.capacity;
    }
    // The recount comes first so that the market knows the workers just placed in the offices. It
    // also adds citizens for them, so the round figure of 2000 is set after it. From then on a
    // change of the citizens comes from the layoffs alone.
    for (std::size_t t = 0; t < 2; ++t) {
        Server::DbAccess::recountTownTotals(*m_rules, town(t));
        town(t).market()->setCountValue(2000);
        town(t).market()->setSailors(300);
    }
    for (Database::Office* office : offices) {
        office->settings.changeMask = 0;
    }

    Server::DbAccess::applyChronicleAction(0, m_server, town(0));

    for (const Slot& s : slots) {
        const Database::OfficeSettings& settings = offices[s.office]->settings;
        const std::string what = "office " + std::to_string(s.office) + " slot " + std::to_string(s.slot);
        EXPECT_EQ(settings.worker[s.slot], s.left) << what;
        EXPECT_EQ(settings.efficiency[s.slot], s.efficiency) << what << ": the rate is put back";
    }
    // Three workers go from the first slot and twelve from the merchant's, so 60 citizens leave
    // and 1940 remain.
    EXPECT_EQ(town(0).market()->countValue(), 2000u - 4 * (3 + 12)) << "four citizens for each worker gone";
    EXPECT_EQ(town(0).market()->sailors(), 300u) << "nobody laid off stays idle";
    EXPECT_NE(offices[0]->settings.changeMask & 0x1, 0) << "the clients hear of the cut";
    EXPECT_EQ(town(1).market()->countValue(), 2000u);
    EXPECT_EQ(offices[2]->settings.changeMask, 0);
}

} // namespace

// ---- The clients follow ----

namespace {

using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// The rules run on the server and the client is compared afterwards, so a field that is changed
// but not marked or sent makes the two differ. The first town gets fire and rats together, which
// needs both status bits to arrive.
TEST(TownRulesWorldTest, TheClientsSeeOutbreaksAndWeather)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& first = RuleWorld::town(w, 0);
        Server::DbAccess::startTownFire(server, first, first.buildings.at(0).get());
        Server::DbAccess::startTownPlague(server, RuleWorld::town(w, 1));
        Server::DbAccess::startTownRats(server, RuleWorld::town(w, 2));
        Server::DbAccess::startTownRats(server, first);
    });
    EXPECT_TRUE(world.clientAgrees());
    // The towns start in weather 0; only a change of type carries the new weather to a client,
    // and the client takes the weather before it from what it last saw: one change a pass.
    world.run([](Server::ServerData& server, Database::World& w) {
        // Drought is weather 0, the weather the town starts with. It has to change to another type
        // first, so that the drought set in the next pass is a real change.
        Server::DbAccess::setTownWeather(server.context(), RuleWorld::town(w, 0), 3, 40000);
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::setTownWeather(server.context(), RuleWorld::town(w, 0), kWeatherDrought, 50000);
        Server::DbAccess::setTownWeather(server.context(), RuleWorld::town(w, 1), kWeatherSnowstorm, 50000);
        Server::DbAccess::setTownWeather(server.context(), RuleWorld::town(w, 2), 7, 50000);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownRulesWorldTest, TheClientsSeeMayorsComeAndGo)
{
    // The third town is given a balance sheet before the game starts, so that the merchant's
    // appointment has one to remove on the client as well.
    RuleWorld world([](TestSupport::TestWorld& plan) {
        auto balance = Core::makeRef<Database::MayorBalance>();
        balance->initialize(&plan.townAt(2), 5);
        plan.townAt(2).setMayorBalance(balance.get());
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::setTownMayor(0, server, RuleWorld::town(w, 1), &RuleWorld::trader(w, Role::Player));
        Server::DbAccess::setTownMayor(0, server, RuleWorld::town(w, 2), &RuleWorld::trader(w, Role::Merchant));
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData& server, Database::World& w) {
        EXPECT_TRUE(RuleWorld::town(w, 1).mayorBalance);
        EXPECT_FALSE(RuleWorld::town(w, 2).mayorBalance);
        // Removes the player's office again. The balance sheet that the first pass created has to
        // disappear on both sides.
        Server::DbAccess::setTownMayor(1, server, RuleWorld::town(w, 1), nullptr);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownRulesWorldTest, TheClientsSeeTheFinalRankAndTheElderTaskWait)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        auto task = Core::makeRef<Database::EventWorldEldermanEvent>();
        // Kind 11 with valueA 1 is the pair that is ended when town 1 reaches the final rank, so
        // the raise below also has to carry the task's new stage to the client.
        task->taskKind = 11;
        task->valueA = 1;
        task->setDueTime(1000000);
        plan.world().worldEvents().emplace_back(task.get());
        // The town goes from rank 1 straight to 3, and its two markers are cleared with it, so
        // several fields of one record change in the same pass.
        plan.townAt(1).setRankValue(1);
        plan.townAt(1).setMarkerCount(2);
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::raiseTownToRank3(server, RuleWorld::town(w, 1));
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownRulesWorldTest, TheClientsSeeTheRecountedFigures)
{
    RuleWorld world;
    world.run([&world](Server::ServerData&, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 0);
        for (const auto& office : town.offices) {
            office->settings.slotGood[0] = 2;
            office->settings.worker[0] = 12;
            office->settings.houses = 3;
            // The settings are written directly, which marks nothing. Without these bits the
            // clients would not be told of the slots and houses, and their offices would differ
            // from the server's.
            office->settings.changeMask |= Database::OfficeSettings::kSlotChanged | Database::OfficeSettings::kHousesChanged;
        }
        Server::DbAccess::recountTownTotals(world.rules(), town);
        // The second town has a small fountain.
        Server::DbAccess::countFireProtection(RuleWorld::town(w, 1));
    });
    EXPECT_TRUE(world.clientAgrees());
}

// The big fountains' and the hospitals' counts are kept where the shared town values read them,
// but the town's synchronised body does not carry those two bytes yet: the status block's
// fire-protection bits send other members. Enable once the body carries them.
TEST(TownRulesWorldTest, TheClientsSeeTheFountainsAndHospitals)
{
    RuleWorld world([](TestSupport::TestWorld& plan) { plan.building({.town = 0, .type = kHospital}); });
    world.run([](Server::ServerData&, Database::World& w) { Server::DbAccess::countFireProtection(RuleWorld::town(w, 0)); });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownRulesWorldTest, TheClientsSeeCartsOrderedAndGunMetalTaken)
{
    // Only the second town gets a cart depot, so the same order is refused in the first town and
    // taken in the second.
    RuleWorld world([](TestSupport::TestWorld& plan) { plan.building({.town = 1, .type = kCartDepot}); });
    world.run([&world](Server::ServerData&, Database::World& w) {
        EXPECT_FALSE(Server::DbAccess::orderCart(world.rules(), RuleWorld::town(w, 0)));
        EXPECT_TRUE(Server::DbAccess::orderCart(world.rules(), RuleWorld::town(w, 1)));
        EXPECT_TRUE(Server::DbAccess::orderCart(world.rules(), RuleWorld::town(w, 1)));
        // The second cart is only queued at this point, so this day's collection still works on
        // the first one.
        Server::DbAccess::collectCartGoods(world.rules(), RuleWorld::town(w, 1), true);
        Server::DbAccess::consumeGunMetal(world.rules(), 1, RuleWorld::town(w, 0), 1);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownRulesWorldTest, TheClientsFollowTheHistorysActionsOnTowns)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        std::set<std::uint8_t> regions;
        for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
            // The insertion reports whether the region is new, so towns that share a region get
            // one sovereign between them and not one each.
            if (regions.insert(plan.townAt(t).region).second) {
                auto sovereign = Core::makeRef<Database::Sovereign>();
                sovereign->initialize(0, &plan.world(), plan.townAt(t).region);
                plan.world().sovereigns().push_back(sovereign);
            }
        }
    });
    // The history's rows of the test, one per action.
    const auto act = [&world](std::uint8_t action, std::size_t t) {
        world.run([action, t](Server::ServerData& server, Database::World& w) {
            Shared::ChronicleEntry row;
            row.action = action;
            // The server hands out its rules as const, so the cast is needed to replace the rows.
            // Each call overwrites the row of the call before, and index 0 always means the latest
            // one.
            const_cast<Shared::DataMgr&>(server.rules()).chronicle.entries = {row};
            Server::DbAccess::applyChronicleAction(0, server, RuleWorld::town(w, t));
        });
    };
    // A famine in the second town, as the town's day would start one.
    world.run([](Server::ServerData&, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 1);
        // The flag alone is not enough when set by hand: the status block needs its own change
        // bit, and the town needs the mark that its status changed, for the new flag to reach the
        // client.
        town.status.flagWord |= Database::TownStatus::kPressureFlag;
        town.status.changeWord |= Database::TownStatus::kFlagsChanged;
        town.markChanged(Database::Town::kStatusChanged);
    });
    // Action 1 brings snow to the first town, action 2 prolongs the famine prepared in the second,
    // and action 7 takes the hold from the sovereign of the third town's region.
    act(1, 0);
    act(2, 1);
    act(7, 2);
    EXPECT_TRUE(world.clientAgrees()) << "snow, a famine and a sovereign without hold";
    // The second snow falls on a town that already has it, and a storm has to remain a storm. The
    // sovereign goes from no hold to full hold, so the same field is sent twice with opposite
    // values.
    act(1, 0);
    act(8, 2);
    act(9, 0);
    EXPECT_TRUE(world.clientAgrees()) << "more snow, a sovereign in full hold and hard times";
    // Agreement with the client alone would also hold if the actions had done nothing, so the
    // server's own values are checked as well.
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(RuleWorld::town(w, 0).status.statusType, kWeatherSnowstorm);
        EXPECT_EQ(RuleWorld::town(w, 1).status.counterA, Database::TownStatus::kCounterAMax);
    });
}

} // namespace
