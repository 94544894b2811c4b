/*
 * Sets up a fresh sea-map world for each test and joins it to a client's copy on request. Tests
 * first add convoys to the world and then call start(), which builds the loopback over the world
 * as it stands; the client lookup and the comparison of both sides work only after that. The
 * records handed out belong to the world and must not be used after TearDown().
 */
#pragma once
// A world of three towns on open water with a player's trader and a pirate, indexed on both
// sides of a sea-map loopback.
#include "../SharedFixture.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "support/SeaMapLoopback.h"

#include <memory>

namespace SharedTest {

class SeaMapActionFixture : public SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        // These counters are global and would otherwise carry over from the test before.
        TestSupport::g_clientNotifications = 0;
        TestSupport::g_serverBookkeeping = 0;
        world = std::make_unique<TestSupport::SeaMapWorld>(TestSupport::SeaMapWorld::openSea(64, 40));
        a = &world->addTown({10, 10});
        b = &world->addTown({50, 10});
        c = &world->addTown({30, 30});
        player = &world->addTrader(Database::Trader::kHumanPlayer);
        player->playerData = Core::makeRef<Database::PlayerData>();
        pirate = &world->addTrader(Database::Trader::kFirstPirateKind);
    }
    void TearDown() override
    {
        // The loopback was built on the world, so it goes first.
        loop.reset();
        world.reset();
        SharedFixture::TearDown();
    }

    // A convoy with a cargo, lying in the town or at sea at the cell.
    Database::Convoy& convoy(Database::Trader& owner, Database::Town* town, Database::SeaMapCell cell = {0, 0})
    {
        Database::Convoy& made = world->addConvoy(owner, town, cell);
        // Gives the new convoy an empty goods container of its own.
        made.initialize(&owner, Core::makeRef<Database::GoodsContainer>().get(), 0);
        return made;
    }

    TestSupport::SeaMapLoopback& start()
    {
        loop = std::make_unique<TestSupport::SeaMapLoopback>(*world);
        return *loop;
    }

    template <class R>
    R& onClient(const R& record)
    {
        R* copy = loop->clientCopy<R>(record);
        EXPECT_NE(copy, nullptr);
        return *copy;
    }

    ::testing::AssertionResult bothAlike() const
    {
        // The saved forms are compared first and the indexes only when those agree, so the message
        // returned is that of the first difference.
        if (::testing::AssertionResult same = loop->sameSaveForms(); !same) {
            return same;
        }
        return loop->sameIndexes();
    }

    std::unique_ptr<TestSupport::SeaMapWorld> world;
    std::unique_ptr<TestSupport::SeaMapLoopback> loop;
    Database::Town* a = nullptr;
    Database::Town* b = nullptr;
    Database::Town* c = nullptr;
    Database::Trader* player = nullptr;
    Database::Trader* pirate = nullptr;
};

} // namespace SharedTest
