// Event actions on the world's event list through the whole road: plain world events, a whole
// expedition from its start to its end, the expedition track, elder events created and updated
// in one batch, and attacks on treks.
#include "shared/DbAction/RecordActionWorld.h"

#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"
#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Event/DbActionEventWorldCreate.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"
#include "shared/Map/SeaMap.h"

namespace {

using namespace Shared;
using Database::EventWorldExpedition;
using TestSupport::ServerDbUpdate;

// Keeps the convoys it holds in a list of its own, in place of a sea map.
struct SeaMapDouble : SeaMap {
    using SeaMap::SeaMap;
    void removeConvoy(Database::Convoy* convoy) override
    {
        convoy->mover().unlink();
        ++removed;
    }
    void addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading) override
    {
        // The one anchor takes the cell and heading of the latest convoy added, and the convoy's
        // mover is linked in front of it. A second convoy would therefore move the anchor under
        // the first.
        anchor.setPosition(cell.x, cell.y, cell);
        anchor.setHeading(heading);
        convoy->mover().linkBefore(anchor, 1);
    }
    Database::SeaMapNode anchor;
    // Counts the calls of removeConvoy(), so a test can tell a convoy taken off the map once from
    // one taken off twice.
    int removed = 0;
};

class WorldEventActionsTest : public SharedTest::ActionWorldFixture {
protected:
    // The maps are set on the contexts of the loopback that start() returns, so tests call this
    // after filling the server's world and before pushing actions.
    TestSupport::ActionLoopback& begin()
    {
        auto& l = start();
        l.serverContext().setSeaMap(&m_serverSeaMap);
        l.clientContext().setSeaMap(&m_clientSeaMap);
        return l;
    }

    Database::World& clientWorld() const { return *client().world; }

    // Each side has a map of its own because both run in one process; with a shared map the
    // removals of server and client would be counted together.
    SeaMapDouble m_serverSeaMap{*tables};
    SeaMapDouble m_clientSeaMap{*tables};
};

