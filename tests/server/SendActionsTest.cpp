// The server's form of the shared actions: which send actions apply the moment they are queued,
// the shared change applied on the server before or at the flush, records kept alive until the
// action is written, and the helpers of the server's additions (events, follow-up actions).
#include "ServerFixture.h"

#include "database/Battles/TrekBattle.h"
#include "database/Events/EventTownElection.h"
#include "server/EventRules.h"
#include "server/LogicEvent.h"
#include "server/DbEvent.h"
#include "server/MessageActions.h"
#include "server/ServerActionDbUpdate.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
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

// Pins when a queued send action takes effect on the server and what the flush then writes. A test
// builds its records in a TestWorld and runWorld hands them to the server's simulation; the
// records keep their addresses, so references taken before that call stay good after it. Actions
// go in through queueAction: some apply there, others wait in the send queue until flush() applies
// them and returns the bytes. Events go to the event queue and fall due by the world's step.
// TearDown empties both queues before it drops the world.
class SendActionsTest : public ServerTest::ServerFixture {
protected:
    // The world the server runs, at the step.
    Database::World& runWorld(TestSupport::TestWorld& made, std::uint32_t step)
    {
        // The time is set before build(), so the built world already stands at the step that
        // createWorld is given below.
        made.time(step);
        auto world = std::make_shared<Database::WorldOwner>(made.build());
        // The creator moves the world out of the shared owner, so it can supply a world only once
        // per runWorld call; a second createWorld would get the emptied owner. The shared pointer
        // keeps that owner alive after this method returns.
        m_server.simulation().setWorldCreator(
            [world](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return std::move(*world); });
        m_server.simulation().createWorld(step, {});
        m_server.eventQueue().clear(); // the world's own events are not under test
        return *m_server.simulation().world();
    }
    void TearDown() override
    {
        // Queued actions and events refer to records of the world, so both queues are emptied
        // while those records still exist.
        m_server.sendQueue().clear();
        m_server.eventQueue().clear();
        m_server.simulation().dropWorld();
    }
};

// The named rows tie the answer to types a reader knows; the number set further down then closes
// the table, so a type that starts to apply at once without being listed here is noticed too.
TEST(SendActionTableTest, OnlyTheActionsThatCreateRecordsLaterOnesNameApplyWhenQueued)
{
    struct Row {
        Sv2ClActionType type;
        bool atOnce;
    };
    const Row rows[] = {
        {Sv2ClActionType::CreateShip, true},
        {Sv2ClActionType::ShipTransfer, true},
        {Sv2ClActionType::CreateConvoy, true},
        {Sv2ClActionType::TrekCreate, true},
        {Sv2ClActionType::TownCreateTown, true},
        {Sv2ClActionType::TownCreateOffice, true},
        {Sv2ClActionType::TownCreateBuilding, true},
        {Sv2ClActionType::TownCreateStaticTrader, true},
        {Sv2ClActionType::RoadCreate, true},
        {Sv2ClActionType::RoadExpand, true},
        {Sv2ClActionType::JoinGuild, true},
        {Sv2ClActionType::HideoutCreate, true},
        {Sv2ClActionType::SeaBattleCreate, true}, // a convoy in a battle is in no second one
        {Sv2ClActionType::ShipDestroy, false},
        {Sv2ClActionType::ShipUpgrade, false}, // the shared class applies at once for the clients
        {Sv2ClActionType::ShipLayedDown, false},
        {Sv2ClActionType::ConvoyDestroy, false},
        {Sv2ClActionType::TownCreateShipYard, false},
        {Sv2ClActionType::RoadExpandMerge, false},
        {Sv2ClActionType::PlayerCreate, true}, // a new player's set-up goes on with its trader
        {Sv2ClActionType::MessageBuildingUpgrade, false},
        {Sv2ClActionType::MessageMissionDialog, false},
        {Sv2ClActionType::MessageUserMessage, false},
        {Sv2ClActionType::MessageVideo, false},
        {Sv2ClActionType::MessageRival, false},
        {Sv2ClActionType::MessageSelectionFailed, false},
        {Sv2ClActionType::MessageScenarioEnds, false},
        {Sv2ClActionType::MessageSeaMapUpdate, false},
        {Sv2ClActionType::Sync, false},
        {Sv2ClActionType::MissionUpdate, false},
        {Sv2ClActionType::HideoutDestroy, false},
        {Sv2ClActionType::Count, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Server::sendExecutesAtOnce(row.type), row.atOnce) << static_cast<std::uint32_t>(row.type);
    }
    std::set<std::uint32_t> atOnce;
    // The counter is wider than a byte on purpose: an 8-bit one would wrap from 255 to 0 and the
    // loop would not end.
    for (std::uint32_t type = 0; type <= 255; ++type) {
        if (Server::sendExecutesAtOnce(static_cast<Sv2ClActionType>(type))) {
            atOnce.insert(type);
        }
    }
    // The set has 16 numbers while the rows above mark 14 types as at once, so two types are
    // pinned by number alone. A type that joins or leaves the group changes this line as well as
    // its row.
    EXPECT_EQ(atOnce, (std::set<std::uint32_t>{0, 8, 10, 27, 31, 37, 38, 39, 40, 56, 58, 65, 89, 97, 101, 154}));
}

