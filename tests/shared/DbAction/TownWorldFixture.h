/*
 * Links a town, its guild, an office and the office's trader into a world, and runs actions from
 * it against a client's copy. SetUp joins the records, start() copies the world into the loopback,
 * and push() wraps an action for the server and queues it there. A test must call start() before
 * push() or clientTown(), because both go through loop, which is empty until then. TearDown undoes
 * this in the opposite order.
 */
#pragma once
// A world of one town with a guild, an office and its trader, and the loopback that carries
// actions from it to a client's copy.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Events/Event.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Sovereign.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ActionLoopback.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <memory>

namespace ActionTest {

class TownWorldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the registration below, which goes into the TypeLibrary singleton.
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        TestSupport::g_clientNotifications = 0;
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        world->towns().push_back(town);
        town->guild = guild;
        guild->setTown(town.get());
        office->owner = trader;
        office->town = town;
        town->offices.push_back(office);
    }
    void TearDown() override
    {
        // The loopback was built on the world, so it goes before the records are taken apart; the
        // singletons, made first, go last.
        loop.reset();
        Database::takeApart(world.get());
        m_singletons.reset();
    }

    // The client's copy is taken now; each client class is registered.
    template <class... A>
    TestSupport::ActionLoopback& start()
    {
        // From here on a change made directly to the server's records no longer reaches the
        // client; only actions do.
        loop = std::make_unique<TestSupport::ActionLoopback>(*world);
        (loop->receiveQueue().add<TestSupport::ClientDbUpdate<A>>(), ...);
        return *loop;
    }

    template <class A, class... Args>
    A* push(Args&&... args)
    {
        // The loop gets the same pointer that is returned, so the caller must not delete it.
        auto* action = new TestSupport::ServerDbUpdate<A>(std::forward<Args>(args)...);
        loop->push(action);
        return action;
    }

    Database::Town& clientTown() const { return *loop->clientRootAs<Database::World>().towns()[0]; }

    // A building of the town and the office on a 12 x 12 plot facing -y.
    Core::RefPtr<Database::Building> addBuilding(float x, float y, std::uint8_t type, std::int16_t road = -1,
                                                 std::int16_t edge = -1)
    {
        auto building = Core::makeRef<Database::Building>();
        building->plot.setFromPoseDefault(Database::Pose{x, y, 0.0f});
        building->town = town;
        building->office = office;
        building->type = type;
        building->road = road;
        building->sect = edge;
        town->buildings.push_back(building);
        office->buildings.push_back(building);
        // Comes last, when plot, road and sect are filled in. No action is involved, so the client
        // has the building only if it was added before start().
        town->map.addBuilding(building.get());
        return building;
    }

    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Guild> guild = Core::makeRef<Database::Guild>();
    Core::RefPtr<Database::Trader> trader = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Office> office = Core::makeRef<Database::Office>();
    std::unique_ptr<TestSupport::ActionLoopback> loop;

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace ActionTest