TEST_F(WorldEventActionsTest, WorldEventsKeepTheirOrderWhenOneGoes)
{
    auto& l = begin();
    std::vector<Database::Event*> events;
    // Kind 9 yields no event, so four actions give three events and events[2] is null. The due
    // time is 100 plus the kind, which makes 116 for kind 16.
    for (const std::uint8_t kind : {15, 16, 9, 15}) {
        auto* create = new ServerDbUpdate<DbActionEventWorldCreate>(root->world.get(), kind, 100 + kind);
        events.push_back(create->event());
        l.push(create);
    }
    EXPECT_EQ(events[2], nullptr);
    l.run();
    ASSERT_EQ(clientWorld().worldEvents().size(), 3u);
    EXPECT_EQ(clientWorld().worldEvents()[1]->kind(), 16u);
    EXPECT_EQ(clientWorld().worldEvents()[1]->dueTime(), 116u);
    // Removing the first of 15, 16, 15 must leave 16, 15. Filling the gap with the last event
    // would give 15, 16 instead, so the kinds alone prove that the order is kept.
    l.push(new ServerDbUpdate<DbActionEventWorldDestroy>(root->world.get(), events[0]));
    l.run();
    ASSERT_EQ(clientWorld().worldEvents().size(), 2u);
    EXPECT_EQ(clientWorld().worldEvents()[0]->kind(), 16u);
    EXPECT_EQ(clientWorld().worldEvents()[1]->kind(), 15u);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(WorldEventActionsTest, AnExpeditionRunsFromItsStartToItsEndInOneBatch)
{
    Database::Town* home = addTown(0, 0);
    Database::Trader* trader = addTrader(home, Database::Trader::kComputerMerchant);
    // What is set up before begin() reaches the client without an action. The trader and its
    // convoy have to be in their lists by then, as the client's copies are looked up there below.
    world().traders().push_back(trader);
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(trader, nullptr, 0);
    trader->convoys.push_back(convoy);
    auto port = Core::makeRef<Database::Port>();
    world().ports().push_back(port);
    world().setWorldTime(2000);
    auto& l = begin();

    // The later actions of the batch refer to the expedition this one makes, so it has to be
    // pushed first: the client can resolve the expedition's id only after the create has run
    // there.
    auto* create = new ServerDbUpdate<DbActionEventExpeditionCreate>(convoy.get(), root->world.get());
    create->setStart({30, 40}, {5, 6, 7}, 9000, 12, 1, 2);
    EventWorldExpedition* expedition = create->expedition();
    l.push(create);
    auto* trade = new ServerDbUpdate<DbActionEventExpeditionTrade>(expedition, port.get(), 2500, 3.0f, 1, 500);
    trade->addGood(4, 18, 40);
    l.push(trade);
    // The return has its own cell and time, 2512. The expectations below still find the position
    // {30, 40} and the due time 9000 from setStart(), so a return must not overwrite them.
    l.push(new ServerDbUpdate<DbActionEventExpeditionReturn>(expedition, Database::SeaMapCell{50, 60}, 2000 + 512));
    l.push(new ServerDbUpdate<DbActionEventExpeditionInfo>(expedition));
    l.run();
    ASSERT_EQ(clientWorld().worldEvents().size(), 1u);
    const auto& copy = dynamic_cast<EventWorldExpedition&>(*clientWorld().worldEvents()[0]);
    // The info action comes last in the batch and leaves the expedition in this stage.
    EXPECT_EQ(copy.stage(), EventWorldExpedition::kReported);
    EXPECT_EQ(copy.startTime(), 2000u);
    EXPECT_EQ(copy.dueTime(), 9000u);
    EXPECT_EQ(copy.position(), (Database::SeaMapCell{30, 40}));
    EXPECT_EQ(copy.unitValues()[4], 10u);
    // Compares addresses: the copy must point at the client's own convoy, not at the server's
    // object or a second copy.
    EXPECT_EQ(copy.convoy(), clientWorld().traders().at(0)->convoys.at(0).get());
    EXPECT_EQ(m_clientSeaMap.removed, 1);
    EXPECT_EQ(copy.convoy()->mode(), 7u);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());

    // The size is taken just before the destroy, so a drop of exactly one shows that the
    // expedition's id is released and no other mapping goes with it.
    const std::size_t mapped = l.serverTranslation().size();
    l.push(new ServerDbUpdate<DbActionEventExpeditionDestroy>(nullptr, expedition));
    l.run();
    EXPECT_TRUE(clientWorld().worldEvents().empty());
    EXPECT_EQ(l.serverTranslation().size(), mapped - 1);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(WorldEventActionsTest, TheTrackGrowsAndAPortIsSightedOnce)
{
    auto port = Core::makeRef<Database::Port>();
    // The 4 is the port's own number, not its place in the list, where it stands at index 0. The
    // position actions name the port by this number, and 255 matches no port here.
    port->initialize(root->world.get(), 4, 0, {}, {}, {1, 1}, 0);
    world().ports().push_back(port);
    world().setWorldTime(700);
    auto& l = begin();
    clientWorld().setWorldTime(700);
    l.push(new ServerDbUpdate<DbActionEventExpeditionPosition>(root->world.get(), Database::SeaMapCell{1, 2}, 255));
    l.push(new ServerDbUpdate<DbActionEventExpeditionPosition>(root->world.get(), Database::SeaMapCell{3, 4}, 4));
    l.run();
    EXPECT_EQ(clientWorld().cells(), (std::vector<Database::SeaMapCell>{{1, 2}, {3, 4}}));
    EXPECT_EQ(clientWorld().ports().at(0)->visit(), 700u);
    // The clock moves on before the port is named again; without that, a visit wrongly written a
    // second time would also read 700 and go unnoticed.
    for (auto* w : {&world(), &clientWorld()}) {
        w->setWorldTime(900);
    }
    l.push(new ServerDbUpdate<DbActionEventExpeditionPosition>(root->world.get(), Database::SeaMapCell{5, 6}, 4));
    l.run();
    EXPECT_EQ(clientWorld().ports().at(0)->visit(), 700u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(WorldEventActionsTest, AnElderEventAndItsUpdateInOneBatch)
{
    auto& l = begin();
    auto* create = new ServerDbUpdate<DbActionEventEldermanEventCreate>(root->world.get(), 12, 0, 9, 0, 5000);
    Database::EventWorldEldermanEvent* elder = create->event();
    l.push(create);
    // Pushed while the create is still waiting, so both travel in one batch and the client must
    // build the event before it can apply the update.
    l.push(new ServerDbUpdate<DbActionEventEldermanEventUpdate>(elder));
    // The rules change the event directly on the server; the update carries it.
    elder->valueB = 77;
    elder->stage = 3;
    l.run();
    // The 77 written after the push is lost, because the create sets the field anew when run()
    // flushes the batch. Direct changes to a new event last only once its create has been flushed.
    EXPECT_EQ(elder->valueB, 0xFFFFFFFFu) << "the create's apply runs at the flush, before the write";
    ASSERT_EQ(clientWorld().worldEvents().size(), 1u);
    const auto& copy = dynamic_cast<Database::EventWorldEldermanEvent&>(*clientWorld().worldEvents()[0]);
    EXPECT_EQ(copy.id(), elder->id());
    EXPECT_EQ(copy.taskKind, 12u);
    EXPECT_EQ(copy.valueA, 9u);
    EXPECT_TRUE(l.sameSaveForms());

    // The create is done by now, so these direct changes stay and the update carries them. The
    // client's event is changed in place, which is why the reference taken earlier still shows the
    // new values.
    elder->stage = 5;
    elder->valueB = 3;
    elder->setDueTime(6000);
    l.push(new ServerDbUpdate<DbActionEventEldermanEventUpdate>(elder));
    l.run();
    EXPECT_EQ(copy.stage, 5u);
    EXPECT_EQ(copy.valueB, 3u);
    EXPECT_EQ(copy.dueTime(), 6000u);
    EXPECT_TRUE(l.sameSaveForms());

    // A peer may not create an elder event under an id that is taken.
    std::vector<std::uint8_t> stream;
    {
        ActionWriter out(stream);
        out.u8(static_cast<std::uint8_t>(DbActionEventEldermanEventCreate::kType));
        // This id already belongs to the elder event in the client's world; it is what the refusal
        // below turns on.
        out.u32(copy.id());
        out.id(&clientWorld());
        for (int i = 0; i < 2; ++i) {
            out.u32(0);
        }
        out.u8(0);
        out.u32(0);
        out.u32(0);
    }
    // The refusal comes while the stream is read, before anything is executed, so the client's
    // list still holds its one event.
    const ActionStreamResult refused = l.receiveQueue().deserializePeer(stream, l.clientTranslation());
    EXPECT_EQ(refused.error(), ActionStreamError::IdInUse);
    EXPECT_EQ(clientWorld().worldEvents().size(), 1u);
}

TEST_F(WorldEventActionsTest, ATrekAttackJoinsTheWorldEvents)
{
    Database::Town* home = addTown(0, 0);
    Database::Trader* trader = addTrader(home, Database::Trader::kComputerMerchant);
    world().traders().push_back(trader);
    auto trek = Core::makeRef<Database::Trek>();
    // No line here adds the trek to the trader's list, unlike the convoy in the expedition test.
    // The client still finds it at treks.at(0), so initialize() does the joining.
    trek->initialize(trader, 1, home, nullptr, 0);
    auto& l = begin();
    auto* attack = new ServerDbUpdate<DbActionEventWorldTrekAttackCreate>(root->world.get(), trek.get(), 333, 4);
    l.push(attack);
    l.run();
    ASSERT_EQ(clientWorld().worldEvents().size(), 1u);
    const auto& copy = dynamic_cast<Database::EventWorldTrekAttack&>(*clientWorld().worldEvents()[0]);
    // The attack must refer to the trek in the client's own world, so the addresses are compared
    // and not the contents.
    EXPECT_EQ(copy.trek.get(), clientWorld().traders().at(0)->treks.at(0).get());
    EXPECT_EQ(copy.value, 4);
    EXPECT_EQ(copy.dueTime(), 333u);
    EXPECT_TRUE(l.sameSaveForms());
}

} // namespace
