// New flotsam: placed on the water nearest to its cell, in the world and on the sea map the moment
// it is queued, with its event scheduled no earlier than the next step; nothing without a world;
// the clients get the same find.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/SeaMap/Flotsam.h"
#include "server/Engine/LogicEvent.h"
#include "server/World/EventRules.h"
#include "server/World/FlotsamActions.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Map/NavMapCreator.h"
#include "support/RuleWorld.h"
#include "support/SeaMapWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Server::ServerActionSv2ClGameFlotsamCreate;

// Day 900 at step 40, counting 256 steps to the day: 900 * 256 + 40 = 230440. The time lies far
// enough from zero that kNow - 300 below doesn't wrap round.
constexpr std::uint32_t kNow = 900 * 256 + 40;
constexpr std::uint32_t kNoEvent = ServerActionSv2ClGameFlotsamCreate::kNoEvent;

// Open water with an island of rock in the middle (cells 8..11 of rows 4..7).
std::vector<std::string> islandSea()
{
    // The outer index is the row y and the inner one the column x, so a cell (9, 5) is rows[5][9].
    std::vector<std::string> rows = TestSupport::SeaMapWorld::openSea(20, 12);
    for (std::size_t y = 4; y < 8; ++y) {
        // Exactly four characters take the place of four, so a row keeps its length and columns 8
        // to 11 turn to rock.
        rows[y].replace(8, 4, "####");
    }
    return rows;
}

// Holds a server with the island map. A test calls start() for a world at kNow, drop() to queue
// finds and findEvents() to read what was scheduled; a test that skips start() runs without a
// world.
class FlotsamCreateTest : public ServerTest::ServerFixture {
protected:
    FlotsamCreateTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::SeaMapWorld::draw(*m_map, islandSea());
        m_server.setNavMap(m_map.get());
    }
    // Both queues are emptied and the sea map is let go of the world before dropWorld(), so none
    // of them still refers to the world or its finds when it goes.
    ~FlotsamCreateTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.seaMap().attachWorld(nullptr);
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    Database::World& start()
    {
        // The creator must be set before createWorld() runs; it ignores the settings and returns a
        // bare test world standing at kNow.
        m_server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) {
            return TestSupport::TestWorld().time(kNow).build();
        });
        m_server.simulation().createWorld(kNow, {});
        // Whatever the creation queued is dropped, so a test starts from an empty event queue.
        m_server.eventQueue().clear();
        m_server.seaMap().attachWorld(m_server.simulation().world());
        return *m_server.simulation().world();
    }

    // Queues a find of the kind at the cell; the find.
    Database::Flotsam* drop(std::uint16_t x, std::uint16_t y, std::uint8_t kind, std::uint32_t firstEvent)
    {
        auto action = Core::makeRef<ServerActionSv2ClGameFlotsamCreate>(m_server);
        action->setFlotsam(x, y, kind, firstEvent);
        // The find is read first because release() on the next line gives the action away and
        // leaves this pointer empty.
        Database::Flotsam* find = action->flotsam();
        Server::queueAction(m_server, action.release());
        return find;
    }

    // The due steps of the finds' events in the queue.
    std::vector<std::uint32_t> findEvents()
    {
        std::vector<std::uint32_t> due;
        m_server.eventQueue().forEach([&due](const Server::Event& event) {
            // The queue holds events of several classes; the cast keeps just the expiry events of
            // flotsam, so other events don't disturb the counts.
            if (dynamic_cast<const Server::LogicEvent<Database::Flotsam, Server::kFlotsamExpiry>*>(&event) != nullptr) {
                due.push_back(event.dueStep());
            }
        });
        return due;
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::NavMapCreator> m_map = Core::makeRef<Shared::NavMapCreator>();
};

