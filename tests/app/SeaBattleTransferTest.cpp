// The goods transfer after a won boarding through the server thread: the server holds a battle
// the player's convoy won with capture allowed against a computer merchant's convoy; the
// client's transfer trades of the goods reach the server, which carries out the one within both
// holds and refuses the over-large one, and the batch brings the moved goods back to the client.
#include "GameFixture.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionTrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Sync/Translation.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using AppTest::GameHarness;
using AppTest::ServerJob;
using Client::StateMgr;

constexpr std::uint32_t kGood = 3;

TEST(SeaBattleTransfer, TheWinnersTransferWithinBothHoldsReachesTheServerAndAnOverLargeOneIsRefused)
{
    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
    ASSERT_TRUE(harness.coreStarted());
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            return TestSupport::RuleWorld::build(server.rules(), step, {});
        }));

    // On the server: the merchant's convoy holds 1000 of the good, the player's has room, and the
    // battle between them stands won by the player's convoy with its goods to take.
    ServerJob onServer(GameProbe::serverQueue(*harness.game));
    std::uint32_t ownId = 0;
    std::uint32_t otherId = 0;
    onServer.run([&] {
        Server::ServerData& server = harness.server();
        Database::World& world = *server.simulation().world();
        Database::Trader& player = TestSupport::RuleWorld::trader(world, TestSupport::RuleWorld::Role::Player);
        Database::Trader& merchant = TestSupport::RuleWorld::trader(world, TestSupport::RuleWorld::Role::Merchant);
        Database::Convoy* own = nullptr;
        for (const auto& convoy : player.convoys) {
            if (convoy && convoy->cargo() != nullptr) {
                own = convoy.get();
                break;
            }
        }
        Database::Convoy* other = nullptr;
        for (const auto& convoy : merchant.convoys) {
            if (convoy && convoy->cargo() != nullptr) {
                other = convoy.get();
                break;
            }
        }
        if (own == nullptr || other == nullptr) {
            return;
        }
        own->cargo()->setCapacity(own->cargo()->total() + 500);
        other->cargo()->setCapacity(other->cargo()->total() + 5000);
        other->cargo()->setGoods(kGood, 1000, 10.0f);
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(&world, own, other, Database::SeaBattle::kKindAtSea, Database::SeaBattle::kPlayerWon);
        battle->setResultSide(Database::SeaBattle::kSideA);
        battle->setBootyTaken();
        world.seaBattles().push_back(battle);
        ownId = server.translation().getId(*own);
        otherId = server.translation().getId(*other);
    });
    ASSERT_NE(ownId, 0u) << "the world gives the player and a merchant a convoy with a hold";
    ASSERT_NE(otherId, 0u);
    Shared::Translation& ids = *client.getTranslation();
    auto* own = dynamic_cast<Database::Convoy*>(ids.find(ownId));
    auto* other = dynamic_cast<Database::Convoy*>(ids.find(otherId));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(own->cargo(), nullptr);
    const std::uint32_t before = own->cargo()->amount(kGood);
    // The client follows the cargo of the convoy it looks at.
    states.selectConvoy(own);
    harness.frame();

    // The commit's requests: 100 taken, then more than the player's hold has room for.
    client.getSendQueue()->push(new Client::ActionTrade(other, own, static_cast<std::int32_t>(kGood), 100, true));
    client.getSendQueue()->push(new Client::ActionTrade(other, own, static_cast<std::int32_t>(kGood), 800, true));
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            harness.serverTicks += GameHarness::kFrequency / 20;
            return own->cargo()->amount(kGood) != before;
        },
        "the server's batch with the transfer"));
    EXPECT_EQ(own->cargo()->amount(kGood), before + 100);
    std::uint32_t serverOwn = 0;
    std::uint32_t serverOther = 0;
    onServer.run([&] {
        Shared::Translation& serverIds = harness.server().translation();
        serverOwn = dynamic_cast<Database::Convoy*>(serverIds.find(ownId))->cargo()->amount(kGood);
        serverOther = dynamic_cast<Database::Convoy*>(serverIds.find(otherId))->cargo()->amount(kGood);
    });
    EXPECT_EQ(serverOwn, before + 100) << "the over-large request moved nothing";
    EXPECT_EQ(serverOther, 900u);

    onServer.run([&] {
        Database::World& world = *harness.server().simulation().world();
        const Core::RefPtr<Database::SeaBattle> battle = world.seaBattles().back();
        battle->dissolve();
    });
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
