// The server's form of the shared actions: which send actions apply the moment they are queued,
// the shared change applied on the server before or at the flush, records kept alive until the
// action is written, and the helpers of the server's additions (events, follow-up actions).
#include "server/ServerFixture.h"

#include "database/Battles/TrekBattle.h"
#include "database/Events/EventTownElection.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/SystemActions.h"
#include "server/Players/MessageActions.h"
#include "server/World/EventRules.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"
#include "shared/DbAction/SharedActions.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "support/ActionQueueDoubles.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Shared::Sv2ClActionType;
using Server::ServerActionDbUpdate;

class SendActionsTest : public ServerTest::ServerFixture {
protected:
    // The world the server runs, at the step.
    Database::World& runWorld(TestSupport::TestWorld& made, std::uint32_t step)
    {
        made.time(step);
        auto world = std::make_shared<Database::WorldOwner>(made.build());
        m_server.simulation().setWorldCreator(
            [world](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return std::move(*world); });
        m_server.simulation().createWorld(step, {});
        m_server.eventQueue().clear(); // the world's own events are not under test
        return *m_server.simulation().world();
    }
    void TearDown() override
    {
        m_server.sendQueue().clear();
        m_server.eventQueue().clear();
        m_server.simulation().dropWorld();
    }
};

TEST(SendActionTableTest, TheActionsThatCreateRecordsOrMustBeInForceForLaterOnesApplyWhenQueued)
{
    using enum Sv2ClActionType;
    std::set<Sv2ClActionType> atOnce;
    Shared::SharedSv2ClActions::forEach([&]<class Row>() {
        if (Shared::SharedSv2ClActions::executesAtOnce(Row::kNumber)) {
            atOnce.insert(Row::Class::kType);
        }
    });
    const std::set<Sv2ClActionType> expected{
        // Records that later actions of the step name.
        CreateShip, ShipTransfer, CreateConvoy, CreateCaptain, TrekCreate, TownCreateTown, TownCreateOffice,
        TownCreateBuilding, TownCreateStaticTrader, TownCreateShipYard, GameFlotsamCreate, AutoTradeCreate,
        PlayerCreate, JoinGuild, MissionCreate, HideoutCreate, PirateCreate,
        // Battles: a convoy or trek in one is in no other from the moment it begins.
        SeaBattleCreate, TrekBattleCreate,
        // Changes the rules read back at once: the upgraded ship's figures, a convoy on the map before
        // its battle, a predefined lot given up before the building on it, every change of a road
        // network, the chronicle and the clans' history.
        ShipUpgrade, ConvoyEnterMapAt, TownMapPredefRemove, RoadCreate, RoadRemove, RoadExpand, RoadExpandMerge,
        RoadSplit, RoadTransform, WorldChronicle, ClanToHistory,
    };
    EXPECT_EQ(atOnce, expected);
    // A yard's day queues the completion of the ship on the slipway and then lays down the order
    // behind it: both are applied at the flush, in that order.
    EXPECT_FALSE(atOnce.contains(ShipCompleted));
    EXPECT_FALSE(atOnce.contains(ShipLayedDown));
}

TEST_F(SendActionsTest, EveryFormOfAnActionAppliesItAtTheMomentTheSharedClassStates)
{
    using Table = Shared::SharedSv2ClActions;
    Table::forEach([&]<class Row>() {
        using Class = typename Row::Class;
        const auto server = Core::makeRef<ServerActionDbUpdate<Class>>(m_server);
        const auto loopback = Core::makeRef<TestSupport::ServerDbUpdate<Class>>();
        EXPECT_EQ(server->executeAtOnce(), Shared::executesAtOnceOf<Class>()) << Row::kNumber;
        EXPECT_EQ(loopback->executeAtOnce(), Shared::executesAtOnceOf<Class>()) << Row::kNumber;
    });
    // The server's own classes state theirs the same way.
    EXPECT_TRUE(Core::makeRef<Server::ServerActionSeaBattleSendCreate>()->executeAtOnce());
    EXPECT_TRUE(Core::makeRef<Server::ServerActionSystemSpeed>()->executeAtOnce());
    EXPECT_FALSE(Core::makeRef<Server::ServerActionSeaBattleSendSelectShip>()->executeAtOnce());
    EXPECT_FALSE(Core::makeRef<Server::ServerActionMessageSeaMapUpdate>()->executeAtOnce());
}