TEST_F(FlotsamCreateTest, AFindOnLandGoesToTheNearestWaterAndIsInTheWorldAtOnce)
{
    Database::World& world = start();
    ASSERT_FALSE(m_map->isWaterCell(9, 5));
    Database::Flotsam* onLand = drop(9, 5, 1, kNoEvent);
    Database::Flotsam* atSea = drop(3, 2, 2, kNoEvent);
    ASSERT_NE(onLand, nullptr);
    ASSERT_NE(atSea, nullptr);

    // Nothing has been flushed yet, so both finds must have entered the world through
    // queueAction() alone.
    ASSERT_EQ(world.flotsam().size(), 2u) << "before the flush";
    const Database::SeaMapCell moved = onLand->node().cell();
    EXPECT_TRUE(m_map->isWaterCell(moved.x, moved.y));
    // The distance is the larger of the two axis distances. From (9, 5) the nearest water column
    // is 7 and the nearest water row is 3, both 2 away, so a correct move is at most 2.
    EXPECT_LE(std::max(std::abs(moved.x - 9), std::abs(moved.y - 5)), 2) << "the island's nearest ring of water";
    EXPECT_TRUE(onLand->node().isLinked());
    EXPECT_EQ(onLand->value(), 1u);
    EXPECT_EQ(atSea->node().cell(), (Database::SeaMapCell{3, 2}));
    EXPECT_EQ(atSea->value(), 2u);
    EXPECT_EQ(onLand->world(), &world);
    EXPECT_FALSE(onLand->hasTimer()) << "no first event, no timer";
}

TEST_F(FlotsamCreateTest, TheFirstEventIsDueNoEarlierThanTheNextStep)
{
    struct Case {
        const char* what;
        std::uint32_t firstEvent;
        std::optional<std::uint32_t> due;
    };
    // The due step is the later of the given step and kNow + 1: kNow - 300 = 230140 becomes
    // 230441, while kNow + 2500 = 232940 stays. An empty due means that no event may be queued.
    const Case cases[] = {
        {"ahead", kNow + 2500, kNow + 2500},
        {"the next step", kNow + 1, kNow + 1},
        {"now", kNow, kNow + 1},
        {"in the past", kNow - 300, kNow + 1},
        {"at the start of time", 0, kNow + 1},
        {"none", kNoEvent, std::nullopt},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Finds of earlier cases stay in the world, but their events must go or findEvents() would
        // count them too.
        m_server.eventQueue().clear();
        Database::Flotsam* find = drop(3, 3, 0, c.firstEvent);
        ASSERT_NE(find, nullptr);
        // Only the queued event is moved forward; the find's own step stays as given, even when it
        // lies in the past.
        EXPECT_EQ(find->timerStep(), c.firstEvent) << "the find keeps the step it was given";
        const std::vector<std::uint32_t> due = findEvents();
        if (c.due) {
            EXPECT_EQ(due, std::vector<std::uint32_t>{*c.due});
        } else {
            EXPECT_TRUE(due.empty());
        }
    }
}

// start() isn't called here, so the server has no world. The action must still pass through the
// queue and a flush while carrying no find.
TEST_F(FlotsamCreateTest, WithoutAWorldNothingIsMadeOrScheduled)
{
    auto action = Core::makeRef<ServerActionSv2ClGameFlotsamCreate>(m_server);
    action->setFlotsam(9, 5, 0, kNow + 10);
    EXPECT_EQ(action->flotsam(), nullptr);
    Server::queueAction(m_server, action.release());
    flush();
    EXPECT_TRUE(findEvents().empty());
}

TEST(FlotsamCreateWorldTest, TheClientsGetTheFindWhereTheServerPutIt)
{
    const auto map = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::SeaMapWorld::draw(*map, islandSea());
    TestSupport::RuleWorld world({}, TestSupport::RuleWorld::kShortRunAhead, {.navMap = map.get()});
    world.run([](Server::ServerData& server, Database::World&) {
        for (std::uint8_t kind = 0; kind < 4; ++kind) {
            auto action = Core::makeRef<ServerActionSv2ClGameFlotsamCreate>(server);
            // Cells (8, 5) to (11, 5) are all rock, so each find has to be moved. Kinds 0 and 2
            // get an event 600 steps ahead and kinds 1 and 3 none, which sends both forms to the
            // client.
            action->setFlotsam(static_cast<std::uint16_t>(8 + kind), 5, kind,
                               kind % 2 == 0 ? server.simulation().currentStep() + 600 : kNoEvent);
            Server::queueAction(server, action.release());
        }
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) { EXPECT_EQ(w.flotsam().size(), 4u); });
}

} // namespace
