// The client's cart-train actions: the cart-train list, the selection, the town views and the
// market trade follow the local player's cart trains; land battles are shown and sounded.
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionSv2ClTrekArrive.h"
#include "client/Action/Receive/ActionSv2ClTrekBattleCreate.h"
#include "client/Action/Receive/ActionSv2ClTrekBattleDestroy.h"
#include "client/Action/Receive/ActionSv2ClTrekCreate.h"
#include "client/Action/Receive/ActionSv2ClTrekDestroy.h"
#include "client/Action/Receive/ActionSv2ClTrekRename.h"
#include "client/Action/Receive/ActionSv2ClTrekSend.h"
#include "client/Action/Receive/ActionSv2ClTrekTarget.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/GoodsContainer.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <typeindex>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;

// Each test pushes shared actions on the server's records, lets run() carry them to the client,
// then checks what the client put out: messages, signals, sounds and the state of its proxies. The
// members below point at the server's records, so a comparison with the client's state has to go
// through mine(), which gives the client's copy. The take calls hand over what has gathered since
// the last take or clearOutputs(), so their place in a test decides which actions they cover.
class TrekActionsReceiveTest : public ClientTest::ReactionFixture {
protected:
    // Builds the world but does not start it, which leaves a test room to change the rules first.
    // Both traders are players at home in town 0, so what sets them apart is that setLocalPlayer()
    // later names one of them.
    void SetUp() override
    {
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town();
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        local = &plan.traderAt(0);
        other = &plan.traderAt(1);
        world = plan.build();
    }
    // The local player's train and another player's, both in town 0, made on both sides.
    void startWithTreks()
    {
        start();
        setLocalPlayer(local);
        ownTrek = push<Shared::DbActionTrekCreate>(local, home, std::uint16_t{2})->trek();
        otherTrek = push<Shared::DbActionTrekCreate>(other, home, std::uint16_t{2})->trek();
        run();
        // Making the two trains has outputs of its own; they are dropped here so that a test sees
        // only what its own actions cause.
        clearOutputs();
    }
    // Rows and signals are compared with signed ids, while the posted messages take id() as it is.
    std::int32_t id(const Database::Data* record) const { return static_cast<std::int32_t>(record->id()); }
    // The ids of the cart-train list's rows, in their order.
    std::vector<std::int32_t> listed()
    {
        std::vector<std::int32_t> ids;
        for (const auto& row : client.proxies.trekList().rows()) {
            ids.push_back(row.id);
        }
        return ids;
    }

    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* local = nullptr;
    Database::Trader* other = nullptr;
    // Held by reference, so a test can still use the train's record after pushing its destruction.
    Core::RefPtr<Database::Trek> ownTrek;
    Core::RefPtr<Database::Trek> otherTrek;
};

TEST_F(TrekActionsReceiveTest, TheNumbersMakeTheClientsCartTrainClasses)
{
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {31, typeid(Client::ActionSv2ClTrekCreate)},       {32, typeid(Client::ActionSv2ClTrekDestroy)},
        {33, typeid(Client::ActionSv2ClTrekSend)},         {34, typeid(Client::ActionSv2ClTrekArrive)},
        {35, typeid(Client::ActionSv2ClTrekTarget)},       {36, typeid(Client::ActionSv2ClTrekRename)},
        {95, typeid(Client::ActionSv2ClTrekBattleCreate)}, {96, typeid(Client::ActionSv2ClTrekBattleDestroy)},
    };
    client.receiveQueue.setOwner(&client);
    for (const auto& [number, type] : rows) {
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(client.receiveQueue.create(number));
        ASSERT_NE(action, nullptr);
        // typeid on the dereferenced action gives its dynamic type, so the number must make
        // exactly this class; a base or a derived class would fail.
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
    }
}

TEST_F(TrekActionsReceiveTest, ANewLocalTrainInTheObservedTownIsListedShownAndSelected)
{
    start();
    setLocalPlayer(local);
    observeTown(home);
    openTrekList();
    const Core::RefPtr<Database::Trek> made = push<Shared::DbActionTrekCreate>(local, home, std::uint16_t{1})->trek();
    const Core::RefPtr<Database::Trek> theirs = push<Shared::DbActionTrekCreate>(other, home, std::uint16_t{1})->trek();
    // The third train is the local player's but lies in the unobserved town: it is listed below,
    // yet no message is posted for it. The other player's train is the reverse case, posted but
    // not listed.
    const Core::RefPtr<Database::Trek> far = push<Shared::DbActionTrekCreate>(local, away, std::uint16_t{1})->trek();
    run();
    std::vector<std::int32_t> rows = listed();
    // Sorted because the test fixes which trains are listed, not the order of their rows.
    std::ranges::sort(rows);
    EXPECT_EQ(rows, (std::vector<std::int32_t>{id(made.get()), id(far.get())})) << "the local player's only";
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xF09, 0, made->id(), 0}, {0xF09, 0, theirs->id(), 0}}));
    EXPECT_EQ(observation().trek(), mine(made.get()));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{17, 1, -1, 0}, {12, 0, -1, 0}, {17, 1, -1, 0}}));
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(TrekActionsReceiveTest, ANewTrainHoldsItsCartsAndTheirGoodsRoomOnTheClient)
{
    // Set before the trains are made: two carts of 150 each give the room of 300 checked below.
    rules->tradeSystem.cart.capacity = 150;
    startWithTreks();
    const Database::Trek* copy = mine(ownTrek.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->cartCount(), 2);
    ASSERT_NE(copy->cargo(), nullptr);
    EXPECT_EQ(copy->cargo()->capacity(), 300u);
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(TrekActionsReceiveTest, ATrainSentWithinTheObservedTownIsShownTwice)
{
    startWithTreks();
    observeTown(home);
    openTrekList();
    // The train already lies in this town, so the observed town is both the one it leaves and the
    // one it is sent to.
    push<Shared::DbActionTrekSend>(ownTrek.get(), home, -1);
    run();
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xF09, 0, ownTrek->id(), 0}, {0xF09, 0, ownTrek->id(), 0}}))
        << "before and after the change";
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{16, 1, id(ownTrek.get()), 0}, {22, -1, id(ownTrek.get()), 0}}))
        << "its row filled again in its place";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(TrekActionsReceiveTest, SendingTheSelectedTrainClosesOnlyItsOwnTrade)
{
    startWithTreks();
    observation().observeTrek(mine(ownTrek.get()));
    struct Case {
        std::uint32_t pair;
        bool closed;
    };
    // The trade is opened anew for each pair, and clearOutputs() then drops what the opening put
    // out. The send gives the same two signals for all four pairs, so only isOpen() tells a closed
    // trade from one left open.
    for (const Case test : {Case{3, true}, Case{4, true}, Case{0, false}, Case{2, false}}) {
        client.proxies.trade().setMarketState(true, static_cast<std::int32_t>(test.pair));
        clearOutputs();
        push<Shared::DbActionTrekSend>(ownTrek.get(), away, -1);
        run();
        EXPECT_EQ(client.proxies.trade().isOpen(), !test.closed) << "pair " << test.pair;
        EXPECT_EQ(takeSignals(), (std::vector<Signal>{{32, 0, -1, 0}, {22, -1, id(ownTrek.get()), 0}}));
    }
}