// The upgrade is the telling case, because the two sides disagree on it: the shared class says at
// once, the server's table says at the flush.
TEST_F(SendActionsTest, TheServerFormAnswersFromTheTableNotFromTheSharedClass)
{
    // Stops the build if the shared class changes its answer, since the check below would then no
    // longer tell the table from the class.
    static_assert(Shared::DbActionShipUpgrade::kExecuteAtOnce);
    const auto upgrade = Core::makeRef<ServerActionDbUpdate<Shared::DbActionShipUpgrade>>(m_server, nullptr, std::uint8_t{1});
    EXPECT_FALSE(upgrade->executeAtOnce());
    EXPECT_EQ(&upgrade->server(), &m_server);
    const auto create = Core::makeRef<ServerActionDbUpdate<Shared::DbActionCreateShip>>(m_server);
    EXPECT_TRUE(create->executeAtOnce());
    const auto message = Core::makeRef<Server::ServerActionMessageSeaMapUpdate>();
    EXPECT_FALSE(message->executeAtOnce());
}

// Queues a pending rename first and an at-once ship creation second, then shows that both the
// effect and the written order follow the moment of applying, not the moment of queueing.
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
    // The ship is fetched before queueAction, because the queue takes over the action there and
    // the test must not rely on that pointer afterwards.
    Database::Ship* ship = create->ship();
    Server::queueAction(m_server, create);
    EXPECT_EQ(ship->owner(), &trader) << "the ship is there as soon as it is queued";
    EXPECT_EQ(ship->layUpLocation(), &town);
    // Two actions were queued but only the rename still waits; the creation has been applied
    // already and no longer counts as pending.
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 1u);

    const Bytes stream = flush();
    EXPECT_EQ(convoy.nameValue(), 5);
    // The id can be asked for only after the flush, as the write is what enters the new ship. The
    // expected stream holds it as one byte and three zeros, so it must stay below 256.
    const std::uint32_t shipId = m_server.translation().idOf(*ship);
    ASSERT_NE(shipId, 0u) << "entered by the write";
    // The ship first: it was applied first.
    EXPECT_EQ(stream, (Bytes{0x00, 0x00, static_cast<std::uint8_t>(shipId), 0, 0, 0, 0x22, 0, 0, 0, 0x21, 0, 0, 0, 0x00,
                             0x10, 0x23, 0, 0, 0, 5, 0, 0, 1, 0, 0, 0}));
    // The server outlives this test's local records, so the ids that name them are taken out
    // first.
    m_server.translation().clear();
}

TEST_F(SendActionsTest, ARecordTheChangeRemovesLivesUntilTheActionIsWritten)
{
    TestSupport::TestWorld made;
    Database::World& world = runWorld(made, 1000);
    auto battle = Core::makeRef<Database::TrekBattle>();
    battle->initialize(&world, nullptr, 1.0f, 0);
    world.trekBattles().push_back(battle);
    // A plain pointer adds no reference. The count goes 1 when made, 2 in the world's list, and
    // back to 1 after the reset, which lets the test see the reference the action adds.
    Database::TrekBattle* held = battle.get();
    battle.reset();
    ASSERT_EQ(held->referenceCount(), 1u) << "the world's list alone holds it";

    Server::queueAction(m_server, new ServerActionDbUpdate<Shared::DbActionTrekBattleDestroy>(m_server, held));
    // One reference is the world's list, the other the queued action's.
    EXPECT_EQ(held->referenceCount(), 2u);
    // The change drops the world's reference; the write still reads the record (its id, which the
    // writer clears as the record leaves), and only letting the action go frees it.
    EXPECT_EQ(flush(), (Bytes{0x60, 0, 0, 0, 0}));
    // Only the list is looked at here, because the battle may be gone after the flush and held
    // must not be followed any more.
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
    // Due at the current step plus the delay: 5000 + 3 gives 5003, and the delay of 0 below gives
    // 5000.
    auto& daily = Server::insertEventIn<Daily>(m_server, 3, &town);
    auto& stored = Server::insertEventIn<Server::DbEvent<Database::Town, Database::EventTownElection>>(
        m_server, 0, &town, election.get());
    EXPECT_EQ(daily.dueStep(), 5003u);
    EXPECT_EQ(daily.record(), &town);
    EXPECT_EQ(stored.dueStep(), 5000u);
    EXPECT_EQ(election->dueTime(), 5000u) << "saved with the world";
    std::vector<std::uint32_t> queued;
    m_server.eventQueue().forEach([&](const Server::Event& event) { queued.push_back(event.dueStep()); });
    // The later event was inserted first, so this order shows that the queue is walked by due step
    // and not by insertion.
    EXPECT_EQ(queued, (std::vector<std::uint32_t>{5000, 5003}));

    // The events go before the world, as in TearDown. The town itself lives on through held and
    // can serve for one more event.
    m_server.eventQueue().clear();
    m_server.simulation().dropWorld();
    EXPECT_EQ(Server::insertEventIn<Daily>(m_server, 7, &town).dueStep(), 7u)
        << "without a world the clock stands at 0";
}

// Needs no world: a trader with an id is enough for the message, and the video is sent without
// one.
TEST_F(SendActionsTest, UserMessagesAndVideosAreQueuedForTheFlush)
{
    auto trader = Core::makeRef<Database::Trader>();
    m_server.translation().add(7, *trader);
    Server::sendUserMessage(m_server, trader.get(), 0, Server::UserMessage::MoneyChanged, 0, -250);
    Server::sendVideo(m_server, nullptr, Server::Video::HighwayTown, 4);
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 2u);
    // The null trader of the video is written as id 0. The amount goes out lowest byte first in
    // two's complement, so -250 becomes 06 FF FF FF.
    EXPECT_EQ(flush(), (Bytes{0x72, 7, 0, 0, 0, 0x2E, 0, 0, 0x06, 0xFF, 0xFF, 0xFF, 0x73, 0, 0, 0, 0, 39, 0, 0, 0, 4, 0, 0, 0}));
    m_server.translation().clear();
}

} // namespace