TEST_F(SendActionsTest, AnAtOnceChangeIsInForceBeforeTheNextStatementAPendingOneAfterTheFlush)
{
    m_rules->shipTypes.resize(1);
    TestSupport::TestWorld made;
    made.town().trader({.home = 0}).convoy({.owner = 0, .town = 0});
    Database::Town& town = made.townAt(0);
    Database::Trader& trader = made.traderAt(0);
    Database::Convoy& convoy = made.convoyAt(0);
    runWorld(made, 1000);
    m_server.translation().add(0x21, trader);
    m_server.translation().add(0x22, town);
    m_server.translation().add(0x23, convoy);
    const std::int16_t nameBefore = convoy.nameValue();

    Server::queueAction(m_server, new ServerActionDbUpdate<Shared::DbActionConvoyRename>(m_server, &convoy, std::uint16_t{5}, Core::WideString()));
    EXPECT_EQ(convoy.nameValue(), nameBefore) << "waits for the flush";
    auto* create = new ServerActionDbUpdate<Shared::DbActionCreateShip>(m_server, *m_rules, &trader, &town, 0u, false);
    Database::Ship* ship = create->ship();
    Server::queueAction(m_server, create);
    EXPECT_EQ(ship->owner(), &trader) << "the ship is there as soon as it is queued";
    EXPECT_EQ(ship->layUpLocation(), &town);
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 1u);

    const Bytes stream = flush();
    EXPECT_EQ(convoy.nameValue(), 5);
    const std::uint32_t shipId = m_server.translation().idOf(*ship);
    ASSERT_NE(shipId, 0u) << "entered by the write";
    // The ship first: it was applied first.
    EXPECT_EQ(stream, (Bytes{0x00, 0x00, static_cast<std::uint8_t>(shipId), 0, 0, 0, 0x22, 0, 0, 0, 0x21, 0, 0, 0, 0x00,
                             0x10, 0x23, 0, 0, 0, 5, 0, 0, 1, 0, 0, 0}));
    m_server.translation().clear();
}

TEST_F(SendActionsTest, ARecordTheChangeRemovesLivesUntilTheActionIsWritten)
{
    TestSupport::TestWorld made;
    Database::World& world = runWorld(made, 1000);
    auto battle = Core::makeRef<Database::TrekBattle>();
    battle->initialize(&world, nullptr, 1.0f, 0);
    world.trekBattles().push_back(battle);
    Database::TrekBattle* held = battle.get();
    battle.reset();
    ASSERT_EQ(held->referenceCount(), 1u) << "the world's list alone holds it";

    Server::queueAction(m_server, new ServerActionDbUpdate<Shared::DbActionTrekBattleDestroy>(m_server, held));
    EXPECT_EQ(held->referenceCount(), 2u);
    // The change drops the world's reference; the write still reads the record (its id, which the
    // writer clears as the record leaves), and only letting the action go frees it.
    EXPECT_EQ(flush(), (Bytes{0x60, 0, 0, 0, 0}));
    EXPECT_TRUE(world.trekBattles().empty());
}

TEST_F(SendActionsTest, AnEventIsDueTheGivenStepsAfterTheWorldsCurrentStep)
{
    TestSupport::TestWorld made;
    made.town();
    const Core::RefPtr<Database::Town> held = &made.townAt(0); // outlives the world below
    Database::Town& town = *held;
    runWorld(made, 5000);
    auto election = Core::makeRef<Database::EventTownElection>();

    // One event takes its due step when it is made, the other keeps it in its stored record.
    using Daily = Server::LogicEvent<Database::Town, Server::kTownDaily>;
    auto& daily = Server::insertEventIn<Daily>(m_server, 3, &town);
    auto& stored = Server::insertEventIn<Server::DbEvent<Database::Town, Database::EventTownElection>>(
        m_server, 0, &town, election.get());
    EXPECT_EQ(daily.dueStep(), 5003u);
    EXPECT_EQ(daily.record(), &town);
    EXPECT_EQ(stored.dueStep(), 5000u);
    EXPECT_EQ(election->dueTime(), 5000u) << "saved with the world";
    std::vector<std::uint32_t> queued;
    m_server.eventQueue().forEach([&](const Server::Event& event) { queued.push_back(event.dueStep()); });
    EXPECT_EQ(queued, (std::vector<std::uint32_t>{5000, 5003}));

    m_server.eventQueue().clear();
    m_server.simulation().dropWorld();
    EXPECT_EQ(Server::insertEventIn<Daily>(m_server, 7, &town).dueStep(), 7u)
        << "without a world the clock stands at 0";
}

TEST_F(SendActionsTest, UserMessagesAndVideosAreQueuedForTheFlush)
{
    auto trader = Core::makeRef<Database::Trader>();
    m_server.translation().add(7, *trader);
    Server::sendUserMessage(m_server.context(), trader.get(), 0, Server::UserMessage::MoneyChanged, 0, -250);
    Server::sendVideo(m_server.context(), nullptr, Server::Video::HighwayTown, 4);
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 2u);
    EXPECT_EQ(flush(), (Bytes{0x72, 7, 0, 0, 0, 0x2E, 0, 0, 0x06, 0xFF, 0xFF, 0xFF, 0x73, 0, 0, 0, 0, 39, 0, 0, 0, 4, 0, 0, 0}));
    m_server.translation().clear();
}

} // namespace