TEST_F(TrekActionsReceiveTest, DestroyingAnotherPlayersTrainOnlyRemovesIt)
{
    startWithTreks();
    observeTown(home);
    // Read before the destruction is pushed, so that the lookup below uses the id by which the
    // client knew the train.
    const std::uint32_t theirsId = otherTrek->id();
    push<Shared::DbActionTrekDestroy>(otherTrek.get());
    run();
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(loop->clientTranslation().find(theirsId), nullptr) << "gone from the client's world";
    EXPECT_TRUE(sameSaveForms());

    // The second half destroys the local player's train while it is selected and listed. The
    // observed town is the same as before, but now a message is posted, with 0 where the messages
    // for new and sent trains carry the id.
    observation().observeTrek(mine(ownTrek.get()));
    openTrekList();
    ASSERT_EQ(listed(), (std::vector<std::int32_t>{id(ownTrek.get())}));
    clearOutputs();
    push<Shared::DbActionTrekDestroy>(ownTrek.get());
    run();
    EXPECT_TRUE(listed().empty()) << "by the id the action carried";
    EXPECT_EQ(observation().trek(), nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{17, 1, -1, 0}, {12, 0, -1, 0}}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xF09, 1, 0, 0}}));
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(TrekActionsReceiveTest, ArrivalsTargetsAndNames)
{
    startWithTreks();
    // The town observed is the one the train will arrive in, not town 0 where it was made. The
    // arrival is pushed directly, without a send before it.
    observeTown(away);
    observation().observeTrek(mine(ownTrek.get()));
    openTrekList();
    clearOutputs();
    push<Shared::DbActionTrekArrive>(ownTrek.get(), away);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{32, 0, -1, 0}, {16, 1, id(ownTrek.get()), 0},
                                                  {22, -1, id(ownTrek.get()), 0}}));
    EXPECT_EQ(client.proxies.trekList().rows().front().orderKind, 11) << "in a town now";
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x2409}})) << "the town view's notice of a local arrival";
    // The client's train must point at the client's own town record, hence mine() on both sides.
    EXPECT_EQ(mine(ownTrek.get())->location(), mine(away));

    // Only messages are taken after this action. The signals taken further down therefore cover
    // the new target as well as both renames, and the other player's rename must add none to them.
    push<Shared::DbActionTrekTarget>(ownTrek.get(), home, false);
    run();
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xF09, 2, ownTrek->id(), 0}})) << "lying in the observed town";

    push<Shared::DbActionTrekRename>(ownTrek.get(), Core::WideString(), std::uint16_t{3});
    push<Shared::DbActionTrekRename>(otherTrek.get(), Core::WideString(), std::uint16_t{4});
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{34, 0, -1, 0}, {16, 1, id(ownTrek.get()), 0}}))
        << "the local train's row filled again";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(TrekActionsReceiveTest, OnlyAnAttackOnALocalTrainSounds)
{
    startWithTreks();
    const Core::RefPtr<Database::TrekBattle> overTheirs =
        push<Shared::DbActionTrekBattleCreate>(&*world, otherTrek.get(), 1.0f, std::uint8_t{0})->trekBattle();
    run();
    EXPECT_TRUE(takeSounds().empty());
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x1509, 0, overTheirs->id(), 0}}));

    // The same battle as before except for the train's owner, so the sound can only come from
    // that. Both battles post their message, although no town is observed here.
    const Core::RefPtr<Database::TrekBattle> overMine =
        push<Shared::DbActionTrekBattleCreate>(&*world, ownTrek.get(), 1.0f, std::uint8_t{0})->trekBattle();
    run();
    EXPECT_EQ(takeSounds(),
              (std::vector<std::string>{"vl/gui/signal/autoconvoyattacked (0, 0, 0)"}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x1509, 0, overMine->id(), 0}}));
    push<Shared::DbActionTrekBattleDestroy>(overMine.get());
    run();
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x1509, 1, 0, 0}})) << "the battle, now without its id";
    EXPECT_TRUE(sameSaveForms());
}

} // namespace
